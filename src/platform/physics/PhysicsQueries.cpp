#include "platform/physics/PhysicsQueries.h"

#include <vector>

#include "platform/physics/KitInternal.h"

namespace phys {

namespace {

WorldObject* ownerOf(const btCollisionObject* object)
{
    return object ? static_cast<WorldObject*>(object->getUserPointer()) : nullptr;
}

uint32_t shapeKeyOf(int part, int index)
{
    if (part < 0 || index < 0) return Shape::kNoShapeKey;
    return Shape::makeShapeKey(static_cast<uint32_t>(part), static_cast<uint32_t>(index));
}

// The filter's pair test with the query object as A.
bool pairEnabled(const World& world, const WorldObject& query, const WorldObject& other)
{
    const CollisionFilter* filter = world.getCollisionFilter();
    return !filter || filter->isCollisionEnabled(query, other);
}

// The world's objects whose bounds come within `pad` of the query object's
// bounds at `at`, that the filter pairs with it. Reuses the caller's list.
void gatherCandidates(const World& world, const WorldObject& query, const btTransform& at, float pad,
                      std::vector<btCollisionObject*>& found)
{
    found.clear();
    btCollisionObject* self = nativeObject(query);
    btVector3 low, high;
    self->getCollisionShape()->getAabb(at, low, high);
    const btVector3 margin(pad, pad, pad);
    struct Candidates : btBroadphaseAabbCallback {
        const btCollisionObject* self;
        std::vector<btCollisionObject*>* found;
        bool process(const btBroadphaseProxy* proxy) override
        {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (other != self) found->push_back(other);
            return true;
        }
    } candidates;
    candidates.self = self;
    candidates.found = &found;
    nativeBroadphase(world)->aabbTest(low - margin, high + margin, candidates);
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](btCollisionObject* o) {
                                   const WorldObject* other = ownerOf(o);
                                   return !other || !pairEnabled(world, query, *other);
                               }),
                found.end());
}

// Points between the query object and one other object, normals turned so
// that they point from the other object towards the query object.
struct PairPoints : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    WorldObject* query = nullptr;
    float limit = 0.0f;  // points at or below this distance count
    bool firstOnly = false;
    CdPointCollector* points = nullptr;
    BodyPairCollector* pair = nullptr;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                             const btCollisionObjectWrapper* w1, int part1, int index1) override
    {
        if (cp.getDistance() > limit) return 0;
        const bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        CdPoint p;
        p.objectA = query;
        p.objectB = ownerOf(other);
        p.distance = cp.getDistance();
        p.normal = fromBt(selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB);
        p.position = fromBt(selfFirst ? cp.m_positionWorldOnB : cp.m_positionWorldOnA);
        p.shapeKeyB = selfFirst ? shapeKeyOf(part1, index1) : shapeKeyOf(part0, index0);
        if (points) points->addHit(p);
        if (pair && !pair->earlyOut) {
            pair->earlyOut = true;
            pair->pair.objectA = query;
            pair->pair.shapeKeyA = selfFirst ? shapeKeyOf(part0, index0) : shapeKeyOf(part1, index1);
            pair->pair.objectB = p.objectB;
            pair->pair.shapeKeyB = p.shapeKeyB;
        }
        return 0;
    }
};

// The contact tests of one query at a transform against its candidates.
void contactTest(const World& world, const WorldObject& query, const btTransform& at, float tolerance, PairPoints& cb)
{
    thread_local std::vector<btCollisionObject*> found;
    gatherCandidates(world, query, at, std::max(tolerance, 0.0f), found);
    btCollisionObject* self = nativeObject(query);
    const btTransform saved = self->getWorldTransform();
    self->setWorldTransform(at);
    cb.self = self;
    cb.query = const_cast<WorldObject*>(&query);
    cb.m_closestDistanceThreshold = tolerance;
    for (btCollisionObject* candidate : found) {
        nativeWorld(world)->contactPairTest(self, candidate, cb);
        if (cb.pair && cb.pair->earlyOut) break;
    }
    self->setWorldTransform(saved);
}

struct RayAll : btCollisionWorld::RayResultCallback {
    const CollisionFilter* filter;
    const RayInput& input;
    RayHitCollector& out;

    RayAll(const CollisionFilter* f, const RayInput& in, RayHitCollector& o) : filter(f), input(in), out(o) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const WorldObject* object = ownerOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return object && (!filter || filter->isRayEnabled(input, *object));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        RayHit hit = makeRayHit(input, r, normalInWorldSpace);
        m_collisionObject = r.m_collisionObject;
        out.addHit(hit);
        return m_closestHitFraction;  // never shrinks: every hit is wanted
    }
};

struct SweepAll : btCollisionWorld::ConvexResultCallback {
    const World& world;
    const WorldObject& query;
    const std::vector<const btCollisionObject*>& skip;
    CdPointCollector& out;

    SweepAll(const World& w, const WorldObject& q, const std::vector<const btCollisionObject*>& s, CdPointCollector& o)
        : world(w), query(q), skip(s), out(o)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        auto* native = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const WorldObject* object = ownerOf(native);
        if (!object || object == &query) return false;
        if (std::find(skip.begin(), skip.end(), native) != skip.end()) return false;
        return pairEnabled(world, query, *object);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        CdPoint p;
        p.objectA = const_cast<WorldObject*>(&query);
        p.objectB = ownerOf(r.m_hitCollisionObject);
        p.distance = r.m_hitFraction;
        p.position = fromBt(r.m_hitPointLocal);
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        p.normal = fromBt(n);
        if (r.m_localShapeInfo) p.shapeKeyB = shapeKeyOf(r.m_localShapeInfo->m_shapePart, r.m_localShapeInfo->m_triangleIndex);
        out.addHit(p);
        return m_closestHitFraction;  // never shrinks: every hit is wanted
    }
};

}  // namespace

bool refineRayHit(const btCollisionObject* object, const btVector3& from, const btVector3& to, btScalar& fraction,
                  btVector3& normal)
{
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& t = object->getWorldTransform();
    const btVector3 a = t.invXform(from), d = t.invXform(to) - a;
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
        const btScalar qa = d.dot(d), qb = 2 * a.dot(d), qc = a.dot(a) - r * r;
        const btScalar disc = qb * qb - 4 * qa * qc;
        if (qa <= 0 || disc < 0) return false;
        const btScalar f = (-qb - btSqrt(disc)) / (2 * qa);
        if (f < 0 || f > 1) return false;
        fraction = f;
        normal = t.getBasis() * (a + d * f).normalized();
        return true;
    }
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        btScalar enter = 0, leave = 1;
        int axis = -1;
        btScalar sign = 0;
        for (int i = 0; i < 3; ++i) {
            if (btFabs(d[i]) < SIMD_EPSILON) {
                if (a[i] < -h[i] || a[i] > h[i]) return false;
                continue;
            }
            btScalar t0 = (-h[i] - a[i]) / d[i], t1 = (h[i] - a[i]) / d[i];
            btScalar s = -1;
            if (t0 > t1) {
                std::swap(t0, t1);
                s = 1;
            }
            if (t0 > enter) {
                enter = t0;
                axis = i;
                sign = s;
            }
            leave = std::min(leave, t1);
            if (enter > leave) return false;
        }
        if (axis < 0) return false;  // starts inside
        btVector3 n(0, 0, 0);
        n[axis] = sign;
        fraction = enter;
        normal = t.getBasis() * n;
        return true;
    }
    return false;
}

RayHit makeRayHit(const RayInput& input, btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace)
{
    RayHit hit;
    hit.object = ownerOf(r.m_collisionObject);
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (!r.m_localShapeInfo) refineRayHit(r.m_collisionObject, toBt(input.from), toBt(input.to), r.m_hitFraction, normal);
    hit.fraction = r.m_hitFraction;
    hit.normal = fromBt(normal);
    hit.point = fromBt(toBt(input.from).lerp(toBt(input.to), r.m_hitFraction));
    if (r.m_localShapeInfo) hit.shapeKey = shapeKeyOf(r.m_localShapeInfo->m_shapePart, r.m_localShapeInfo->m_triangleIndex);
    return hit;
}

Phantom* createQueryObject(Shape* shape, const Transform& transform, uint32_t filterInfo, const char* name)
{
    Phantom* phantom = Phantom::create(shape, transform, filterInfo);
    if (phantom && name) phantom->setName(name);
    return phantom;
}

Transform getObjectTransform(const WorldObject& object) { return fromBt(nativeObject(object)->getWorldTransform()); }

void castRay(const World& world, const RayInput& ray, RayHitCollector& collector)
{
    collector.reset();
    if (!finite(ray.from) || !finite(ray.to)) return;
    RayAll cb(world.getCollisionFilter(), ray, collector);
    nativeWorld(world)->rayTest(toBt(ray.from), toBt(ray.to), cb);
    collector.sortHits();
}

void getClosestPoints(const World& world, const WorldObject& query, float tolerance, CdPointCollector& collector)
{
    if (!finite(tolerance) || tolerance < 0.0f) return;
    PairPoints cb;
    cb.limit = tolerance;
    cb.points = &collector;
    contactTest(world, query, nativeObject(query)->getWorldTransform(), tolerance, cb);
}

void linearCast(const World& world, const WorldObject& query, const LinearCastInput& input, CdPointCollector& collector,
                CdPointCollector* start)
{
    btCollisionObject* self = nativeObject(query);
    // Capsules and cylinders sit in a one-child compound that places them.
    const btCollisionShape* swept = self->getCollisionShape();
    btTransform placed = btTransform::getIdentity();
    if (swept->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(swept);
        if (compound->getNumChildShapes() != 1) return;
        placed = compound->getChildTransform(0);
        swept = compound->getChildShape(0);
    }
    if (!swept->isConvex() || !finite(input.to)) return;
    const btTransform from = self->getWorldTransform();
    btTransform to = from;
    to.setOrigin(toBt(input.to));

    // Objects touching at the start: a contact test within the tolerance.
    thread_local CdPointCollector touching;
    touching.reset();
    const float tolerance = finite(input.startPointTolerance) ? std::max(input.startPointTolerance, 0.0f) : 0.0f;
    PairPoints cb;
    cb.limit = tolerance;
    cb.points = &touching;
    if (input.findStartPoints) contactTest(world, query, from, tolerance, cb);
    thread_local std::vector<const btCollisionObject*> skip;
    skip.clear();
    for (uint32_t i = 0; i < touching.getHitCount(); ++i) {
        CdPoint p = touching.getHit(i);
        if (start) start->addHit(p);
        const btCollisionObject* native = nativeObject(*p.objectB);
        if (std::find(skip.begin(), skip.end(), native) != skip.end()) continue;
        skip.push_back(native);
        p.distance = 0.0f;
        collector.addHit(p);
    }

    SweepAll sweep(world, query, skip, collector);
    // The native sweep reports its hits sunk by the allowed penetration;
    // asking for none gives the touching position, within any bound.
    nativeWorld(world)->convexSweepTest(static_cast<const btConvexShape*>(swept), from * placed, to * placed, sweep, 0.0f);
    collector.sortHits();
    if (start) start->sortHits();
}

void getPenetrations(const World& world, const WorldObject& query, BodyPairCollector& collector)
{
    if (collector.earlyOut) return;
    PairPoints cb;
    cb.limit = -FLT_MIN;  // strictly below 0
    cb.pair = &collector;
    contactTest(world, query, nativeObject(query)->getWorldTransform(), 0.0f, cb);
}

}  // namespace phys
