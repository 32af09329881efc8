#pragma once
// The player's constant record from its "_constant.bxm": the free-run
// tuning values first, then the player's own eleven values.
#include <cstdint>

#include "behavior/FreeRunActivity.h"

namespace lib {
class Archive;
}

struct PlayerConstant {
    static constexpr uint32_t kPlayerValueCount = 11;
    enum PlayerValue : uint32_t {
        kLowerLimitOfWalk,
        kLimitOfRotation,
        kThresholdAngleOfRotation,
        kEaseInAngleOfRotation,
        kMaxVelocityOfJump,
        kNeedHeightFreeFall,
        kDeclineRateForFreeFall,
        kNinjaRunInterpolateTurnRate,
        kNinjaRunInterpolateTurnMaxAngle,
        kParkourInterpolateTurnRate,
        kParkourInterpolateTurnMaxAngle,
    };

    // The defaults; with file data, read from its element "constant" (a
    // value the file lacks, or a refused file, keeps its default).
    explicit PlayerConstant(const void* data = nullptr, uint32_t size = 0);

    // The eleven player values by name, then the element "freerun"; the AND
    // of the results.
    bool serialize(lib::Archive& archive);

    static const char* nameOf(uint32_t i);
    static float defaultOf(uint32_t i);

    FreeRunActivity::Parameter freerun;
    float values[kPlayerValueCount];
};

// Opens the element `name`, runs serialize and closes it; false when absent.
bool readPlayerConstantElement(lib::Archive& archive, const char* name, PlayerConstant& record);
