#include "managers/ZangekiWork.h"

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "managers/GameWork.h"
#include "model/ModelData.h"
#include "model/Obj.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"

#include <cmath>
#include <cstring>

namespace {

constexpr Hw::cMatrix kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
constexpr uint32_t kDirectionStride = 112;

float rowLength(const Hw::cMatrix& m, int r)
{
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

}  // namespace

ZangekiWork::ZangekiWork() : bladeMatrix(kIdentity), cutPlane(kIdentity)
{
    for (Hw::cVec4& p : points) p = Hw::cVec4{{0, 0, 0}, 1};
}

ZangekiWork& ZangekiWork::instance()
{
    static ZangekiWork work;
    return work;
}

void ZangekiWork::setup()
{
    lock.initialize();
    if (targetList.capacity() < kListCapacity) targetList.reserve(kListCapacity);
    if (cutTargetList.capacity() < kListCapacity) cutTargetList.reserve(kListCapacity);
    targetList.clear();
    cutTargetList.clear();
    listWord = 0;
    resetCutPlane();
    hitAActive = 0;
    hitBActive = 0;
    spareWord = 0;
    points[0] = points[1] = Hw::cVec4{{0, 0, 0}, 1};
    pushLimit = 90.0f;
    pushGain = 1.3f;
    spareWord2 = 0;
    slashHitAngle = 0.0f;
    countSetting = 50;
    settings[0] = 0.5f;
    settings[1] = 0.5f;
    settings[2] = 1.0f;
}

void ZangekiWork::cleanup()
{
    std::vector<LockonTarget>().swap(targetList);
    std::vector<CutTarget>().swap(cutTargetList);
    resetCutPlane();
    hitAActive = 0;
    hitBActive = 0;
    lock.terminate();
}

void ZangekiWork::resetCutPlane()
{
    cutPlane = kIdentity;
    cutPlaneTime = 0.0f;
}

void ZangekiWork::update(float timeRate)
{
    if (hitATimer > 0.0f) {
        hitATimer -= timeRate;
        if (hitATimer <= 0.0f) endHit();
    }
    if (hitBTimer > 0.0f) {
        hitBTimer -= timeRate;
        if (hitBTimer <= 0.0f) {
            hitBTimer = 0.0f;
            hitBActive = 0;
        }
    }
    if (!(cutPlaneTime > 0.0f)) cutPlane = kIdentity;
    countdown -= 1.0f;
    if (countdown < 0.0f) countdown = 0.0f;
    if (!(countdown > 0.0f)) holdWord = 0;
}

void ZangekiWork::endHit()
{
    if (hitBActive != 0 && hitAActive != 0 && hitA.id != hitB.id) {
        hitBTimer = 0.0f;
        hitBActive = 0;
    }
    cutTargetList.clear();
    hitATimer = 0.0f;
    hitAActive = 0;
}

void ZangekiWork::rememberHit(const CutTarget& record)
{
    hitA = record;
    hitATimer = kHitATime;
    hitAActive = 1;
    if (hitBActive != 0 && hitB.id != record.id) {
        hitB = record;
        hitBTimer = kHitBTime;
        hitBActive = 1;
    }
}

bool ZangekiWork::isNearCutPlane(const CutTarget& record) const
{
    const Hw::cMatrix& m = cutPlane;
    const float l0 = rowLength(m, 0), l1 = rowLength(m, 1), l2 = rowLength(m, 2);
    const Hw::cVec3 angles{std::atan2(m.m[1][2] / l2, m.m[2][2] / l2), SafeAsin(-m.m[0][2] / l2),
                           std::atan2(m.m[0][1] / l1, m.m[0][0] / l0)};
    Hw::cMatrix r;
    MatrixFromEuler(&r, angles, 5);
    // (0, 1, 0) turned by the rotation: its second row.
    const Hw::cVec3 n{r.m[1][0], r.m[1][1], r.m[1][2]};
    const float d = std::fabs(n.x * record.line.x + n.y * record.line.y + n.z * record.line.z -
                              (n.x * m.m[3][0] + n.y * m.m[3][1] + n.z * m.m[3][2]));
    return d <= record.size * 0.01f;
}

bool ZangekiWork::computeDirectionPush(const void* records, uint32_t stride, uint32_t count, uint32_t frames,
                                       const Hw::cVec4& actorPosition, const Hw::cVec4& playerPosition,
                                       Hw::cVec4 out[3]) const
{
    const float step = static_cast<float>(frames) + 1.0f;
    if (records == nullptr || count == 0 || !(step < pushLimit)) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(records);
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Hw::cVec4 d;
        std::memcpy(&d, bytes + static_cast<size_t>(i) * stride, sizeof d);
        if (std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z)) continue;
        sx += d.x;
        sy += d.y;
        sz += d.z;
        ++used;
    }
    if (used == 0) return false;
    Hw::cVec3 avg{sx / static_cast<float>(used), sy / static_cast<float>(used), sz / static_cast<float>(used)};
    if (avg.x != 0.0f || avg.y != 0.0f || avg.z != 0.0f) {
        const float l = std::sqrt(avg.x * avg.x + avg.y * avg.y + avg.z * avg.z);
        avg = l > 0.0f && std::isfinite(l) ? Hw::cVec3{avg.x / l, avg.y / l, avg.z / l} : Hw::cVec3{0, 1, 0};
    }
    if (!(avg.y < 0.0f)) return false;
    const float t = 1.0f - step / pushLimit;
    const float f = t * t;
    const Hw::cVec3 v{0.2f * avg.x, avg.y, 0.2f * avg.z};
    const float k1 = -0.02f * f * pushGain;
    out[0] = Hw::cVec4{{v.x * k1, v.y * k1, v.z * k1}, 0.0f};
    Hw::cMatrix turn;
    MatrixFromAxisAngle(&turn, Hw::cVec3{0, 1, 0}, kHalfPi);
    const Hw::cVec3 w{v.x * turn.m[0][0] + v.y * turn.m[1][0] + v.z * turn.m[2][0],
                      v.x * turn.m[0][1] + v.y * turn.m[1][1] + v.z * turn.m[2][1],
                      v.x * turn.m[0][2] + v.y * turn.m[1][2] + v.z * turn.m[2][2]};
    const float k2 = 0.01f * f * pushGain;
    out[1] = Hw::cVec4{{w.x * k2, w.y * k2, w.z * k2}, 0.0f};
    const float k3 = 0.001f * f * pushGain;
    out[2] = Hw::cVec4{{(actorPosition.x - playerPosition.x) * k3, (actorPosition.y - playerPosition.y) * k3,
                        (actorPosition.z - playerPosition.z) * k3},
                       0.0f};
    return true;
}

void ZangekiWork::pushFromModelDirections(Entity* entity, uint32_t frames) const
{
    Behavior* actor = entity != nullptr ? entity->getBehavior() : nullptr;
    cObj* obj = entity != nullptr ? entity->getObj() : nullptr;
    const cModelData* data = obj != nullptr ? obj->modelData : nullptr;
    if (actor == nullptr || data == nullptr || data->directionRecords == nullptr || data->directionCount == 0 ||
        data->directionActiveCount == 0)
        return;
    PlayerManager* players = PlayerManager::getInstance();
    Entity* player = players != nullptr ? players->getPlayerEntity(0) : nullptr;
    if (player == nullptr) return;
    if (!(static_cast<float>(frames) + 1.0f < pushLimit)) return;
    Hw::cVec4 push[3];
    if (!computeDirectionPush(data->directionRecords, kDirectionStride, data->directionCount, frames, *actor->getPosition(), *player->getPosition(),
                              push))
        return;
    for (const Hw::cVec4& p : push) actor->addPosition(p);
    obj->requestPartsUpdate();
}
