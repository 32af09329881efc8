#include "havok/constraint/Constraint.h"

#include <cmath>
#include <new>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/world/HavokWorld.h"
#include "system/mem/ResourceHeaps.h"

namespace Constraint {

namespace {

struct Registry {
    std::vector<Entry> entries;
};

Registry* gRegistry = nullptr;
DebugLine gDebugLine = nullptr;

phys::Vec3 vec(const Hw::cVec4& v) { return {v.x, v.y, v.z}; }

phys::Vec3 rotate(const phys::Quat& q, const phys::Vec3& v)
{
    // v + 2w(u x v) + 2u x (u x v), u the vector part.
    const phys::Vec3 t{2.0f * (q.y * v.z - q.z * v.y), 2.0f * (q.z * v.x - q.x * v.z), 2.0f * (q.x * v.y - q.y * v.x)};
    return {v.x + q.w * t.x + (q.y * t.z - q.z * t.y), v.y + q.w * t.y + (q.z * t.x - q.x * t.z),
            v.z + q.w * t.z + (q.x * t.y - q.y * t.x)};
}

phys::Vec3 toWorld(const phys::Transform& t, const phys::Vec3& local)
{
    const phys::Vec3 r = rotate(t.rotation, local);
    return {r.x + t.position.x, r.y + t.position.y, r.z + t.position.z};
}

phys::Vec3 toLocal(const phys::Transform& t, const phys::Vec3& world)
{
    const phys::Quat inverse{-t.rotation.x, -t.rotation.y, -t.rotation.z, t.rotation.w};
    return rotate(inverse, {world.x - t.position.x, world.y - t.position.y, world.z - t.position.z});
}

// Takes the joint out of the world it is still in and drops the work's
// reference.
void detach(WorkBase* work)
{
    phys::Constraint* c = work ? work->getInstance() : nullptr;
    if (!c) return;
    if (c->getWorld()) c->removeFromWorld();
    c->removeReference();
    work->clearInstance();
}

}  // namespace

WorkBase::~WorkBase() { detach(this); }

// The shared build: registry, world and bodies checked, the kit joint made
// and added under the lock, the entry appended.
struct Builder {
    template <class Work, class Make>
    static Work* build(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b, bool highPriority, Make make,
                       Work* work)
    {
        if (!work) return nullptr;
        {
            GlobalLockScope lock;
            phys::World* world = HavokWorld::getWorld();
            phys::Constraint* c = (world && a && b) ? make() : nullptr;
            if (c) {
                c->setHighPriority(highPriority);
                // The work keeps the creation reference, so that its joint
                // outlives a body leaving the world.
                if (c->addToWorld(world))
                    work->instance_ = c;
                else
                    c->removeReference();
            }
        }
        if (!work->instance_) {
            delete work;
            return nullptr;
        }
        gRegistry->entries.push_back({PhysicsOwner::handleOfEntity(owner), work, kAdded});
        return work;
    }

    template <class Work>
    static Work* allocate()
    {
        if (!gRegistry) return nullptr;
        return new (&g_HavokHeap) Work;
    }

    static void setHingeKind(Hinge* hinge, uint32_t kind) { hinge->kind_ = kind; }
    static void setMaxLength(ConstructionKit* kit, float length) { kit->maxLength_ = length; }
};

Fixed* createFixed(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b)
{
    return Builder::build(owner, a, b, false, [&] { return phys::Constraint::createFixed(a, b); },
                          Builder::allocate<Fixed>());
}

Simple* createSimple(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b)
{
    return Builder::build(owner, a, b, false,
                          [&] { return phys::Constraint::createBallSocket(a, b, phys::Vec3{}, phys::Vec3{}); },
                          Builder::allocate<Simple>());
}

StiffSpring* createStiffSpring(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b, float restLength,
                               const Hw::cVec4& pivotA, const Hw::cVec4& pivotB)
{
    return Builder::build(
        owner, a, b, true,
        [&] { return phys::Constraint::createStiffSpring(a, b, vec(pivotA), vec(pivotB), restLength, 1.0f); },
        Builder::allocate<StiffSpring>());
}

PoweredChain* createPoweredChain(const Entity* owner, const Request& r)
{
    return Builder::build(owner, r.bodyA, r.bodyB, false,
                          [&] {
                              return phys::Constraint::createPoweredChain(r.bodyA, r.bodyB, vec(r.first),
                                                                          vec(r.second), phys::PositionMotor{},
                                                                          r.tuning[0], r.tuning[1]);
                          },
                          Builder::allocate<PoweredChain>());
}

Hinge* createHinge(const Entity* owner, const Request& r)
{
    Hinge* hinge = Builder::allocate<Hinge>();
    const bool limited = r.maxAngle != 0.0f || r.minAngle != 0.0f;
    if (hinge) Builder::setHingeKind(hinge, limited ? Hinge::kLimited : Hinge::kPlain);
    return Builder::build(owner, r.bodyA, r.bodyB, true,
                          [&] {
                              return limited ? phys::Constraint::createLimitedHinge(r.bodyA, r.bodyB, vec(r.first),
                                                                                    vec(r.second), r.minAngle,
                                                                                    r.maxAngle, 1.0f)
                                             : phys::Constraint::createHinge(r.bodyA, r.bodyB, vec(r.first),
                                                                             vec(r.second));
                          },
                          hinge);
}

ConstructionKit* createConstructionKit(const Entity* owner, phys::RigidBody* a, phys::RigidBody* b, float maxLength,
                                       const Hw::cVec4& pivotA, const Hw::cVec4& pivotB)
{
    ConstructionKit* kit = Builder::allocate<ConstructionKit>();
    if (kit) Builder::setMaxLength(kit, maxLength);
    return Builder::build(
        owner, a, b, true,
        [&]() -> phys::Constraint* {
            // The pivots arrive in world space; the joint keeps them in the
            // bodies' own.
            const phys::Vec3 la = toLocal(a->getTransform(), vec(pivotA));
            const phys::Vec3 lb = toLocal(b->getTransform(), vec(pivotB));
            return phys::Constraint::createRope(a, b, la, lb, maxLength);
        },
        kit);
}

void ConstructionKit::create()
{
    phys::Constraint* c = instance_;
    if (!c) return;
    phys::Vec3 pa, pb;
    {
        GlobalLockScope lock;
        pa = toWorld(c->getBodyA()->getTransform(), c->getPivotA());
        pb = toWorld(c->getBodyB()->getTransform(), c->getPivotB());
        const phys::Vec3 d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 0.001f) c->setLimitAxis({d.x / length, d.y / length, d.z / length});
        if (gDebugLine) {
            const uint32_t color = length > maxLength_ ? kColorStretched : kColorSlack;
            gDebugLine({pa.x, pa.y, pa.z, 1.0f}, {pb.x, pb.y, pb.z, 1.0f}, color);
        }
    }
}

uint32_t createRegistry()
{
    if (gRegistry) return 1;
    gRegistry = new (std::nothrow) Registry;
    return gRegistry ? 1 : 0;
}

void destroyRegistry()
{
    if (!gRegistry) return;
    {
        GlobalLockScope lock;
        for (Entry& e : gRegistry->entries) {
            detach(e.work);
            delete e.work;
        }
    }
    delete gRegistry;
    gRegistry = nullptr;
}

bool hasRegistry() { return gRegistry != nullptr; }

uint32_t getCount() { return gRegistry ? static_cast<uint32_t>(gRegistry->entries.size()) : 0; }

const Entry* getEntry(uint32_t index)
{
    return index < getCount() ? &gRegistry->entries[index] : nullptr;
}

Entry* find(const WorkBase* work)
{
    if (!gRegistry || !work) return nullptr;
    for (Entry& e : gRegistry->entries)
        if (e.work == work) return &e;
    return nullptr;
}

void markForRemoval(const WorkBase* work)
{
    if (Entry* e = find(work)) e->flags |= kMarkedForRemoval;
}

void markEntityForRemoval(const Entity* entity)
{
    if (!gRegistry || !entity) return;
    for (Entry& e : gRegistry->entries)
        if (PhysicsOwner::entityFromHandle(e.owner) == entity) e.flags |= kMarkedForRemoval;
}

void sweep()
{
    if (!gRegistry || !HavokWorld::getWorld()) return;
    GlobalLockScope lock;
    std::vector<Entry>& entries = gRegistry->entries;
    for (std::size_t i = 0; i < entries.size();) {
        if (!(entries[i].flags & kMarkedForRemoval)) {
            ++i;
            continue;
        }
        detach(entries[i].work);
        delete entries[i].work;
        entries[i] = entries.back();
        entries.pop_back();
    }
}

void setDebugLine(DebugLine line) { gDebugLine = line; }

}  // namespace Constraint
