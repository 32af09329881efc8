#include "player/PlayerConstant.h"

#include "lib/archive/Archive.h"
#include "lib/archive/InputBxmArchive.h"

namespace {

struct Row {
    const char* name;
    float value;
};

constexpr Row kRows[PlayerConstant::kPlayerValueCount] = {
    {"kLowerLimitOfWalk", 300.0f},
    {"kLimitOfRotation", 300.0f},
    {"kThresholdAngleOfRotation", 7.0f},
    {"kEaseInAngleOfRotation", 7.0f},
    {"kMaxVelocityOfJump", 0.12f},
    {"kNeedHeightFreeFall", 0.5f},
    {"kDeclineRateForFreeFall", 0.8f},
    {"kNinjaRunInterpolateTurnRate", 0.1f},
    {"kNinjaRunInterpolateTurnMaxAngle", 15.0f},
    {"kParkourInterpolateTurnRate", 0.05f},
    {"kParkourInterpolateTurnMaxAngle", 10.0f},
};

}  // namespace

PlayerConstant::PlayerConstant(const void* data, uint32_t size)
{
    for (uint32_t i = 0; i < kPlayerValueCount; ++i) values[i] = kRows[i].value;
    if (data == nullptr) return;
    sys::InputBxmArchive archive;
    if (!archive.open(data, size)) return;
    // A missing value makes the read report failure; the defaults stand.
    (void)readPlayerConstantElement(archive, "constant", *this);
}

const char* PlayerConstant::nameOf(uint32_t i) { return i < kPlayerValueCount ? kRows[i].name : nullptr; }
float PlayerConstant::defaultOf(uint32_t i) { return i < kPlayerValueCount ? kRows[i].value : 0.0f; }

bool PlayerConstant::serialize(lib::Archive& archive)
{
    const uint32_t floatId = lib::TypeIdOf<float>::get();
    bool ok = true;
    for (uint32_t i = 0; i < kPlayerValueCount; ++i) {
        if (!archive.beginNode(kRows[i].name, floatId)) {
            ok = false;
            continue;
        }
        ok = archive.serialize(values[i]) && ok;
        archive.endNode(kRows[i].name, floatId);
    }
    const uint32_t freerunId = lib::TypeIdOf<FreeRunActivity::Parameter>::get();
    if (!archive.beginNode("freerun", freerunId)) return false;
    ok = freerun.serialize(archive) && ok;
    archive.endNode("freerun", freerunId);
    return ok;
}

bool readPlayerConstantElement(lib::Archive& archive, const char* name, PlayerConstant& record)
{
    const uint32_t typeId = lib::TypeIdOf<PlayerConstant>::get();
    if (!archive.beginNode(name, typeId)) return false;
    const bool ok = record.serialize(archive);
    archive.endNode(name, typeId);
    return ok;
}
