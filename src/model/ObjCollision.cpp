// Object queries over the model's collision entries and its placement.
#include <cmath>
#include <cstring>

#include "model/ClothMath.h"
#include "model/ModelData.h"
#include "model/Obj.h"

namespace {

// One collision entry of the slicing extension's raw pair (12 bytes).
constexpr uint32_t kEntrySize = 12;
constexpr uint16_t kNoEntry = 0xFFFF;

uint16_t u16At(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

int32_t cObj::findCollisionAncestor(uint32_t entry) const
{
    if (modelData == nullptr) return -1;
    const ModelAddressCount& list = modelData->slicing.raw;
    if (list.address == nullptr || entry >= list.count) return -1;
    uint32_t parent = u16At(list.address + size_t(entry) * kEntrySize + 2);
    for (uint32_t steps = 0; parent != kNoEntry; ++steps) {
        if (parent >= list.count || steps >= list.count) return -1;
        const uint8_t* e = list.address + size_t(parent) * kEntrySize;
        if (e[8] != 0) return int16_t(u16At(e));
        parent = u16At(e + 2);
    }
    return -1;
}

float cObj::getYawTo(const Hw::cVec3& point) const
{
    const Hw::cVec4 p = cloth::place(cloth::v4(point.x, point.y, point.z, 1.0f), inverseModelMatrix);
    const Hw::cVec4 o = cloth::place(position, inverseModelMatrix);
    return std::atan2(p.x - o.x, p.z - o.z);
}
