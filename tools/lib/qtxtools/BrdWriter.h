#pragma once
// The rigid material and preset tables ("RigidMaterial.brd",
// "RigidPreset.brd"), byte-exact (see docs/formats/brd.md), and the impact
// effect table "effectCollision.bxm".
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

struct BrdMaterial {
    uint32_t id = 0;
    float massFactor = 1.0f;
    float friction = 0.5f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxLinearVelocity = 200.0f;
    float maxAngularVelocity = 200.0f;
    uint8_t colour[3] = {0x80, 0x80, 0x80};
};
struct BrdPreset {
    uint32_t id = 0;
    uint32_t value = 0;
    uint8_t colour[3] = {0x80, 0x80, 0x80};
};

class BrdWriter {
public:
    // Header: 4 bytes 0, version float, count, 4 bytes 0; then the entries
    // (48 and 16 bytes, unread bytes 0).
    static std::vector<uint8_t> writeMaterials(const std::vector<BrdMaterial>& materials, float version = 1.0f);
    static std::vector<uint8_t> writePresets(const std::vector<BrdPreset>& presets, float version = 1.0f);
    // The defaults of the generated data: default, wood, metal, concrete,
    // glass, flesh; and three presets.
    static std::vector<BrdMaterial> defaultMaterials();
    static std::vector<BrdPreset> defaultPresets();
};

struct EffectCollisionUnit {
    int32_t material = -1;
    // mostsmall, small, middle, large, mostlarge, zero
    uint32_t effects[6] = {};
    std::vector<std::pair<uint32_t, uint32_t>> others;  // object id, effect word
};
struct EffectCollisionTable {
    // mostsmall, small, middle, large, mostlarge, zero
    float thresholds[6] = {1.0f, 5.0f, 20.0f, 100.0f, 1000.0f, 0.1f};
    std::vector<EffectCollisionUnit> units;
};
std::vector<uint8_t> writeEffectCollisionBxm(const EffectCollisionTable& table);
EffectCollisionTable defaultEffectCollisionTable();

}  // namespace qtxtools
