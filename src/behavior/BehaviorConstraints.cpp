// Part links: records that make a driven entity's model (or one of its
// parts) follow a driver entity's model or part, applied by the two late
// steps of the driver's list owner.
//
// The driven actor is written from its owner's late update, so it must sit
// in a later bucket: adding a link asks for that, and a late step skips a
// record until it is so. Changes to another actor are made under its
// actorLock; object flag words change atomically.
#include <atomic>

#include "behavior/Behavior.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior/Entity.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

namespace {
// A part of the entity's model by index; the model root for all ones; null
// when the entity has no object or the index names no part.
cParts* linkedPart(Entity* e, uint32_t index)
{
    cObj* obj = e != nullptr ? e->getObj() : nullptr;
    if (obj == nullptr) return nullptr;
    if (index == 0xFFFFFFFFu) return obj;
    return index < obj->partsCount() ? &obj->parts()[index] : nullptr;
}

void setPartFlag(cParts* part, bool on)
{
    std::atomic_ref<uint16_t> flags(part->partFlags);
    if (on)
        flags.fetch_or(cParts::kFlagPhysicsDriven);
    else
        flags.fetch_and(uint16_t(~cParts::kFlagPhysicsDriven));
}

// Runs fn on another entity's actor state under its lock (plain for the
// owner itself or an entity without actor).
template <class Fn>
void withDriven(Behavior* owner, Entity* driven, Fn fn)
{
    Behavior* other = driven != nullptr ? driven->getBehavior() : nullptr;
    if (other == nullptr || other == owner) {
        fn();
        return;
    }
    other->actorLock.lock();
    fn();
    other->actorLock.unlock();
}

void markDriven(Behavior* owner, const Behavior::Constraints& c, bool on)
{
    Entity* driven = c.driven.getEntity();
    cParts* part = linkedPart(driven, c.drivenPart);
    if (part != nullptr) withDriven(owner, driven, [&] { setPartFlag(part, on); });
}

void setSuspendedBit(cObj* obj, bool on)
{
    std::atomic_ref<uint32_t> flags(obj->objectFlags);
    if (on)
        flags.fetch_or(Behavior::kObjSuspended);
    else
        flags.fetch_and(~Behavior::kObjSuspended);
}
}  // namespace

Behavior::ConstraintList* Behavior::constraintList() const { return static_cast<ConstraintList*>(constraints); }

bool Behavior::createConstraintList()
{
    if (constraints != nullptr) return true;
    constraints = newOnBehaviorHeap<ConstraintList>();
    return constraints != nullptr;
}

bool Behavior::addConstraintByPartNo(int32_t id, Entity* driver, Entity* driven, uint32_t driverPart,
                                     uint32_t drivenPart, int32_t partNo)
{
    ConstraintList* list = constraintList();
    if (list == nullptr || driver == nullptr || driven == nullptr) return false;
    Constraints record;
    record.id = id;
    record.driver.set(driver);
    record.driven.set(driven);
    record.driverPart = driverPart;
    record.drivenPart = drivenPart;
    record.partNo = partNo;
    if (!list->pushBack(record)) return false;
    markDriven(this, record, true);
    // The driven actor runs its passes after the driver.
    Behavior* drivenActor = driven->getBehavior();
    Behavior* driverActor = driver->getBehavior();
    if (drivenActor != nullptr && driverActor != nullptr && drivenActor != driverActor &&
        drivenActor->updatePriority <= driverActor->updatePriority && driverActor->updatePriority + 1 < kPriorityNone)
        withDriven(this, driven, [&] { drivenActor->requestPriorityChange(driverActor->updatePriority + 1); });
    return true;
}

bool Behavior::addConstraint(int32_t id, Entity* driver, Entity* driven, uint32_t driverPart, uint32_t drivenPart)
{
    return addConstraintByPartNo(id, driver, driven, driverPart, drivenPart, -1);
}

void Behavior::removeConstraintAt(uint32_t n)
{
    ConstraintList* list = constraintList();
    if (list == nullptr || n >= list->size()) return;
    Constraints& c = (*list)[n];
    markDriven(this, c, false);
    c.id = -1;
    c.driver.reset();
    c.driven.reset();
    list->erase(list->begin() + n);
}

void Behavior::removeConstraint(int32_t id)
{
    ConstraintList* list = constraintList();
    if (list == nullptr) return;
    for (uint32_t i = 0; i < list->size(); ++i)
        if ((*list)[i].id == id) return removeConstraintAt(i);
}

void Behavior::removeConstraintOfEntity(const Entity* driven)
{
    ConstraintList* list = constraintList();
    if (list == nullptr || driven == nullptr) return;
    for (uint32_t i = 0; i < list->size(); ++i)
        if ((*list)[i].driven.getEntity() == driven) return removeConstraintAt(i);
}

Behavior::Constraints* Behavior::findConstraint(int32_t id) const
{
    if (ConstraintList* list = constraintList())
        for (Constraints& c : *list)
            if (c.id == id) return &c;
    return nullptr;
}

Behavior::Constraints* Behavior::findConstraintOfEntity(const Entity* driven) const
{
    if (ConstraintList* list = constraintList(); list != nullptr && driven != nullptr)
        for (Constraints& c : *list)
            if (c.driven.getEntity() == driven) return &c;
    return nullptr;
}

uint32_t Behavior::getConstraintCount() const
{
    const ConstraintList* list = constraintList();
    return list != nullptr ? list->size() : 0;
}

Behavior::Constraints* Behavior::getConstraintAt(uint32_t n) const
{
    ConstraintList* list = constraintList();
    return list != nullptr && n < list->size() ? &(*list)[n] : nullptr;
}

Entity* Behavior::getConstraintEntity(int32_t id) const
{
    const Constraints* c = findConstraint(id);
    return c != nullptr ? c->driven.getEntity() : nullptr;
}

Behavior::Constraints* Behavior::findConstraintRecordOfEntity(const Entity* e) const
{
    ConstraintList* list = constraintList();
    if (list == nullptr) return nullptr;
    Constraints* found = e != nullptr ? findConstraintOfEntity(e) : nullptr;
    return found != nullptr ? found : list->end();
}

void Behavior::releaseConstraintList()
{
    ConstraintList* list = constraintList();
    if (list == nullptr) return;
    for (const Constraints& c : *list)
        if (Entity* driven = c.driven.getEntity(); driven != nullptr && driven != entity) driven->requestRelease();
    deleteOnBehaviorHeap(list);
    constraints = nullptr;
}

bool Behavior::setConstraintParams(int32_t id, uint32_t driverPart, uint32_t drivenPart)
{
    Constraints* c = findConstraint(id);
    if (c == nullptr) return false;
    c->driverPart = driverPart;
    c->drivenPart = drivenPart;
    return true;
}

bool Behavior::setConstraintExtra(int32_t id, uint32_t selector)
{
    Constraints* c = findConstraint(id);
    if (c == nullptr) return false;
    c->lateStep = selector;
    return true;
}

namespace {
void applyLinks(Behavior* owner, bool late)
{
    Behavior::ConstraintList* list = owner->constraintList();
    if (list == nullptr) return;
    for (const Behavior::Constraints& c : *list) {
        if ((c.lateStep != 0) != late) continue;
        Entity* driver = c.driver.getEntity();
        Entity* driven = c.driven.getEntity();
        cParts* from = linkedPart(driver, c.driverPart);
        cParts* to = linkedPart(driven, c.drivenPart);
        if (from == nullptr || to == nullptr) continue;
        const Behavior* driverActor = driver->getBehavior();
        const Behavior* drivenActor = driven->getBehavior();
        // Not before the driven actor sits in a later bucket.
        if (driverActor != nullptr && drivenActor != nullptr && drivenActor != driverActor &&
            drivenActor->updatePriority <= driverActor->updatePriority)
            continue;
        const Hw::cMatrix& d = from->worldMatrix;
        // Rz x Ry x Rx: about z first, zero angles skipped.
        Hw::cMatrix m;
        MatrixFromEuler(&m, Hw::cVec3{c.rotX, c.rotY, c.rotZ}, 0);
        Hw::cVec3 offset;
        Vec3TransformVector(&offset, Hw::cVec3{c.offset.x, c.offset.y, c.offset.z}, d);
        Hw::cMatrix placed;
        MatrixMultiply(&placed, m, d);
        placed.m[3][0] = d.m[3][0] + offset.x;
        placed.m[3][1] = d.m[3][1] + offset.y;
        placed.m[3][2] = d.m[3][2] + offset.z;
        to->worldMatrix = placed;
        driven->getObj()->requestPartsUpdate();
    }
}
}  // namespace

void Behavior::applyConstraintsEarly() { applyLinks(this, false); }
void Behavior::applyConstraintsLate() { applyLinks(this, true); }

void Behavior::setSuspend(bool on)
{
    setSuspendedBit(this, on);
    if (ConstraintList* list = constraintList())
        for (const Constraints& c : *list)
            if (Entity* driven = c.driven.getEntity(); driven != nullptr && driven->getObj() != nullptr)
                setSuspendedBit(driven->getObj(), on);
}
