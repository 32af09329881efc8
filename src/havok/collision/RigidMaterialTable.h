#pragma once
// The physical materials of model-made rigid bodies ("RigidMaterial.brd":
// mass factor, friction, restitution, damping and speed limits per id) and
// the preset values ("RigidPreset.brd": one word per id), read from the
// common package at game start. The table points into the package's data,
// which stays loaded for the run. Written once, read afterwards.
//
// Both files (little-endian): +0 not read; +4 version, float, exactly 1.0;
// +8 entry count; +12 not read; +16 the entries (48 and 16 bytes). A file
// that is missing, of another version, or whose count does not fit its
// size leaves its half empty.
#include <cstddef>
#include <cstdint>

#include "platform/physics/PhysicsKit.h"

namespace Hw {
class cFilePackage;
}

class RigidMaterialTable {
public:
    static constexpr const char* kMaterialFile = "RigidMaterial.brd";
    static constexpr const char* kPresetFile = "RigidPreset.brd";
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kMaterialSize = 48;
    static constexpr std::size_t kPresetSize = 16;

    // Reads both files from one archive of the package. Returns true.
    static bool load(const Hw::cFilePackage& package, int archive = 0);
    // The same from bytes in memory (null data: that half empty).
    static void loadFromMemory(const void* materials, std::size_t materialSize, const void* presets,
                               std::size_t presetSize);
    static void clear();

    // The first material with the id into the info: mass = factor x scale,
    // damping, gravity factor 1, friction, restitution, speed limits. False,
    // the info untouched, when no entry has the id.
    static bool applyMaterial(uint32_t materialId, float scale, phys::RigidBodyInfo& info);
    // The first preset with the id; false when none.
    static bool getPresetValue(uint32_t presetId, uint32_t* value);
    // "_NNN...": the decimal value of the three characters after the
    // underscore (stopping at the first non-digit); -1 unless the name starts
    // with "_" and has at least 4 characters.
    static int32_t parseMaterialNumber(const char* name);

    static uint32_t getMaterialCount();
    static uint32_t getPresetCount();

private:
    struct Half {
        uint32_t count = 0;
        const uint8_t* entries = nullptr;
    };
    static Half readHalf(const void* data, std::size_t size, std::size_t entrySize);
    static const uint8_t* find(const Half& half, std::size_t entrySize, uint32_t id);
    static Half materials_;
    static Half presets_;
};

// The contact hook of bodies the rigid-body manager made: impact sounds for
// both sides and, the first time an actor's body hits the stage, an impact
// effect from the effect collision material table. `skip` non-zero: nothing.
void onRigidBodyContact(phys::WorldObject* a, phys::WorldObject* b, const phys::Vec3& point, uint32_t skip);
