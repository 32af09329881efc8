#pragma once
// The global texture id table: turns the negative texture ids that model
// materials may name (textures of the stage, of a package loaded for the
// scene, or made by the scene renderer) into a texture set and an entry
// index. The scene renderer fills it; model shaders query it.
//
// Id kinds (bit 31 set): bit 28 set, registered (second byte 0: looked up
// among the 64 registered entries, fixed slot 11 when absent; second byte
// not 0: the low byte indexes the caller's own set); else bit 29 set,
// package (high half: package key, low byte: entry index); else fixed (low
// byte: one of 13 fixed slots).
#include <cstdint>

#include "hw/device/Texture.h"

namespace Hw {

class cTextureIdTable {
public:
    static constexpr uint32_t kRegistered = 64;
    static constexpr uint32_t kPackages = 8;
    static constexpr uint32_t kFixed = 13;
    static constexpr uint32_t kFallbackSlot = 11;
    static constexpr uint32_t kFree = 0xFFFFFFFFu;

    cTextureIdTable() = default;
    cTextureIdTable(const cTextureIdTable&) = delete;
    cTextureIdTable& operator=(const cTextureIdTable&) = delete;

    // The set and entry index of an id. `set` comes in as the caller's own
    // set and stays for the kinds that index it. False for a package id
    // whose package is not here, and for a fixed slot of 13 or more.
    bool resolve(const cTexture*& set, uint32_t id, uint32_t& index) const;
    // Fixed slot (id & 255) refers to the texture's set; slots of 13 or
    // more are refused (false).
    bool setFixed(uint32_t id, const cTexture& texture, uint32_t index);
    // The entry of the id (an equal id, else the first free one) refers to
    // the texture's set; false when all 64 hold other ids.
    bool registerId(uint32_t id, const cTexture& texture, uint32_t index);
    void unregisterId(uint32_t id);
    // Frees the first entry whose id lies in [0x90000000, 0x90000080).
    void unregisterFirstSpecial();
    // The key of a package id: ((id & 0x5FFF0) | 0xA0000) >> 4.
    static uint32_t packageKey(uint32_t packageId) { return ((packageId & 0x5FFF0u) | 0xA0000u) >> 4; }
    // A package (ids with the low five bits 0 only) gets the first free slot
    // and its set from the ".wtb" image; nothing when none is free.
    bool addPackage(uint32_t packageId, const void* wtb, size_t size);
    // Every slot of the package's key becomes free (its handle forgets the
    // set).
    void removePackage(uint32_t packageId);
    // Frees the registered entries and the package slots; the fixed slots
    // stay.
    void clear();

    uint32_t registeredId(uint32_t i) const { return i < kRegistered ? registered_[i].id : kFree; }
    uint32_t packageSlotKey(uint32_t i) const { return i < kPackages ? packages_[i].key : kFree; }

private:
    struct Entry {
        uint32_t id = kFree;
        cTexture texture;
        uint32_t index = 0;
    };
    struct Package {
        uint32_t key = kFree;
        cTexture texture;
    };
    struct Fixed {
        uint32_t id = 0;
        cTexture texture;
        uint32_t index = 0;
    };
    Entry registered_[kRegistered];
    Package packages_[kPackages];
    Fixed fixed_[kFixed];
};

extern cTextureIdTable g_TextureIdTable;

}  // namespace Hw
