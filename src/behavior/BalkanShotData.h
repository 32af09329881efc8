#pragma once
// The shot data of a shooting stage actor: its motion and hit parameters,
// the attack it fires, the target, the bullets' effect handle and the cast
// that aims it.
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "effect/EspControllerBullet.h"
#include "enemy/AttackDesc.h"
#include "havok/cast/RayCastWork.h"
#include "object/MotionParam.h"

struct BalkanShotData {
    BalkanShotData();
    ~BalkanShotData();
    BalkanShotData(const BalkanShotData&) = delete;
    BalkanShotData& operator=(const BalkanShotData&) = delete;

    MotionParam motion;
    MotionParamSet second;
    AttackDesc attack;
    EntityHandle target;
    EspControllerBullet effect;
    RayCastHandle cast;
    float timer = -1.0f;
    uint32_t words[4] = {};
};
