// The actor's collision services: the three lists (search, switch, empty),
// collisions made from rigid bodies, the impact actors, the collisions that
// the playing motions' sequence windows ask for, and the attackers around
// an actor.
#include <cmath>
#include <cstring>

#include "animation/AnimationUnit.h"
#include "battle/BattleServices.h"
#include "battle/Collision.h"
#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "managers/ShapeQueryQueue.h"
#include "object/ImpactActors.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"
#include "system/util/UniqueIdCounter.h"

namespace {

BattleCollisionManager* manager() { return BattleCollisionManager::getInstance(); }

template <class List, class Fn>
void forEach(List* list, Fn&& fn)
{
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->count; ++i) fn(list->items[i]);
}

template <class List>
Collision* findByGroupNumber(List* list, uint32_t id)
{
    if (list == nullptr) return nullptr;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->items[i]->groupNumber == id) return list->items[i];
    return nullptr;
}

// Takes every collision off the manager's list, drops the list's reference
// and deletes the list.
template <class List>
void releaseList(List*& list, bool secondList)
{
    if (list == nullptr) return;
    BattleCollisionManager* m = manager();
    for (uint32_t i = 0; i < list->count; ++i) {
        Collision* c = list->items[i];
        // Off the manager's lists while the actor's reference keeps the
        // collision alive, then that reference goes. Attack collisions were
        // handed to the first list: both are searched so no listed
        // reference outlives the actor's.
        if (m != nullptr) {
            m->removeFromList1(c);
            if (secondList) m->removeFromList2(c);
        }
        c->deactivate();
    }
    delete list;
    list = nullptr;
}

bool isPlayerType(uint32_t id) { return id == 0x10010u || id == 0x10100u; }

// Direction codes of the sequence windows: the vector and whether it is
// turned by the collision's matrix (else by the object's).
Hw::cVec3 directionOf(uint8_t code, bool mirrored, bool* collisionFrame)
{
    *collisionFrame = code >= 7 && code <= 12;
    switch (code) {
    case 0: return {0.0f, 0.0f, 1.0f};
    case 1: return {0.0f, 0.0f, -1.0f};
    case 2: return {mirrored ? -1.0f : 1.0f, 0.0f, 0.0f};
    case 3: return {mirrored ? 1.0f : -1.0f, 0.0f, 0.0f};
    case 4: return {0.0f, 1.0f, 0.1f};
    case 5: return {0.0f, -1.0f, 0.1f};
    case 6: return {0.0f, 0.0f, 0.0f};
    case 7: return {1.0f, 0.0f, 0.0f};
    case 8: return {0.0f, 1.0f, 0.0f};
    case 9: return {0.0f, 0.0f, 1.0f};
    case 10: return {-1.0f, 0.0f, 0.0f};
    case 11: return {0.0f, -1.0f, 0.0f};
    case 12: return {0.0f, 0.0f, -1.0f};
    default: return {0.0f, 0.0f, 1.0f};
    }
}

}  // namespace

// ---------------------------------------------------------------- list maintenance

void Behavior::releaseCollisions()
{
    CollisionList* list = getCollisions();
    releaseList(list, false);
    collisions = nullptr;
}

void Behavior::releaseExtraCollisions()
{
    AttackCollisionList* list = getExtraCollisions();
    releaseList(list, false);
    extraCollisions = nullptr;
}

void Behavior::releaseAttackCollisions()
{
    AttackCollisionList* list = getAttackCollisions();
    releaseList(list, true);
    attackCollisions = nullptr;
}

Collision* Behavior::findCollisionById(uint32_t id) const { return findByGroupNumber(getCollisions(), id); }
Collision* Behavior::findExtraCollisionById(uint32_t id) const { return findByGroupNumber(getExtraCollisions(), id); }
Collision* Behavior::findAttackCollisionById(uint32_t id) const
{
    return findByGroupNumber(getAttackCollisions(), id);
}

void Behavior::activateAttackCollisions()
{
    forEach(getAttackCollisions(), [](Collision* c) { c->activate(); });
}

void Behavior::activateExtraCollisions()
{
    forEach(getExtraCollisions(), [](Collision* c) { c->activate(); });
}

void Behavior::deactivateAttackCollisions()
{
    forEach(getAttackCollisions(), [](Collision* c) { c->releaseHitGroup(); });
}

void Behavior::activateAttackCollisionsById(uint32_t id)
{
    forEach(getAttackCollisions(), [id](Collision* c) {
        if (c->groupNumber == id) c->activate();
    });
}

void Behavior::deactivateAttackCollisionsById(uint32_t id)
{
    forEach(getAttackCollisions(), [id](Collision* c) {
        if (c->groupNumber == id) c->releaseHitGroup();
    });
}

void Behavior::deactivateAttackCollisionsByName(const char* text)
{
    if (text == nullptr) return;
    forEach(getAttackCollisions(), [text](Collision* c) {
        if (std::strstr(c->name, text) != nullptr) c->releaseHitGroup();
    });
}

uint32_t Behavior::collectAttackCollisionsByName(Collision** out, uint32_t max, const char* text) const
{
    uint32_t n = 0;
    if (out == nullptr || text == nullptr) return 0;
    forEach(getAttackCollisions(), [&](Collision* c) {
        if (n < max && std::strstr(c->name, text) != nullptr) out[n++] = c;
    });
    return n;
}

uint32_t Behavior::collectAttackCollisionsById(Collision** out, uint32_t max, uint32_t id) const
{
    uint32_t n = 0;
    if (out == nullptr) return 0;
    forEach(getAttackCollisions(), [&](Collision* c) {
        if (n < max && c->groupNumber == id) out[n++] = c;
    });
    return n;
}

void Behavior::setAttackCollisionsCategory(int32_t category)
{
    forEach(getAttackCollisions(), [category](Collision* c) { c->setCategory(category); });
}

// ---------------------------------------------------------------- adding collisions

bool Behavior::addAttackCollision(Collision* collision, uint32_t groupWord)
{
    AttackCollisionList* list = getAttackCollisions();
    if (list == nullptr || collision == nullptr || !list->push(collision)) return false;
    collision->addRef();
    collision->holdObjectData(objectId, dataId);
    collision->kindWord = groupWord;
    if (collision->name[0] == '\0') collision->setName("DefenseCol");
    BattleCollisionManager* m = manager();
    if (m != nullptr && m->addToList1(collision)) return true;
    // Refused: the list does not keep what the manager would not take.
    collision->releaseObjectData();
    list->removeAt(list->count - 1);
    collision->deactivate();
    return false;
}

namespace {

// A mesh collision for a body, owned by the actor, with the body's
// attribute as category and the body's shape and name.
Collision* meshFromBody(Behavior& actor, phys::RigidBody* body, int32_t group, uint32_t arg)
{
    Collision* c = CollisionMesh::create(group, actor.getSystemGroup(), arg);
    if (c == nullptr) return nullptr;
    if (actor.entity != nullptr) c->setOwner(actor.entity->getHandle(), -1);
    const RigidBodyUserData* data = RigidBodyUtil::getUserData(body);
    c->setCategory(data != nullptr ? int32_t(data->getField(RigidBodyUserData::kMainAttrValue)) : 0);
    c->takeShapeFromBody(RigidBody(body));
    return c;
}

// The creation reference goes; a fresh hit group starts.
void switchOffAndOn(Collision* c)
{
    c->deactivate();
    c->activate();
}

}  // namespace

bool Behavior::createAttackCollisionFromBody(phys::RigidBody* body, int32_t group, uint32_t groupWord)
{
    if (body == nullptr) return false;
    Collision* c = meshFromBody(*this, body, group, 0);
    if (c == nullptr) return false;
    if (addAttackCollision(c, groupWord)) {
        switchOffAndOn(c);
        return true;
    }
    c->leaveRigidBody();
    c->deactivate();
    return false;
}

bool Behavior::createAttackCollisions(const RigidBodyCollection* bodySet, int32_t group)
{
    const uint32_t base = UniqueIdCounter::reserve(5);
    const int32_t count = bodySet != nullptr ? bodySet->getBodyCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        phys::RigidBody* body = bodySet->getBodyAt(i).get();
        if (body == nullptr || !createAttackCollisionFromBody(body, group, base)) return false;
    }
    return true;
}

bool Behavior::createExtraCollisionFromBody(phys::RigidBody* body, uint32_t kindWord, uint32_t groupNumber,
                                            int32_t group, uint32_t createArg)
{
    AttackCollisionList* list = getExtraCollisions();
    if (body == nullptr || list == nullptr) return false;
    Collision* c = meshFromBody(*this, body, group, createArg);
    if (c == nullptr) return false;
    BattleCollisionManager* m = manager();
    if (!list->push(c)) {
        c->deactivate();
        return false;
    }
    c->addRef();
    c->kindWord = kindWord;
    c->groupNumber = groupNumber;
    if (m == nullptr || !m->addToList1(c)) {
        list->removeAt(list->count - 1);
        c->deactivate();
        c->deactivate();
        return false;
    }
    switchOffAndOn(c);
    return true;
}

// ---------------------------------------------------------------- impact actors

namespace {

CollisionAttackData* attackDataFrom(const void* record)
{
    CollisionAttackData* data = CollisionAttackData::create();
    if (data != nullptr && record != nullptr) data->record = *static_cast<const CollisionAttackRecord*>(record);
    return data;
}

// The common placement of an impact actor's collision; false (the actor
// asked to go) when the manager refuses it.
template <class Actor>
bool placeImpact(Actor* actor, Collision* c, uint32_t phantomFlag)
{
    if (phantomFlag) c->createPhantom(11, actor->getSystemGroup(), 8);
    BattleCollisionManager* m = manager();
    if (m == nullptr || !m->addToList1(c)) {
        actor->collision = nullptr;
        c->deactivate();
        if (actor->entity != nullptr) actor->entity->requestRelease();
        return false;
    }
    c->deactivate();
    c->setOwner(actor->entity != nullptr ? actor->entity->getHandle() : EntityHandle(), -1);
    return true;
}

}  // namespace

ImpactWave* Behavior::createImpactWave(const ImpactWaveRequest& request)
{
    CollisionAttackData* data = attackDataFrom(request.attackRecord);
    if (data == nullptr) return nullptr;
    if (request.waveFlag) data->secondFlag = 1;
    ImpactWave* actor = spawnImpactWave(request.classWord, request.objectWord, data);
    if (actor == nullptr) {
        data->release();
        return nullptr;
    }
    actor->setPosition(request.position);
    actor->lifeTime = request.lifeTime;
    CollisionImpactWave* c = actor->collision;
    if (c == nullptr || !placeImpact(actor, c, request.phantomFlag)) return nullptr;
    c->setWave(request.startRadius, request.endRadius, request.growth);
    c->groupNumber = 391;
    c->activate();
    return actor;
}

DestructionImpact* Behavior::createImpactVolume(const ImpactVolumeRequest& request)
{
    CollisionAttackData* data = attackDataFrom(request.attackRecord);
    if (data == nullptr) return nullptr;
    if (request.timing[0] > 0.0f || request.timing[1] != 0.0f) data->secondFlag = 1;
    DestructionImpact* actor = spawnDestructionImpact(request.classWord, request.objectWord, data);
    if (actor == nullptr) {
        data->release();
        return nullptr;
    }
    actor->setPosition(request.position);
    actor->timing[0] = request.timing[0];
    actor->timing[1] = request.timing[1];
    actor->delay = request.delay;
    CollisionImpactVolume* c = actor->collision;
    if (c == nullptr || !placeImpact(actor, c, request.phantomFlag)) return nullptr;
    c->setVolume(request.size1[0], request.size1[1], request.size1[2], request.size2[0], request.size2[1],
                 request.size2[2]);
    c->groupNumber = c->attackData != nullptr ? c->attackData->record.kind : 0;
    if (request.delay <= 0.0f) c->activate();
    return actor;
}

// ---------------------------------------------------------------- motion-driven collisions

CollisionAttackData* Behavior::createAttackData(const Animation::SequenceAttackData& entry)
{
    CollisionAttackData* data = CollisionAttackData::create();
    if (data != nullptr) data->record.kind = entry.no;
    return data;
}

void Behavior::updateMotionCollisions()
{
    AnimationUnit* unit = getAnimation();
    Animation::SequenceAttackData entries[kMaxMotionCollisionEntries];
    const int32_t count =
        unit != nullptr && unit->isReady() ? unit->collectSequenceEntries(entries, kMaxMotionCollisionEntries) : 0;
    motionCollisionsWereActive = motionCollisionsActive;
    motionCollisionsActive = count > 0 ? 1 : 0;
    CollisionList* list = getCollisions();
    BattleCollisionManager* m = manager();

    if (list != nullptr && motionCollisionsWereActive && count == 0) {
        for (uint32_t i = 0; i < list->count;) {
            Collision* c = list->items[i];
            if (!c->motionCreated) {
                ++i;
                continue;
            }
            list->removeAt(i);
            if (m != nullptr) m->removeFromList1(c);
            c->deactivate();
        }
    }
    if (list != nullptr) {
        for (uint32_t i = 0; i < list->count; ++i) {
            Collision* c = list->items[i];
            if (!c->motionCreated || c->attackData == nullptr) continue;
            bool named = false;
            for (int32_t k = 0; k < count && !named; ++k)
                named = c->attackData->record.eventId == uint16_t(entries[k].index) ||
                        c->attackData->record.secondKey == entries[k].power;
            if (!named) c->releaseHitGroup();
        }
    }

    cObj* obj = entity != nullptr ? entity->getObj() : nullptr;
    if (obj == nullptr) return;
    const bool mirrored = unit != nullptr && unit->testFlag(0, 64);
    const uint32_t objId = getSystemGroup();
    const cParts* matrixPart = obj->getParts(0xFFE);
    for (int32_t k = 0; k < count; ++k) {
        Animation::SequenceAttackData entry = entries[k];
        // 1. Mirroring.
        if (mirrored) {
            entry.partsNo = int16_t(remapMotionNo(uint16_t(entry.partsNo)));
            entry.offset[0] = -entry.offset[0];
            entry.rot[1] = -entry.rot[1];
        }
        const uint16_t partNo = uint16_t(entry.partsNo);
        // 2-3. Reference and collision matrices.
        const cParts* part = partNo != 0xFFFFu ? obj->getParts(partNo) : nullptr;
        const Hw::cMatrix& reference = part != nullptr ? part->worldMatrix : obj->worldMatrix;
        Hw::cMatrix local;
        MatrixFromEuler(&local, {entry.rot[0], entry.rot[1], entry.rot[2]}, 5);
        local.m[3][0] = entry.offset[0];
        local.m[3][1] = entry.offset[1];
        local.m[3][2] = entry.offset[2];
        Hw::cMatrix w;
        MatrixMultiply(&w, local, reference);
        // 4. Direction.
        bool collisionFrame = false;
        Hw::cVec3 d = directionOf(entry.dir, mirrored, &collisionFrame);
        Vec3TransformVector(&d, d, collisionFrame ? w : obj->worldMatrix);
        // 5. Attack data.
        CollisionAttackData* data = createAttackData(entry);
        if (data == nullptr) continue;
        CollisionAttackRecord& record = data->record;
        record.eventId = uint16_t(entry.index);
        record.secondKey = entry.power;
        record.direction = {{d.x, d.y, d.z}, 0.0f};
        record.yaw = std::atan2(d.x, d.z);
        record.secondKeyWord = entry.no < 4 ? entry.power : 0;
        if (matrixPart != nullptr) {
            record.matrix = matrixPart->worldMatrix;
        } else {
            Hw::cMatrix rx, rz;
            MatrixRotationX(&rx, kPi);
            MatrixRotationZ(&rz, kPi * 0.5f);
            MatrixMultiply(&rx, rx, rz);
            MatrixMultiply(&record.matrix, rx, w);
        }
        // 6. Battle group.
        int32_t group = collisionGroup;
        if (record.flags & 0x1000000u) group = 5;
        if (record.flags & 0x40000u) group = 1;
        // 7-8. Kinds and shapes that make no collision.
        if (entry.no == 0) {
            if (entity != nullptr) ShapeQueryQueue::post(entity->getHandle(), entry, 1);
            data->release();
            continue;
        }
        if (entry.no == 1) {
            record.kind = 327;
            record.power = 999999;
            record.word2 = record.word3 = 0;
            record.reaction = 0;
        } else if (entry.no < 4) {
            data->release();
            continue;
        }
        if (entry.shape == 3) {
            data->release();
            continue;
        }
        const uint32_t kind = entry.no > 4 ? 4u : entry.no;
        // 9. Reuse by event id and second key.
        Collision* c = nullptr;
        for (uint32_t i = 0; list != nullptr && i < list->count && c == nullptr; ++i) {
            Collision* candidate = list->items[i];
            if (candidate->motionCreated && candidate->attackData != nullptr &&
                candidate->attackData->record.eventId == record.eventId &&
                candidate->attackData->record.secondKey == record.secondKey)
                c = candidate;
        }
        CollisionAttackData* recordOf = data;
        if (c != nullptr) {
            c->battleGroup = group;
            c->ownerObjId = objId;
            c->attackData->record = record;
            recordOf = c->attackData;
            data->release();
        } else {
            // 10. A new collision of the entry's shape.
            switch (entry.shape) {
            case 0: c = CollisionSphere::create(data, group, objId); break;
            case 1: c = CollisionCapsule::create(data, group, objId); break;
            case 2: c = CollisionBox::create(data, group, objId); break;
            case 4: c = CollisionCylinder::create(data, group, objId); break;
            default: break;
            }
            if (c == nullptr) {
                data->release();
                continue;
            }
            c->groupNumber = entry.no;
            c->setMotionTag(getAnimationMapIdOfMotion(0), 0.0f);
            c->motionCreated = 1;
            if (entity != nullptr) c->setOwner(entity->getHandle(), -1);
            if (list == nullptr || !list->push(c)) {
                c->deactivate();
                continue;
            }
            c->addRef();
            c->kindWord = uniqueIdBase + kind;
            if (m == nullptr || !m->addToList1(c)) {
                // Refused by the manager: released at once.
                list->removeAt(list->count - 1);
                c->deactivate();
                c->deactivate();
                continue;
            }
            switchOffAndOn(c);
            c->attackData->record.ownerGroup = uniqueIdBase;
        }
        // 11. Both paths.
        recordOf->record.serial = c->serial;
        c->createPhantom(2, objId, isPlayerType(getTypeObjId()) ? 1 : 0);
        if (recordOf->record.flags2 & 0x4000000u) c->flags |= 1u;
        // 12. Shape parameters.
        if (entity != nullptr) c->setOwner(entity->getHandle(), int16_t(partNo));
        const Hw::cVec4 offset{{entry.offset[0], entry.offset[1], entry.offset[2]}, 1.0f};
        const Hw::cVec4 angles{{entry.rot[0], entry.rot[1], entry.rot[2]}, 0.0f};
        switch (entry.shape) {
        case 0:
            c->radius = entry.size[0];
            c->setOffset(offset);
            break;
        case 1: {
            c->radius = entry.size[0];
            c->length = 2.0f * entry.size[1];
            Hw::cVec4 scaled = offset;
            if (collisionScale != 1.0f) {
                c->length *= collisionScale;
                scaled.x *= collisionScale, scaled.y *= collisionScale, scaled.z *= collisionScale;
            }
            c->setOffset(scaled);
            c->setShapeAngles(angles);
            break;
        }
        case 2:
            c->extents = {{2.0f * entry.size[0], 2.0f * entry.size[1], 2.0f * entry.size[2]}, 2.0f};
            c->setOffset(offset);
            c->setShapeAngles(angles);
            break;
        default:
            c->radius = entry.size[0];
            c->length = 2.0f * entry.size[1];
            c->setOffset(offset);
            c->setShapeAngles(angles);
            break;
        }
    }
}

// ---------------------------------------------------------------- nearby attackers

uint32_t Behavior::collectCollisionOwnersInSector(Entity** out, uint32_t max, Entity* center, float referenceYaw,
                                                  float halfAngle, float radius, uint32_t targetBit)
{
    Behavior* centerActor = center != nullptr ? center->getBehavior() : nullptr;
    BattleCollisionManager* m = manager();
    if (centerActor == nullptr || m == nullptr || out == nullptr) return 0;
    Collision* near[BattleCollisionManager::kListCapacity];
    const uint32_t nearCount = m->copyList1(near, BattleCollisionManager::kListCapacity);
    const Hw::cVec4& c = *centerActor->getPosition();
    uint32_t n = 0;
    for (uint32_t i = 0; i < nearCount && n < max; ++i) {
        const Collision* collision = near[i];
        if (collision->released) continue;
        Entity* owner = collision->owner.getEntity();
        if (owner == nullptr || owner == entity || collision->attackData == nullptr) continue;
        const CollisionAttackRecord& record = collision->attackData->record;
        const uint32_t kind = record.kind;
        if (kind == 0 || kind == 1 || kind == 2 || kind == 327 || kind == 432) continue;
        if (targetBit != 0 && !record.testTargetBit(targetBit)) continue;
        const Hw::cVec4* p = owner->getPosition();
        const float dx = p->x - c.x, dy = p->y - c.y, dz = p->z - c.z;
        if (dx * dx + dy * dy + dz * dz > radius * radius) continue;
        if (std::fabs(WrapAngle(std::atan2(dx, dz) - referenceYaw)) > halfAngle) continue;
        out[n++] = owner;
    }
    return n;
}

bool Behavior::isEntityNearby(const Entity* target, Entity* centerEntity, float yaw, float sectorAngle, float radius)
{
    static constexpr uint32_t kMaxOwners = 32;
    Entity* owners[kMaxOwners];
    const uint32_t n = collectCollisionOwnersInSector(owners, kMaxOwners, centerEntity, yaw, sectorAngle, radius, 0);
    if (target == nullptr || n == 0) return false;
    // The sector test above includes its borders; this one does not.
    const Hw::cVec4& c = *centerEntity->getBehavior()->getPosition();
    for (uint32_t i = 0; i < n; ++i) {
        if (owners[i] != target) continue;
        const Hw::cVec4* p = owners[i]->getPosition();
        const float dx = p->x - c.x, dy = p->y - c.y, dz = p->z - c.z;
        if (dx * dx + dy * dy + dz * dz < radius * radius &&
            std::fabs(WrapAngle(std::atan2(dx, dz) - yaw)) < sectorAngle)
            return true;
    }
    return false;
}
