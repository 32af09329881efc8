// The actor's three collision lists (first, attack, third), their
// maintenance, the attack collisions built from shapes and the collection
// of attack hits.
#include <cmath>
#include <cstring>

#include "battle/BattleServices.h"
#include "battle/Collision.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "system/file/ErrorLog.h"

namespace {
using NearCollisionArray = lib::DynamicArray<Collision*>;

BattleCollisionManager* manager() { return BattleCollisionManager::getInstance(); }

// Deactivates and unregisters every collision of a list, then frees it.
template <class List>
void releaseList(void*& member, bool secondList)
{
    auto* list = static_cast<List*>(member);
    if (list == nullptr) return;
    for (Collision* c : *list) {
        if (BattleCollisionManager* m = manager()) secondList ? m->removeFromList2(c) : m->removeFromList1(c);
        c->deactivate();
    }
    list->clear();
    deleteOnBehaviorHeap(list);
    member = nullptr;
}

template <class List>
bool createList(void*& member, bool secondList)
{
    releaseList<List>(member, secondList);
    member = newOnBehaviorHeap<List>();
    return member != nullptr;
}

// Removes the collisions that match and whose state is 0, 2 or 3.
template <class Match>
void removeMatching(lib::Array<Collision*>* list, bool secondList, Match match)
{
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->size();) {
        Collision* c = (*list)[i];
        if (!match(*c) || c->state >= 4 || c->state == 1) {
            ++i;
            continue;
        }
        list->erase(list->begin() + i);
        if (BattleCollisionManager* m = manager()) secondList ? m->removeFromList2(c) : m->removeFromList1(c);
        c->deactivate();
    }
}

template <class Fn>
void forAttack(const Behavior& b, Fn fn)
{
    if (auto* list = b.attackCollisionList())
        for (Collision* c : *list) fn(*c);
}
}  // namespace

bool Behavior::createCollisionList() { return createList<CollisionList>(collisions, false); }
bool Behavior::createAttackCollisionList() { return createList<AttackCollisionList>(attackCollisions, true); }
bool Behavior::createThirdCollisionList() { return createList<ThirdCollisionList>(extraCollisions, false); }

void Behavior::releaseCollisionLists()
{
    releaseList<AttackCollisionList>(attackCollisions, true);
    releaseList<CollisionList>(collisions, false);
    releaseList<ThirdCollisionList>(extraCollisions, false);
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
    if (auto* list = collisionList())
        for (Collision* c : *list) out.pushBack(c);
}

void Behavior::copyAttackCollisionList(lib::Array<Collision*>& out) const
{
    forAttack(*this, [&](Collision& c) { out.pushBack(&c); });
}

bool Behavior::addCollision(Collision* collision, uint32_t id)
{
    CollisionList* list = collisionList();
    if (list == nullptr || collision == nullptr || !list->pushBack(collision)) return false;
    collision->activate();
    collision->collisionId = id;
    if (BattleCollisionManager* m = manager()) m->addToList1(collision);
    return true;
}

bool Behavior::addThirdCollision(Collision* collision, uint32_t id, uint32_t id2)
{
    ThirdCollisionList* list = thirdCollisionList();
    if (list == nullptr || collision == nullptr || !list->pushBack(collision)) return false;
    collision->activate();
    collision->collisionId = id;
    collision->collisionId2 = id2;
    if (BattleCollisionManager* m = manager()) m->addToList1(collision);
    return true;
}

void Behavior::setAttackCollisionsGroup(uint32_t group)
{
    forAttack(*this, [&](Collision& c) { c.group = group; });
}

void Behavior::setAttackCollisionsGroupByName(const char* text, uint32_t group)
{
    if (text == nullptr) return;
    forAttack(*this, [&](Collision& c) {
        if (std::strstr(c.name, text) != nullptr) c.group = group;
    });
}

void Behavior::setAttackCollisionsKind(uint32_t kind, bool flag)
{
    forAttack(*this, [&](Collision& c) {
        c.kind = kind;
        if (flag) c.flags |= Collision::kFlagIdSet;
    });
}

void Behavior::setAttackCollisionsKindOfGroup(uint32_t group, uint32_t kind, bool flag)
{
    forAttack(*this, [&](Collision& c) {
        if (c.group != group) return;
        c.kind = kind;
        if (flag) c.flags |= Collision::kFlagIdSet;
    });
}

void Behavior::setAttackCollisionsUserValueByName(const char* text, uint32_t value)
{
    if (text == nullptr) return;
    forAttack(*this, [&](Collision& c) {
        if (std::strstr(c.name, text) != nullptr) c.setUserValue(value);
    });
}

void Behavior::addAttackCollisionsFlagsOfGroup(uint32_t group, uint32_t bits)
{
    forAttack(*this, [&](Collision& c) {
        if (c.group == group) c.flags |= bits;
    });
}

uint32_t Behavior::gatherAttackCollisionsOfGroup(uint32_t group, Collision** out, uint32_t max) const
{
    uint32_t n = 0;
    forAttack(*this, [&](Collision& c) {
        if (c.group == group && n < max) out[n++] = &c;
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
    forAttack(*this, [&](Collision& c) {
        if (c.group == group) c.flags &= ~bits;
    });
}

Collision* Behavior::findCollisionByTag(uint32_t tag) const
{
    if (auto* list = collisionList())
        for (Collision* c : *list)
            if (c->tag == tag) return c;
    if (auto* list = attackCollisionList())
        for (Collision* c : *list)
            if (c->tag == tag) return c;
    return nullptr;
}

void Behavior::removeCollisionsOfGroup(uint32_t groupWord)
{
    auto byGroup = [groupWord](const Collision& c) { return c.group == groupWord; };
    removeMatching(collisionList(), false, byGroup);
    removeMatching(thirdCollisionList(), false, byGroup);
    removeMatching(attackCollisionList(), true, byGroup);
}

void Behavior::removeCollisionsByTag(uint32_t tag)
{
    auto byTag = [tag](const Collision& c) { return c.tag == tag; };
    removeMatching(collisionList(), false, byTag);
    removeMatching(attackCollisionList(), true, byTag);
}

bool Behavior::createAttackCollisionsFromShapes(const CollisionShapeSet& shapes, uint32_t kind)
{
    allocUniqueIds();
    AttackCollisionList* list = attackCollisionList();
    for (uint32_t i = 0; i < shapes.count; ++i) {
        Collision* c = Collision::create(kind, objectId);
        if (c == nullptr) return false;
        c->setOwner(entity, -1);
        c->attribute = shapes.shapes[i].attribute;
        if (!c->bindShape(shapes.shapes[i]) || list == nullptr || !list->pushBack(c)) {
            c->unbindShape();
            c->deactivate();
            return false;
        }
    }
    return true;
}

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
            const CollisionAttackData& data = *contact.attackData;
            hit.attack = data.attack;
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
                hit.attack.damage = int32_t(float(hit.attack.damage) * dlc->damageScale);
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
