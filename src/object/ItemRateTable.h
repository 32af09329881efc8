#pragma once
// The item drop table: the "_ItemRate.bxm" images of the objects, each
// registered under an object id. Thin until the item system exists: it
// keeps the image and a count of registrations per id.
#include <cstdint>

namespace ItemRateTable {
struct Entry {
    uint32_t objId = 0;
    uint32_t references = 0;
    const void* data = nullptr;
};
inline constexpr uint32_t kCapacity = 64;
// The entry of objId (made, or counted once more); null when full or
// without data.
const Entry* load(uint32_t objId, const void* data);
void release(uint32_t objId);
const Entry* find(uint32_t objId);
}  // namespace ItemRateTable
