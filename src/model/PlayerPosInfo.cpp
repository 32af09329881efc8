#include "model/PlayerPosInfo.h"

#include <cstring>

#include "model/ModelHooks.h"

namespace {
float f32At(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace

bool cPlayerPosInfo::load(const Hw::cFilePackage& package, uint32_t holderWord)
{
    uint32_t size = 0;
    const auto* image = static_cast<const uint8_t*>(package.findFileDataByExtension("pos", 0, &size));
    if (image == nullptr || size < 4) return false;
    uint32_t n;
    std::memcpy(&n, image, 4);
    if (n > (size - 4) / kRecordSize) return false;
    count = n;
    records = image + 4;
    std::memset(table, 0, sizeof table);
    for (uint32_t i = 0; i < n && i < kMaxRecords; ++i) table[i] = records + size_t(i) * kRecordSize + kTableOffset;
    word = holderWord;
    return true;
}

void cPlayerPosInfo::setPlayerPos(uint32_t index) const
{
    const ModelHooks& hooks = modelHooks();
    if (index >= count || records == nullptr || hooks.playerExists == nullptr || !hooks.playerExists()) return;
    const uint8_t* r = records + size_t(index) * kRecordSize;
    Hw::cVec3 p{f32At(r + 4), f32At(r + 8), f32At(r + 12)};
    const float yaw = f32At(r + 16);
    if (hooks.castRayImmediate != nullptr) {
        const uint32_t group = hooks.playerSystemGroup != nullptr ? hooks.playerSystemGroup() : 0;
        const Hw::cVec3 from{p.x, p.y + 2.5f, p.z}, to{p.x, p.y - 25.0f, p.z};
        Hw::cVec3 hit{};
        if (hooks.castRayImmediate(&hit, from, to, (group << 16) | kGroundLayer, "cPlayerPosInfo::setPlayerPos"))
            p.y = hit.y;
    }
    if (hooks.setPlayerPositionRotation != nullptr) hooks.setPlayerPositionRotation(p, Hw::cVec3{0.0f, yaw, 0.0f});
}
