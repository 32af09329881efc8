// Questions about the live entities of the scene: by object id, by place,
// by name, and the stacking of cargo containers.
#include <cmath>
#include <cstring>

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "enemy/dlc/ThrownArmObject.h"
#include "system/math/Matrix.h"
#include "system/container/Array.h"
#include "system/math/Angle.h"

namespace {

constexpr float kNearestBound = 10000.0f;

bool releaseRequested(const Entity* e) { return (e->getFlags() & Entity::kFlagReleaseRequested) != 0; }

uint32_t behaviorObjId(const Entity* e)
{
    const Behavior* b = e->getBehavior();
    return b != nullptr ? b->objectId : 0xFFFFFFFFu;
}

bool isContainerId(uint32_t id) { return id == 0xF00A0u || id == 0xF00B0u || id == 0xF00C0u; }

bool isContainerPartOrThrownId(uint32_t id)
{
    switch (id) {
    case 0xF00A1u: case 0xF00A2u: case 0xF00A3u: case 0xF00B1u: case 0xF00B2u: case 0xF00B3u: case 0xF00C1u:
    case 0xF00D1u: case 0xF00D3u: case 0x2C19Au: return true;
    default: return false;
    }
}

Hw::cVec3 worldPosition(const cObj* obj)
{
    return {obj->worldMatrix.m[3][0], obj->worldMatrix.m[3][1], obj->worldMatrix.m[3][2]};
}

float distanceSquared(const Hw::cVec4& a, const Hw::cVec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

Entity* EntitySystem::findEntityByObjId(uint32_t objId) const
{
    Entity* found = nullptr;
    visitActive([&](Entity* e) {
        if (e->getObjId() == objId) found = e;
        return found == nullptr;
    });
    return found;
}

uint32_t EntitySystem::countByObjId(uint32_t objId) const
{
    uint32_t n = 0;
    visitActive([&](Entity* e) {
        n += e->getObjId() == objId ? 1 : 0;
        return true;
    });
    return n;
}

uint32_t EntitySystem::collectEntitiesByObjId(uint32_t objId, lib::Array<Entity*>& out) const
{
    visitActive([&](Entity* e) {
        if (e->getObjId() == objId) out.pushBack(e);
        return true;
    });
    return out.size();
}

uint32_t EntitySystem::collectHandlesByObjId(uint32_t objId, lib::Array<EntityHandle>& out) const
{
    visitActive([&](Entity* e) {
        if (e->getObjId() == objId) out.pushBack(e->getHandle());
        return true;
    });
    return out.size();
}

uint32_t EntitySystem::collectHandlesByObjIdAndParam(uint32_t objId, int32_t value, lib::Array<EntityHandle>& out) const
{
    visitActive([&](Entity* e) {
        if (e->getObjId() == objId && e->getObj() != nullptr && e->getObj()->getParam() == value)
            out.pushBack(e->getHandle());
        return true;
    });
    return out.size();
}

Entity* EntitySystem::findEntityInRadius(uint32_t objId, const Hw::cVec4& point, float radius) const
{
    Entity* found = nullptr;
    visitActive([&](Entity* e) {
        if (e->getObjId() == objId && std::sqrt(distanceSquared(*e->getPosition(), point)) <= radius) found = e;
        return found == nullptr;
    });
    return found;
}

Entity* EntitySystem::findNearestEntity(uint32_t objId, const Hw::cVec4& point) const
{
    Entity* found = nullptr;
    float best = kNearestBound;
    visitActive([&](Entity* e) {
        if (e->getObjId() != objId) return true;
        const float d = std::sqrt(distanceSquared(*e->getPosition(), point));
        if (d < best) {
            best = d;
            found = e;
        }
        return true;
    });
    return found;
}

Entity* EntitySystem::findEntityByName(const char* name, uint32_t objId) const
{
    if (name == nullptr) return nullptr;
    Entity* found = nullptr;
    visitActive([&](Entity* e) {
        if (e->getObjId() == objId && std::strcmp(e->getName(), name) == 0) found = e;
        return found == nullptr;
    });
    return found;
}

void EntitySystem::releaseByObjId(uint32_t objId)
{
    visitActive([&](Entity* e) {
        if (behaviorObjId(e) == objId) e->requestRelease();
        return true;
    });
}

uint32_t EntitySystem::getEntityCount() const
{
    lock_.lock();
    const uint32_t n = activeCount_;
    lock_.unlock();
    return n;
}

Entity* EntitySystem::getEntityAt(uint32_t n) const
{
    Entity* found = nullptr;
    uint32_t i = 0;
    visitActive([&](Entity* e) {
        if (i++ == n) found = e;
        return found == nullptr;
    });
    return found;
}

Entity* EntitySystem::findContainerAbove(Entity* container) const
{
    const cObj* base = container != nullptr ? container->getObj() : nullptr;
    if (base == nullptr) return nullptr;
    const Hw::cVec3 at = worldPosition(base);
    Entity* found = nullptr;
    float bestDy = 10.0f;
    visitActive([&](Entity* e) {
        if (e == container || releaseRequested(e) || !isContainerId(behaviorObjId(e))) return true;
        const Hw::cVec3 p = worldPosition(e->getBehavior());
        const float dx = p.x - at.x, dz = p.z - at.z, dy = p.y - at.y;
        if (dx * dx + dz * dz <= 1.0f && dy > 0.0f && dy < bestDy) {
            bestDy = dy;
            found = e;
        }
        return true;
    });
    return found;
}

Entity* EntitySystem::findContainerInCone(Entity* actor, float yaw, float maxAngle, float radius) const
{
    const cObj* self = actor != nullptr ? actor->getObj() : nullptr;
    if (self == nullptr) return nullptr;
    Entity* found = nullptr;
    float best = maxAngle;
    visitActive([&](Entity* e) {
        if (releaseRequested(e) || !isContainerId(behaviorObjId(e))) return true;
        const Hw::cVec3 p = worldPosition(e->getBehavior());
        const float dx = p.x - self->position.x, dy = p.y - self->position.y, dz = p.z - self->position.z;
        if (dx * dx + dy * dy + dz * dz > radius * radius) return true;
        const float angle = std::fabs(WrapAngle(self->getYawTo(p) - yaw));
        if (angle <= best) {
            best = angle;
            found = e;
        }
        return true;
    });
    // Climb the stack (bounded by the entity count, so a cycle cannot hang).
    for (uint32_t guard = 0; found != nullptr && guard < config_.capacity; ++guard) {
        Entity* above = findContainerAbove(found);
        if (above == nullptr) break;
        found = above;
    }
    return found;
}

uint32_t EntitySystem::countContainerParts() const
{
    uint32_t n = 0;
    visitActive([&](Entity* e) {
        n += !releaseRequested(e) && isContainerPartOrThrownId(behaviorObjId(e)) ? 1 : 0;
        return true;
    });
    return n;
}

void EntitySystem::fillEntitiesByObjId(EntityBuffer& out, uint32_t objId) const
{
    visitActive([&](Entity* e) {
        if (e->getObjId() != objId) return true;
        if (out.count >= out.capacity) return false;
        out.data[out.count++] = e;
        return true;
    });
}

uint32_t EntitySystem::collectBhInRadiusXZ(EntityBuffer& out, float radius, const Hw::cVec4& point) const
{
    uint32_t written = 0;
    visitActive([&](Entity* e) {
        if (out.count >= out.capacity) return false;
        Behavior* b = e->getBehavior();
        if (releaseRequested(e) || b == nullptr || (b->objectId & 0xFFFF0000u) != 0xE0000u) return true;
        const Hw::cVec4* p = b->getPosition();
        const float dx = p->x - point.x, dz = p->z - point.z;
        if (dx * dx + dz * dz < radius * radius) {
            out.data[out.count++] = e;
            ++written;
        }
        return true;
    });
    return written;
}

namespace {

bool isRatedPartId(uint32_t id)
{
    switch (id) {
    case 0xF00A1u: case 0xF00A2u: case 0xF00A3u: case 0xF00B1u: case 0xF00B2u: case 0xF00B3u: case 0xF00D1u:
    case 0xF00D3u: return true;
    default: return false;
    }
}

// The walk of the two rate queries: the smallest of the actor's own rate
// and rateOf of each matching entity near it (and ahead of it).
template <class Match, class RateOf>
float minRateNear(const EntitySystem& system, Entity* actor, float radius, bool frontOnly, Match match,
                  RateOf rateOf)
{
    cObj* self = actor != nullptr ? actor->getObj() : nullptr;
    if (self == nullptr) return 0.0f;
    float result = self->getRate();
    Hw::cMatrix inverse;
    MatrixInverse(&inverse, self->worldMatrix);
    const Hw::cVec3 at = worldPosition(self);
    system.visitActive([&](Entity* e) {
        Behavior* b = e->getBehavior();
        if (e == actor || releaseRequested(e) || b == nullptr || !match(b->objectId)) return true;
        const Hw::cVec3 p = worldPosition(b);
        const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
        if (dx * dx + dy * dy + dz * dz > radius * radius) return true;
        if (frontOnly) {
            const float localZ = p.x * inverse.m[0][2] + p.y * inverse.m[1][2] + p.z * inverse.m[2][2] + inverse.m[3][2];
            if (!(localZ > 1.0f)) return true;
        }
        float rate = 0.0f;
        if (rateOf(b, &rate) && rate < result) result = rate;
        return true;
    });
    return result;
}

}  // namespace

float EntitySystem::minContainerPartRate(Entity* actor, float radius, bool frontOnly) const
{
    return minRateNear(*this, actor, radius, frontOnly, isRatedPartId, [](Behavior* b, float* rate) {
        *rate = b->getRate();
        return true;
    });
}

float EntitySystem::minThrownArmRate(Entity* actor, float radius, bool frontOnly) const
{
    return minRateNear(
        *this, actor, radius, frontOnly, [](uint32_t id) { return id == ThrownArmObject::kObjId; },
        [](Behavior* b, float* rate) {
            const ThrownArmObject* arm = behaviorCast<ThrownArmObject>(b);
            if (arm == nullptr) return false;
            *rate = arm->rateCopy.load(std::memory_order_relaxed);
            return true;
        });
}
