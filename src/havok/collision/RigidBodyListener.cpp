#include "havok/collision/RigidBodyListener.h"

#include "havok/collision/RigidMaterialTable.h"

#include "havok/PhysicsLock.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"

namespace {
using UD = RigidBodyUserData;

// Release bit of an owner whose contacts are not collected.
constexpr uint32_t kReleaseNoCollect = 2;

// The height of a body's owner object, else of the body itself.
bool heightOf(const phys::RigidBody* body, bool ownBodyToo, float* height)
{
    if (PhysicsOwner::heightOfEntity(RigidBodyUtil::getOwnerEntity(body), height)) return true;
    if (!ownBodyToo || !body) return false;
    *height = body->getPosition().y;
    return true;
}
}  // namespace

// ------------------------------------------------ collision listener --

RigidBodyCollisionListener::RigidBodyCollisionListener(phys::RigidBody* body)
{
    if (!body) return;
    body->addContactListener(this);
    GlobalLockScope lock;
    if (RigidBodyUserData* r = RigidBodyUtil::getUserData(body)) r->setPointer(UD::kCollisionListener, this);
}

void RigidBodyCollisionListener::detach(phys::WorldObject& body)
{
    if (body.isEntity()) static_cast<phys::RigidBody&>(body).removeContactListener(this);
}

void RigidBodyCollisionListener::contactPointConfirmed(const phys::ContactEvent& event)
{
    onRigidBodyContact(event.a, event.b, event.position, event.timeOfImpact ? 1u : 0u);
}

// --------------------------------------------------------- listener --

RigidBodyListener::RigidBodyListener(phys::RigidBody* body) : body_(body)
{
    lock_.initialize();
    if (!body) return;
    GlobalLockScope lock;
    body->addContactListener(this);
    body->addListener(this);
}

RigidBodyListener::~RigidBodyListener()
{
    if (body_) {
        GlobalLockScope lock;
        body_->removeContactListener(this);
        body_->removeListener(this);
    }
    for (ContactPointCollector*& c : collectors_) delete c, c = nullptr;
    lock_.terminate();
}

void RigidBodyListener::setCollector(uint32_t slot, ContactPointCollector* collector)
{
    if (slot >= kCollectorCount || collector == collectors_[slot]) return;
    delete collectors_[slot];
    collectors_[slot] = collector;
}

ContactPointCollector* RigidBodyListener::createCollector(uint32_t slot)
{
    if (slot >= kCollectorCount) return nullptr;
    GlobalLockScope lock;
    if (!collectors_[slot]) collectors_[slot] = new ContactPointCollector;
    return collectors_[slot];
}

bool RigidBodyListener::counts(const phys::ContactEvent& event)
{
    const UD* r = RigidBodyUtil::getUserData(event.a);
    if (!r || r->getField(UD::kContactCountSwitch) == 0) return false;
    float ha = 0.0f, hb = 0.0f;
    if (!heightOf(event.a, false, &ha)) return false;
    if (!event.b || !heightOf(event.b, true, &hb)) return false;
    return hb <= ha;  // false when either is NaN
}

void RigidBodyListener::contactPointAdded(const phys::ContactEvent& event)
{
    if (!counts(event)) return;
    GlobalLockScope lock;
    if (UD* r = RigidBodyUtil::getUserData(event.a)) r->setField(UD::kContactCount, r->getField(UD::kContactCount) + 1);
}

void RigidBodyListener::contactPointRemoved(const phys::ContactEvent& event)
{
    if (!counts(event)) return;
    GlobalLockScope lock;
    // A point added while the count was off was never counted: the count
    // stops at 0 rather than wrapping.
    if (UD* r = RigidBodyUtil::getUserData(event.a)) {
        const uint32_t count = r->getField(UD::kContactCount);
        if (count > 0) r->setField(UD::kContactCount, count - 1);
    }
}

void RigidBodyListener::contactProcess(const phys::ContactEvent* points, uint32_t count)
{
    if (count == 0) return;
    lock_.lock();
    {
        GlobalLockScope lock;
        phys::RigidBody* other = points[0].b;
        const bool collect =
            other && other->isEntity() &&
            (PhysicsOwner::releaseBitsOfEntity(RigidBodyUtil::getOwnerEntity(other)) & kReleaseNoCollect) == 0;
        if (collect) {
            const uint32_t n = count < kMaxProcessPoints ? count : kMaxProcessPoints;
            for (ContactPointCollector* c : collectors_) {
                if (!c) continue;
                for (uint32_t i = 0; i < n; ++i) {
                    const phys::ContactEvent& p = points[i];
                    c->append({p.position, p.normal, p.distance, p.a, p.shapeKeyA, p.b, p.shapeKeyB});
                }
            }
        }
    }
    lock_.unlock();
}

void RigidBodyListener::selfDestruct()
{
    {
        GlobalLockScope lock;
        if (UD* r = RigidBodyUtil::getUserData(body_)) r->setPointer(UD::kBodyListener, nullptr);
    }
    delete this;
}

void RigidBodyListener::objectRemoved(phys::WorldObject& object)
{
    // Only the world's reference is left: the body goes right after.
    if (&object == body_ && object.getReferenceCount() == 1) selfDestruct();
}

void RigidBodyListener::objectDeleted(phys::WorldObject& object)
{
    if (&object == body_) selfDestruct();
}
