#pragma once
// What must let go of a file buffer before the object read system frees it:
// cached model data and texture sets made from files inside the buffer. The
// layers that own them (model, device) install their entry at start-up; an
// unset entry does nothing.
#include <cstdint>

namespace Hw::ObjReadRelease {

using Release = void (*)(const void* address, uint32_t size);

enum Slot : uint32_t {
    kModels = 0,    // cModelDataManager::releaseRange
    kTextures = 1,  // TextureManager::releaseSetsInRange
    kSlotCount = 2,
};

// Installs (or, with null, removes) the entry of a slot.
void install(Slot slot, Release release);
// Runs every installed entry over [address, address + size).
void releaseRange(const void* address, uint32_t size);

}  // namespace Hw::ObjReadRelease
