// The actor's three collision lists (first, attack, third): their making,
// the searches and setters over them, the removal by group word or tag,
// and the collection of attack hits.
#include <cmath>
#include <cstring>
#include <new>

#include "battle/BattleServices.h"
#include "battle/Collision.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "system/file/ErrorLog.h"
#include "system/util/UniqueIdCounter.h"

namespace {
using NearCollisionArray = lib::DynamicArray<Collision*>;

BattleCollisionManager* manager() { return BattleCollisionManager::getInstance(); }

// A fresh empty list on the behaviour heap (the list releases free it with
// delete, which takes such blocks); null when memory is short.
template <class List>
List* makeList()
{
    return newOnBehaviorHeap<List>();
}

template <class List, class Fn>
void forEachIn(List* list, Fn fn)
{
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->count; ++i) fn(*list->items[i]);
}

// Removes the collisions that match and whose state is 0, 2 or 3: off the
// manager's list, out of the actor's, and the list's reference dropped.
template <class List, class Match>
void removeMatching(List* list, bool secondList, Match match)
{
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->count;) {
        Collision* c = list->items[i];
        if (!match(*c) || c->state >= 4 || c->state == 1) {
            ++i;
            continue;
        }
        if (BattleCollisionManager* m = manager()) secondList ? m->removeFromList2(c) : m->removeFromList1(c);
        list->removeAt(i);
        c->deactivate();
    }
}

// Appends to a list: the list's reference, active, registered with the
// manager's first list (taken back when the manager refuses).
template <class List>
bool addTo(List* list, Collision* c)
{
    if (list == nullptr || c == nullptr || !list->push(c)) return false;
    c->addRef();
    c->activate();
    BattleCollisionManager* m = manager();
    if (m == nullptr || m->addToList1(c)) return true;
    list->removeAt(list->count - 1);
    c->deactivate();
    return false;
}
}  // namespace

bool Behavior::createCollisionList()
{
    releaseCollisions();
    collisions = makeList<CollisionList>();
    return collisions != nullptr;
}

bool Behavior::createAttackCollisionList()
{
    releaseAttackCollisions();
    attackCollisions = makeList<AttackCollisionList>();
    return attackCollisions != nullptr;
}

bool Behavior::createCollisionLists(uint32_t, uint32_t)
{
    const bool first = createCollisionList();
    return createAttackCollisionList() && first;
}

bool Behavior::createThirdCollisionList()
{
    releaseExtraCollisions();
    extraCollisions = makeList<AttackCollisionList>();
    return extraCollisions != nullptr;
}

void Behavior::releaseCollisionLists()
{
    releaseAttackCollisions();
    releaseCollisions();
    releaseExtraCollisions();
    auto* nearList = static_cast<NearCollisionArray*>(nearCollisions);
    deleteOnBehaviorHeap(nearList);
    nearCollisions = nullptr;
    if (pendingHits != nullptr) deleteOnBehaviorHeap(pendingHits);
}

bool Behavior::createCollisionArray()
{
    auto* nearList = static_cast<NearCollisionArray*>(nearCollisions);
    deleteOnBehaviorHeap(nearList);
    nearList = newOnBehaviorHeap<NearCollisionArray>();
    nearCollisions = nearList;
    if (nearList == nullptr) return false;
    nearList->reserve(128);
    return nearList->capacity() >= 128;
}

void Behavior::copyCollisionList(lib::Array<Collision*>& out) const
{
    forEachIn(getCollisions(), [&](Collision& c) { out.pushBack(&c); });
}

void Behavior::copyAttackCollisionList(lib::Array<Collision*>& out) const
{
    forEachIn(getAttackCollisions(), [&](Collision& c) { out.pushBack(&c); });
}

bool Behavior::addCollision(Collision* collision, uint32_t id)
{
    if (!addTo(getCollisions(), collision)) return false;
    collision->collisionId = id;
    return true;
}

bool Behavior::addThirdCollision(Collision* collision, uint32_t id, uint32_t id2)
{
    if (!addTo(getExtraCollisions(), collision)) return false;
    collision->collisionId = id;
    collision->collisionId2 = id2;
    return true;
}

void Behavior::setAttackCollisionsGroup(uint32_t group)
{
    forEachIn(getAttackCollisions(), [&](Collision& c) { c.groupNumber = group; });
}

void Behavior::setAttackCollisionsGroupByName(const char* text, uint32_t group)
{
    if (text == nullptr) return;
    forEachIn(getAttackCollisions(), [&](Collision& c) {
        if (std::strstr(c.name, text) != nullptr) c.groupNumber = group;
    });
}

void Behavior::setAttackCollisionsKind(uint32_t kind, bool flag)
{
    forEachIn(getAttackCollisions(), [&](Collision& c) {
        c.kindWord = kind;
        if (flag) c.flags |= Collision::kFlagIdSet;
    });
}

void Behavior::setAttackCollisionsKindOfGroup(uint32_t group, uint32_t kind, bool flag)
{
    forEachIn(getAttackCollisions(), [&](Collision& c) {
        if (c.groupNumber != group) return;
        c.kindWord = kind;
        if (flag) c.flags |= Collision::kFlagIdSet;
    });
}

void Behavior::setAttackCollisionsUserValueByName(const char* text, uint32_t value)
{
    if (text == nullptr) return;
    forEachIn(getAttackCollisions(), [&](Collision& c) {
        if (std::strstr(c.name, text) != nullptr) c.setUserValue(value);
    });
}

void Behavior::addAttackCollisionsFlagsOfGroup(uint32_t group, uint32_t bits)
{
    forEachIn(getAttackCollisions(), [&](Collision& c) {
        if (c.groupNumber == group) c.flags |= bits;
    });
}

uint32_t Behavior::gatherAttackCollisionsOfGroup(uint32_t group, Collision** out, uint32_t max) const
{
    uint32_t n = 0;
    forEachIn(getAttackCollisions(), [&](Collision& c) {
        if (c.groupNumber == group && n < max) out[n++] = &c;
    });
    return n;
}

void Behavior::setAttackCollisionsIdOfGroup(uint32_t id, uint32_t group, bool flag)
{
    Collision* gathered[256];
    const uint32_t n = gatherAttackCollisionsOfGroup(group, gathered, 256);
    for (uint32_t i = 0; i < n; ++i) {
        gathered[i]->collisionId = id;
        if (flag) gathered[i]->flags |= Collision::kFlagIdSet;
    }
}

void Behavior::clearAttackCollisionsFlagsOfGroup(uint32_t bits, uint32_t group)
{
    forEachIn(getAttackCollisions(), [&](Collision& c) {
        if (c.groupNumber == group) c.flags &= ~bits;
    });
}

Collision* Behavior::findCollisionByTag(uint32_t tag) const
{
    if (CollisionList* list = getCollisions())
        for (uint32_t i = 0; i < list->count; ++i)
            if (list->items[i]->tag == tag) return list->items[i];
    if (AttackCollisionList* list = getAttackCollisions())
        for (uint32_t i = 0; i < list->count; ++i)
            if (list->items[i]->tag == tag) return list->items[i];
    return nullptr;
}

void Behavior::removeCollisionsOfGroup(uint32_t groupWord)
{
    auto byGroup = [groupWord](const Collision& c) { return c.kindWord == groupWord; };
    removeMatching(getCollisions(), false, byGroup);
    removeMatching(getExtraCollisions(), false, byGroup);
    removeMatching(getAttackCollisions(), true, byGroup);
}

void Behavior::removeCollisionsByTag(uint32_t tag)
{
    auto byTag = [tag](const Collision& c) { return c.tag == tag; };
    removeMatching(getCollisions(), false, byTag);
    removeMatching(getAttackCollisions(), true, byTag);
}

void Behavior::allocUniqueIds() { uniqueIdBase = allocUniqueIdBlock(); }

uint32_t Behavior::allocUniqueIdBlock() { return UniqueIdCounter::reserve(5); }

// ---------------------------------------------------------------- attack hits

void Behavior::collectAttackHits(lib::Array<HitRecord>& out, uint32_t group)
{
    Collision* gathered[256];
    const uint32_t n = gatherAttackCollisionsOfGroup(group, gathered, 256);
    const EmBaseDLC* dlc = behaviorCast<EmBaseDLC>(this);
    const EntityHandle attacker = entity != nullptr ? entity->getHandle() : EntityHandle();
    bool dropped = false;
    for (uint32_t k = 0; k < n; ++k) {
        Collision& c = *gathered[k];
        if (c.active == 0) continue;
        for (uint32_t i = 0; i < c.contactCount && i < Collision::kMaxContacts; ++i) {
            const CollisionContact& contact = c.contacts[i];
            if (contact.attackData == nullptr) continue;
            HitRecord hit;
            const CollisionAttackRecord& data = contact.attackData->record;
            hit.attack = data;
            hit.direction = data.direction;
            hit.yaw = data.yaw;
            hit.vectorA = contact.vectorA;
            hit.vectorB = contact.vectorB;
            hit.attacker = attacker;
            hit.group = group;
            hit.category = uint32_t(c.getCategory());
            hit.hitPosition = contact.hitPosition;
            hit.contactValue = contact.value;
            const Hw::cVec4& d = hit.direction;
            if (d.x * d.x + d.y * d.y + d.z * d.z <= 0.01f) {
                Hw::cVec4 v{{position.x - hit.hitPosition.x, position.y - hit.hitPosition.y,
                             position.z - hit.hitPosition.z},
                            0.0f};
                const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
                if (lengthSq >= 0.0001f) {
                    const float inv = 1.0f / std::sqrt(lengthSq);
                    v.x *= inv;
                    v.y *= inv;
                    v.z *= inv;
                    hit.yaw = std::atan2(v.x, v.z);
                }
                hit.direction = v;
            }
            if (contact.target != nullptr) hit.target = contact.target->getHandle();
            if (out.size() >= out.getCapacity()) {
                dropped = true;
                continue;
            }
            if (dlc != nullptr && dlc->damageScaling != 0) {
                hit.attack.flags |= HitRecord::kFlagScaledDamage;
                hit.attack.power = uint32_t(int32_t(float(hit.attack.power) * dlc->damageScale));
            }
            out.pushBack(hit);
        }
    }
    if (dropped)
        Hw::cErrorLog::instance().warning("actor %08x: hit list full (%u), further hits of group %u dropped", objectId,
                                          out.getCapacity(), group);
}

void Behavior::collectAttackHitsOfGroup(uint32_t group)
{
    if (pendingHits == nullptr) pendingHits = newOnBehaviorHeap<PendingHitList>();
    if (pendingHits != nullptr) collectAttackHits(*pendingHits, group);
}
