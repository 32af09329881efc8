#include "enemy/BehaviorEmBase.h"

#include <cmath>

#include "behavior/Entity.h"
#include "havok/character/CharacterControl.h"
#include "system/math/Angle.h"

const ObjClassInfo BehaviorEmBase::kClassInfo{&BehaviorAppBase::kClassInfo};
const ObjClassInfo EmBaseDLC::kClassInfo{&BehaviorEmBase::kClassInfo};

uint32_t BehaviorEmBase::tryHookL()
{
    if (queryHookN() == 0) return 0;
    reactionLatch = 1;
    return 1;
}

void BehaviorEmBase::fillCutPieceRecord(const void*, CutPieceRecord* record)
{
    if (record != nullptr) record->objId = kGenericPieceId;
}

void BehaviorEmBase::resetMovement()
{
    appValue = 1;
    moveVelocity.x = 0.0f;
    moveVelocity.y = -0.01f;
    moveVelocity.z = 0.0f;
    gravity = 0.01f;
    clearMoveFlag();
    hoverCountdown = -1.0f;
    hoverPending = 0;
    impulse.x = impulse.y = impulse.z = 0.0f;
}

void BehaviorEmBase::updatePlayerRelation()
{
    playerDistance2 = 0.0f;
    playerHorizontalDistance2 = 0.0f;
    if (playerEntity == nullptr || playerEntity->getBehavior() == nullptr) return;
    const Hw::cVec4& p = *playerEntity->getBehavior()->getPosition();
    const Hw::cVec4& e = *getPosition();
    const float dx = p.x - e.x, dy = p.y - e.y, dz = p.z - e.z;
    playerDistance2 = dx * dx + dy * dy + dz * dz;
    playerHorizontalDistance2 = dx * dx + dz * dz;
    playerHeightDiff = dy;
    playerHeightDiffAbs = std::fabs(dy);
    playerYaw = WrapAngle(std::atan2(dx, dz) - getRotation()->y);
    playerYawAbs = std::fabs(playerYaw);
}

void BehaviorEmBase::applyImpulse(float rate)
{
    Hw::cVec4 p = *getPosition();
    p.x += impulse.x;
    p.y += impulse.y;
    p.z += impulse.z;
    setPosition(p);
    const float damping = std::pow(0.6f, rate);
    impulse.x *= damping;
    impulse.y *= damping;
    impulse.z *= damping;
}

void BehaviorEmBase::appHook()
{
    const float r = frameTimeRate;
    CharacterControl* control = characterControl;
    Hw::cVec4& v = moveVelocity;
    if (control != nullptr && control->gravityOff != 1) {
        control->gravityOff = 1;
        control->setVerticalVelocity(0.0f);
    }
    auto setControlVelocity = [&](float x, float y, float z, float w) {
        if (control == nullptr) return;
        const float scaled[4] = {x * r, y * r, z * r, w * r};
        control->setVelocity(scaled);
    };
    if (moveFlag != 0) {
        v.x = v.y = v.z = 0.0f;
        setControlVelocity(v.x, v.y, v.z, v.w);
        return;
    }
    setControlVelocity(v.x, v.y, v.z, v.w);
    const float decay = std::pow(0.99f, r);
    if (v.y > 0.0f) {
        v.y -= gravity * r * 0.9f;
        fallWord = 0;
        if (v.y < 0.0f) {
            v.y = 0.0f;
            if (hoverPending != 0) {
                hoverPending = 0;
                hoverCountdown = hoverTime;
            }
        }
    } else {
        if (hoverCountdown >= 0.0f) hoverCountdown -= r;
        if (hoverCountdown >= 0.0f)
            v.y = (v.y - gravity * r * 0.05f) * decay;
        else
            v.y = (v.y - gravity * r * 1.1f) * decay;
    }
    if (control == nullptr) return;
    if (control->velocity[1] < 0.0f && control->isSupported()) {
        appValue = 1;
        v.y = 0.0f;
    }
    // From the enemy's frame (y up) into the world by its yaw.
    const float yaw = getRotation()->y;
    const float c = std::cos(yaw), s = std::sin(yaw);
    setControlVelocity(v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w);
    if (control->isSupported()) {
        v.x *= 0.7f;
        v.z *= 0.7f;
    }
}

void BehaviorEmBase::update()
{
    frameTimeRate = getTimeRate();
    updatePlayerRelation();
    BehaviorAppBase::update();
    applyImpulse(frameTimeRate);
    appHook();
}
