#include "havok/cast/RayCastWork.h"

#include <atomic>
#include <cmath>

#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "system/math/Random.h"
#include "system/room/RoomManager.h"

namespace {

phys::Vec3 toPhys(const Hw::cVec3& v) { return {v.x, v.y, v.z}; }
Hw::cVec3 toHw(const phys::Vec3& v) { return {v.x, v.y, v.z}; }
Hw::cVec3 lerp(const Hw::cVec3& a, const Hw::cVec3& b, float f)
{
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}
// A hit at the very start reads 0.1% of the way along.
float readFraction(float f) { return f == 0.0f ? 0.001f : f; }

phys::WorldObject* ownerOfHit(const phys::RayHit& h) { return h.object; }
phys::WorldObject* ownerOfHit(const phys::CdPoint& p) { return p.objectB; }

// Keeps the valid hits up to the limit, each with a reference; the rest
// are removed (the last hit moves into the hole and is examined next).
template <class Collector>
void retainHits(Collector& c, uint32_t limit)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < c.getHitCount();) {
        phys::WorldObject* owner = ownerOfHit(c.getHit(i));
        if (kept < limit && RayCastWork::isHitValid(owner)) {
            RayCastWork::addHitReference(owner);
            ++kept;
            ++i;
        } else {
            c.removeHitAtSwap(i);
        }
    }
}

template <class Collector>
void releaseHits(const Collector& c)
{
    for (uint32_t i = 0; i < c.getHitCount(); ++i) RayCastWork::releaseHitReference(ownerOfHit(c.getHit(i)));
}

// Removes the hits the test picks, giving their references back.
template <class Collector, class Test>
void dropHits(Collector& c, bool references, Test drop)
{
    for (uint32_t i = 0; i < c.getHitCount();) {
        phys::WorldObject* owner = ownerOfHit(c.getHit(i));
        if (!drop(owner)) {
            ++i;
            continue;
        }
        if (references) RayCastWork::releaseHitReference(owner);
        c.removeHitAtSwap(i);
    }
}

phys::RigidBody* asBody(phys::WorldObject* o) { return o && o->isEntity() ? static_cast<phys::RigidBody*>(o) : nullptr; }
phys::Phantom* asPhantom(phys::WorldObject* o) { return o && o->isPhantom() ? static_cast<phys::Phantom*>(o) : nullptr; }

// Runs an immediate work at once; true on a hit.
bool runImmediate(RayCastWork& work)
{
    if (!work.active || work.countdown > 0) return false;
    work.execute();
    work.finish();
    return work.isHit();
}

}  // namespace

// ------------------------------------------------------------- base work --

float RayCastWork::getWorldTolerance()
{
    const phys::World* world = HavokWorld::getWorld();
    return world ? world->getInfo().collisionTolerance : phys::kDefaultCollisionTolerance;
}

void RayCastWork::finish()
{
    resultAge = 2;
    updated = 1;
    hasResultFlag = 1;
    hit = hasHit() ? 1 : 0;
    if (randomizeDelay && interval >= 1) {
        float r;
        {
            Hw::ScopedLock<Hw::cCriticalSection> lock(RayCastManager::randomLock());
            r = gRandom.RandomRangeFloat(0.0f, 1.0f);
        }
        countdown = static_cast<int16_t>(r * static_cast<float>(interval + 1));
    } else {
        countdown = interval;
    }
    randomizeDelay = 0;
    if (oneShot) active = 0;
}

// Reference counts of kit objects change under the physics lock, which
// every other holder of a kit reference takes too.
void RayCastWork::addHitReference(phys::WorldObject* object)
{
    if (!object) return;
    GlobalLockScope lock;
    if (object->getReferenceCount() > 0) object->addReference();
}

void RayCastWork::releaseHitReference(phys::WorldObject* object)
{
    if (!object) return;
    GlobalLockScope lock;
    if (object->getReferenceCount() > 0) object->removeReference();
}

bool RayCastWork::isHitValid(phys::WorldObject* object)
{
    if (!object) return true;
    Entity* owner = RigidBodyUtil::getOwnerEntity(object);
    // Either release bit (release requested, released) drops the hit.
    if (owner && PhysicsOwner::behaviorOfEntity(owner)) return (PhysicsOwner::releaseBitsOfEntity(owner) & 3u) == 0;
    bool roomBound;
    {
        WorldLockGuard lock;
        RigidBodyUserData* record = RigidBodyUtil::getUserData(object);
        roomBound = record && record->hasField(RigidBodyUserData::kField15);
    }
    return !roomBound || RoomManager::hasEntry(RoomManager::kAllSlots);
}

bool RayCastWork::isHitOwnedBy(phys::WorldObject* object, uint32_t id)
{
    if (!object) return false;
    WorldLockGuard lock;
    RigidBodyUserData* record = RigidBodyUtil::getUserData(object);
    return record && record->hasField(RigidBodyUserData::kField15) &&
           record->getField(RigidBodyUserData::kField15) == id;
}

void RayCastWork::worldGetClosestPoints(const phys::WorldObject& object, float tolerance,
                                        phys::CdPointCollector& collector)
{
    if (phys::World* world = HavokWorld::getWorld()) phys::getClosestPoints(*world, object, tolerance, collector);
}

void RayCastWork::worldGetPenetrations(const phys::WorldObject& object, phys::BodyPairCollector& collector)
{
    if (phys::World* world = HavokWorld::getWorld()) phys::getPenetrations(*world, object, collector);
}

void RayCastWork::worldLinearCast(const phys::WorldObject& object, const phys::LinearCastInput& input,
                                  phys::CdPointCollector& collector, phys::CdPointCollector* start)
{
    if (phys::World* world = HavokWorld::getWorld()) phys::linearCast(*world, object, input, collector, start);
}

void RayCastRayInput::set(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo, uint32_t versusMask,
                          uint32_t optionBits, uint32_t layerMask)
{
    ray.from = toPhys(from);
    ray.to = toPhys(to);
    ray.filterInfo = filterInfo | RayCastWork::kExtendedFilterBit;
    ray.versusMask = versusMask;
    ray.optionBits = optionBits;
    ray.layerMask = layerMask;
}

// ------------------------------------------------------------- single hit --

RayCastSingleHitWork::~RayCastSingleHitWork()
{
    if (holdsReferences() && hasHit()) releaseHitReference(rayOutput.object);
    resetResult();
}

void RayCastSingleHitWork::execute()
{
    releaseResult();
    {
        WorldLockGuard lock;
        if (phys::World* world = HavokWorld::getWorld()) {
            if (!world->castRay(rayInput.ray, &rayOutput)) rayOutput = phys::RayHit{};
        }
    }
    castFrom = toHw(rayInput.ray.from);
    castTo = toHw(rayInput.ray.to);
    retainResult();
}

void RayCastSingleHitWork::retainResult()
{
    if (!holdsReferences() || !hasHit()) return;
    if (isHitValid(rayOutput.object))
        addHitReference(rayOutput.object);
    else
        resetResult();
}

void RayCastSingleHitWork::releaseResult()
{
    if (holdsReferences() && hasHit()) releaseHitReference(rayOutput.object);
    resetResult();
}

void RayCastSingleHitWork::validateResult()
{
    if (hasHit() && !isHitValid(rayOutput.object)) releaseResult();
}

void RayCastSingleHitWork::resetResult()
{
    hit = 0;
    rayOutput = phys::RayHit{};
}

void RayCastSingleHitWork::dropResultsOf(uint32_t id)
{
    if (hasHit() && isHitOwnedBy(rayOutput.object, id)) releaseResult();
}

void RayCastSingleHitWork::getResult(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body,
                                     phys::Phantom** phantom, Hw::cVec3* from, Hw::cVec3* to,
                                     const phys::RayHit** output) const
{
    if (output) *output = nullptr;
    if (hit) {
        if (position) *position = lerp(castFrom, castTo, readFraction(rayOutput.fraction));
        if (normal) *normal = toHw(rayOutput.normal);
        if (body) *body = asBody(rayOutput.object);
        if (phantom) *phantom = asPhantom(rayOutput.object);
        if (output) *output = &rayOutput;
    } else {
        if (position) *position = castTo;
        if (normal) *normal = Hw::cVec3{0.0f, 1.0f, 0.0f};
    }
    if (from) *from = castFrom;
    if (to) *to = castTo;
}

namespace {
bool castSingle(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body, phys::Phantom** phantom,
                const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo, uint32_t versusMask,
                uint32_t optionBits, uint32_t layerMask)
{
    if (body) *body = nullptr;
    if (phantom) *phantom = nullptr;
    RayCastSingleHitWork work;
    work.prepare(-1, RayCastWork::kSingleHit);
    work.rayInput.set(from, to, filterInfo, versusMask, optionBits, layerMask);
    if (!runImmediate(work)) return false;
    work.getResult(position, normal, body, phantom, nullptr, nullptr, nullptr);
    return true;
}
}  // namespace

bool RayCastSingleHitWork::castImmediate(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body,
                                         phys::Phantom* * /*phantom slot, not written*/, const Hw::cVec3& from,
                                         const Hw::cVec3& to, uint32_t filterInfo, const char* /*label*/)
{
    return castSingle(position, normal, body, nullptr, from, to, filterInfo, 0, 0, 0);
}

bool RayCastSingleHitWork::castImmediateBodyOnly(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body,
                                                 const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo,
                                                 const char* /*label*/)
{
    return castSingle(position, normal, body, nullptr, from, to, filterInfo, 0, 0, 0);
}

bool RayCastSingleHitWork::castImmediateFromRequest(Hw::cVec3* position, Hw::cVec3* normal, phys::RigidBody** body,
                                                    phys::Phantom** phantom, const ImmediateRayRequest& r)
{
    return castSingle(position, normal, body, phantom, r.from, r.to, r.filterInfo, r.versusMask, r.optionBits,
                      r.layerMask);
}

// -------------------------------------------------------------- multi hit --

RayCastMultiHitWork::~RayCastMultiHitWork()
{
    releaseResult();
    collector.releaseStorage();
}

void RayCastMultiHitWork::execute()
{
    releaseResult();
    {
        WorldLockGuard lock;
        if (phys::World* world = HavokWorld::getWorld()) phys::castRay(*world, rayInput.ray, collector);
    }
    castFrom = toHw(rayInput.ray.from);
    castTo = toHw(rayInput.ray.to);
    retainResult();
    if (hasHit()) collector.sortHits();
}

void RayCastMultiHitWork::retainResult()
{
    if (!holdsReferences() || !hasHit()) return;
    retainHits(collector, kMaxRayHits);
    if (!hasHit()) resetResult();
}

void RayCastMultiHitWork::releaseResult()
{
    if (holdsReferences()) releaseHits(collector);
    resetResult();
}

void RayCastMultiHitWork::validateResult()
{
    if (!hasHit()) return;
    dropHits(collector, holdsReferences(), [](phys::WorldObject* o) { return !isHitValid(o); });
    collector.sortHits();
    if (!hasHit()) resetResult();
}

void RayCastMultiHitWork::resetResult()
{
    hit = 0;
    collector.reset();
}

void RayCastMultiHitWork::dropResultsOf(uint32_t id)
{
    dropHits(collector, holdsReferences(), [id](phys::WorldObject* o) { return isHitOwnedBy(o, id); });
    collector.sortHits();
    if (!hasHit()) resetResult();
}

void RayCastMultiHitWork::getResult(phys::RayHitCollector* out, Hw::cVec3* from, Hw::cVec3* to) const
{
    if (out) *out = collector;
    if (from) *from = castFrom;
    if (to) *to = castTo;
}

bool RayCastMultiHitWork::castImmediate(phys::RayHitCollector* out, const Hw::cVec3& from, const Hw::cVec3& to,
                                        uint32_t filterInfo, const char* /*label*/)
{
    RayCastMultiHitWork work;
    work.prepare(-1, kMultiHit);
    work.rayInput.set(from, to, filterInfo, 0, 0, 0);
    if (!runImmediate(work)) return false;
    work.getResult(out, nullptr, nullptr);
    return true;
}

// ------------------------------------------------------------ shape works --

RayCastShapeWork::~RayCastShapeWork()
{
    GlobalLockScope lock;
    for (phys::Phantom* o : {pendingObject, lastObject, spareObject})
        if (o) o->removeReference();
}

void RayCastShapeWork::consumePending()
{
    GlobalLockScope lock;
    if (lastObject) {
        // Only this work holds it: keep it for a later request.
        if (lastRecipe.kind != RayCastShapes::Recipe::kNone && lastObject->getReferenceCount() == 1) {
            if (spareObject) spareObject->removeReference();
            spareObject = lastObject;
            spareRecipe = lastRecipe;
        } else {
            lastObject->removeReference();
        }
    }
    lastObject = pendingObject;
    lastRecipe = pendingRecipe;
    pendingObject = nullptr;
    pendingRecipe = {};
}

bool RayCastShapeWork::setupQueryObject(int32_t requestInterval, uint32_t requestType, phys::Shape* shape,
                                        const RayCastShapes::Recipe& recipe, const phys::Transform& transform,
                                        uint32_t filterInfo, const char* name, uint32_t versusFilter,
                                        uint32_t attributeBits, bool linear)
{
    GlobalLockScope lock;
    if (!prepare(requestInterval, requestType)) {
        if (shape) shape->removeReference();
        return false;
    }
    const bool fromRecipe = shape == nullptr;
    phys::Phantom* object = nullptr;
    if (fromRecipe && spareObject && spareRecipe == recipe && spareObject->getReferenceCount() == 1) {
        object = spareObject;
        spareObject = nullptr;
        spareRecipe = {};
        object->setTransform(transform);
        object->setFilterInfo(filterInfo);
    } else {
        if (!shape) shape = RayCastShapes::make(recipe);
        if (!shape) return false;
        object = phys::createQueryObject(shape, transform, filterInfo, name);
        shape->removeReference();
        if (!object) return false;
        RigidBodyUtil::attachUserData(object);
    }
    if (RigidBodyUserData* record = RigidBodyUtil::getUserData(object)) {
        record->initDefaults();
        record->setField(RigidBodyUserData::kPhantom, 1);
        record->setField(RigidBodyUserData::kFlags, RigidBodyUserData::kFlagPhantom |
                                                        (linear && versusFilter ? RigidBodyUserData::kFlagVersusOn : 0));
        record->setField(RigidBodyUserData::kAttributes, linear ? attributeBits : 0);
        record->setField(RigidBodyUserData::kFilterFlags, linear ? attributeBits : 0);
        record->setField(RigidBodyUserData::kVersusFilter, linear ? versusFilter : 0);
        record->setField(RigidBodyUserData::kFlagValue, 0);
    }
    if (pendingObject) pendingObject->removeReference();
    pendingObject = object;
    pendingRecipe = fromRecipe ? recipe : RayCastShapes::Recipe{};
    return true;
}

namespace RayCastShapes {

bool validRadius(float radius) { return std::isfinite(radius) && radius > 0.0f; }
bool validSize(const Hw::cVec3& s) { return validRadius(s.x) && validRadius(s.y) && validRadius(s.z); }

namespace {
phys::Quat mul(const phys::Quat& a, const phys::Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
phys::Vec3 rotate(const phys::Quat& q, const phys::Vec3& v)
{
    phys::Quat p = mul(mul(q, {v.x, v.y, v.z, 0.0f}), {-q.x, -q.y, -q.z, q.w});
    return {p.x, p.y, p.z};
}
phys::Vec3 centreOf(const Hw::cVec3& a, const Hw::cVec3& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}
phys::Vec3 minus(const Hw::cVec3& a, const phys::Vec3& c) { return {a.x - c.x, a.y - c.y, a.z - c.z}; }
}  // namespace

// About x, then y, then z; an angle of 0 adds no factor.
phys::Quat rotationFromEuler(const Hw::cVec3& angles)
{
    phys::Quat q;
    const float a[3] = {angles.x, angles.y, angles.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (a[axis] == 0.0f) continue;
        phys::Quat r{0.0f, 0.0f, 0.0f, std::cos(a[axis] * 0.5f)};
        (&r.x)[axis] = std::sin(a[axis] * 0.5f);
        q = mul(r, q);
    }
    return q;
}

bool box(const Hw::cVec3& size, const Hw::cVec3& base, const Hw::cVec3& angles, bool standOnBase,
         phys::Transform* transform, Recipe* recipe)
{
    if (!validSize(size)) return false;
    transform->rotation = rotationFromEuler(angles);
    transform->position = toPhys(base);
    if (standOnBase) {
        phys::Vec3 up = rotate(transform->rotation, {0.0f, 0.0f, size.z * 0.5f});
        transform->position = {base.x + up.x, base.y + up.y, base.z + up.z};
    }
    *recipe = {Recipe::kBox, {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f}};
    return true;
}

// Two end points about their centre.
namespace {
bool segment(const Hw::cVec3& a, const Hw::cVec3& b, float radius, uint32_t kind, phys::Transform* transform,
             Recipe* recipe)
{
    if (!validRadius(radius)) return false;
    const phys::Vec3 c = centreOf(a, b);
    *transform = phys::Transform{c, {}};
    const phys::Vec3 la = minus(a, c), lb = minus(b, c);
    *recipe = {kind, {la.x, la.y, la.z, lb.x, lb.y, lb.z, radius}};
    return true;
}
}  // namespace

bool capsule(const Hw::cVec3& a, const Hw::cVec3& b, float radius, phys::Transform* transform, Recipe* recipe)
{
    if (!segment(a, b, radius, Recipe::kCapsule, transform, recipe)) return false;
    const float* v = recipe->values;
    const float dx = v[3] - v[0], dy = v[4] - v[1], dz = v[5] - v[2];
    const float x = dx * dx + dy * dy + dz * dz;
    float length = 0.0f;
    if (x > 0.0f) {
        float r = 1.0f / std::sqrt(x);
        r = r * 0.5f * (3.0f - x * r * r);
        length = x * r;
    }
    if (length == 0.0f) *recipe = {Recipe::kSphere, {radius}};
    return true;
}

bool cylinder(const Hw::cVec3& a, const Hw::cVec3& b, float radius, phys::Transform* transform, Recipe* recipe)
{
    return segment(a, b, radius, Recipe::kCylinder, transform, recipe);
}

bool sphere(const Hw::cVec3& centre, float radius, phys::Transform* transform, Recipe* recipe)
{
    if (!validRadius(radius)) return false;
    *transform = phys::Transform{toPhys(centre), {}};
    *recipe = {Recipe::kSphere, {radius}};
    return true;
}

phys::Shape* make(const Recipe& r)
{
    const float* v = r.values;
    switch (r.kind) {
    case Recipe::kBox: return phys::Shape::createBox({v[0], v[1], v[2]});
    case Recipe::kSphere: return phys::Shape::createSphere(v[0]);
    case Recipe::kCapsule: return phys::Shape::createCapsule({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6]);
    case Recipe::kCylinder: return phys::Shape::createCylinder({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6]);
    default: return nullptr;
    }
}

}  // namespace RayCastShapes

// --------------------------------------------------------- closest points --

RayCastClosestPointsWork::~RayCastClosestPointsWork()
{
    releaseResult();
    collector.releaseStorage();
}

void RayCastClosestPointsWork::execute()
{
    releaseResult();
    {
        WorldLockGuard lock;
        if (pendingObject)
            worldGetClosestPoints(*pendingObject, tolerance != 0.0f ? tolerance : getWorldTolerance(), collector);
    }
    retainResult();
    consumePending();
}

void RayCastClosestPointsWork::retainResult()
{
    if (!holdsReferences() || !hasHit()) return;
    retainHits(collector, kMaxPointHits);
    if (!hasHit()) resetResult();
}

void RayCastClosestPointsWork::releaseResult()
{
    if (holdsReferences()) releaseHits(collector);
    resetResult();
}

void RayCastClosestPointsWork::validateResult()
{
    if (!hasHit()) return;
    dropHits(collector, holdsReferences(), [](phys::WorldObject* o) { return !isHitValid(o); });
    if (!hasHit()) resetResult();
}

void RayCastClosestPointsWork::resetResult()
{
    hit = 0;
    collector.reset();
}

void RayCastClosestPointsWork::dropResultsOf(uint32_t id)
{
    dropHits(collector, holdsReferences(), [id](phys::WorldObject* o) { return isHitOwnedBy(o, id); });
    if (!hasHit()) resetResult();
}

bool RayCastClosestPointsWork::setClosestPoints(int32_t requestInterval, phys::Shape* shape, float queryTolerance,
                                                const phys::Transform& transform, uint32_t filterInfo,
                                                const char* /*label*/, uint32_t requestType, uint32_t /*flag*/)
{
    return shape && setClosestPointsFrom(requestInterval, shape, {}, queryTolerance, transform, filterInfo, requestType);
}

bool RayCastClosestPointsWork::setClosestPointsFrom(int32_t requestInterval, phys::Shape* shape,
                                                    const RayCastShapes::Recipe& recipe, float queryTolerance,
                                                    const phys::Transform& transform, uint32_t filterInfo,
                                                    uint32_t requestType)
{
    if (!setupQueryObject(requestInterval, requestType, shape, recipe, transform, filterInfo, "setClosestPoints", 0, 0,
                          false))
        return false;
    tolerance = queryTolerance;
    return true;
}

bool RayCastClosestPointsWork::setupBox(int32_t requestInterval, const Hw::cVec3& base, const Hw::cVec3& angles,
                                        const Hw::cVec3& size, uint32_t filterInfo, const char* label,
                                        uint32_t requestType)
{
    (void)label;
    phys::Transform t;
    RayCastShapes::Recipe r;
    return RayCastShapes::box(size, base, angles, true, &t, &r) && setClosestPointsFrom(requestInterval, nullptr, r, 0.0f, t, filterInfo, requestType);
}

bool RayCastClosestPointsWork::setupCapsule(int32_t requestInterval, const Hw::cVec3& a, const Hw::cVec3& b,
                                            float radius, uint32_t filterInfo, const char* label, uint32_t requestType)
{
    (void)label;
    phys::Transform t;
    RayCastShapes::Recipe r;
    return RayCastShapes::capsule(a, b, radius, &t, &r) && setClosestPointsFrom(requestInterval, nullptr, r, 0.0f, t, filterInfo, requestType);
}

bool RayCastClosestPointsWork::setupCylinder(int32_t requestInterval, const Hw::cVec3& a, const Hw::cVec3& b,
                                             float radius, uint32_t filterInfo, const char* label,
                                             uint32_t requestType)
{
    (void)label;
    phys::Transform t;
    RayCastShapes::Recipe r;
    return RayCastShapes::cylinder(a, b, radius, &t, &r) && setClosestPointsFrom(requestInterval, nullptr, r, 0.0f, t, filterInfo, requestType);
}

bool RayCastClosestPointsWork::setupSphere(int32_t requestInterval, const Hw::cVec3& centre, float radius,
                                           uint32_t filterInfo, const char* label, uint32_t requestType)
{
    (void)label;
    phys::Transform t;
    RayCastShapes::Recipe r;
    return RayCastShapes::sphere(centre, radius, &t, &r) && setClosestPointsFrom(requestInterval, nullptr, r, 0.0f, t, filterInfo, requestType);
}

bool RayCastClosestPointsWork::setupBody(int32_t requestInterval, phys::RigidBody* body, float queryTolerance,
                                         const char* label, uint32_t requestType)
{
    if (!body) return false;
    phys::Shape* shape;
    phys::Transform t;
    uint32_t filterInfo;
    {
        WorldLockGuard lock;
        shape = body->getShape();
        shape->addReference();
        t = body->getTransform();
        filterInfo = body->getFilterInfo();
    }
    return setClosestPoints(requestInterval, shape, queryTolerance, t, filterInfo, label, requestType);
}

namespace {
template <class Setup>
bool closestImmediate(phys::CdPointCollector* out, Setup setup)
{
    RayCastClosestPointsWork work;
    if (!setup(work) || !runImmediate(work)) return false;
    if (out) *out = work.collector;
    return true;
}
}  // namespace

bool RayCastClosestPointsWork::castImmediateBox(phys::CdPointCollector* out, const Hw::cVec3& base,
                                                const Hw::cVec3& angles, const Hw::cVec3& size, uint32_t filterInfo,
                                                const char* label)
{
    if (!RayCastShapes::validSize(size)) return false;
    return closestImmediate(out, [&](RayCastClosestPointsWork& w) { return w.setupBox(-1, base, angles, size, filterInfo, label); });
}

bool RayCastClosestPointsWork::castImmediateCapsule(phys::CdPointCollector* out, const Hw::cVec3& a,
                                                    const Hw::cVec3& b, float radius, uint32_t filterInfo,
                                                    const char* label)
{
    if (!RayCastShapes::validRadius(radius)) return false;
    return closestImmediate(out, [&](RayCastClosestPointsWork& w) { return w.setupCapsule(-1, a, b, radius, filterInfo, label); });
}

bool RayCastClosestPointsWork::castImmediateCylinder(phys::CdPointCollector* out, const Hw::cVec3& a,
                                                     const Hw::cVec3& b, float radius, uint32_t filterInfo,
                                                     const char* label)
{
    if (!RayCastShapes::validRadius(radius)) return false;
    return closestImmediate(out, [&](RayCastClosestPointsWork& w) { return w.setupCylinder(-1, a, b, radius, filterInfo, label); });
}

bool RayCastClosestPointsWork::castImmediateSphere(phys::CdPointCollector* out, const Hw::cVec3& centre, float radius,
                                                   uint32_t filterInfo, const char* label)
{
    if (!RayCastShapes::validRadius(radius)) return false;
    return closestImmediate(out, [&](RayCastClosestPointsWork& w) { return w.setupSphere(-1, centre, radius, filterInfo, label); });
}

bool RayCastClosestPointsWork::castImmediateBody(phys::CdPointCollector* out, phys::RigidBody* body, float tol,
                                                 const char* label)
{
    if (!body) return false;
    return closestImmediate(out, [&](RayCastClosestPointsWork& w) { return w.setupBody(-1, body, tol, label); });
}

// ------------------------------------------------------------ linear cast --

RayCastLinearWork::~RayCastLinearWork()
{
    releaseResult();
    collector.releaseStorage();
}

void RayCastLinearWork::execute()
{
    releaseResult();
    if (pendingObject) {
        phys::LinearCastInput input;
        const phys::Vec3 start = phys::getObjectTransform(*pendingObject).position;
        input.to = {start.x + path.x, start.y + path.y, start.z + path.z};
        input.maxExtraPenetration = kMaxExtraPenetration;
        input.startPointTolerance = kStartPointTolerance;
        WorldLockGuard lock;
        worldLinearCast(*pendingObject, input, collector, nullptr);
    }
    retainResult();
    if (hasHit()) collector.sortHits();
    lastPath = path;
    consumePending();
}

void RayCastLinearWork::retainResult()
{
    if (!holdsReferences() || !hasHit()) return;
    retainHits(collector, kMaxRayHits);
    if (!hasHit()) resetResult();
}

void RayCastLinearWork::releaseResult()
{
    if (holdsReferences()) releaseHits(collector);
    resetResult();
}

void RayCastLinearWork::validateResult()
{
    if (!hasHit()) return;
    dropHits(collector, holdsReferences(), [](phys::WorldObject* o) { return !isHitValid(o); });
    collector.sortHits();
    if (!hasHit()) resetResult();
}

void RayCastLinearWork::resetResult()
{
    hit = 0;
    collector.reset();
}

void RayCastLinearWork::dropResultsOf(uint32_t id)
{
    dropHits(collector, holdsReferences(), [id](phys::WorldObject* o) { return isHitOwnedBy(o, id); });
    collector.sortHits();
    if (!hasHit()) resetResult();
}

void RayCastLinearWork::editUserData(uint32_t field, uint32_t bits, bool on)
{
    GlobalLockScope lock;
    RigidBodyUserData* record = pendingObject ? RigidBodyUtil::getUserData(pendingObject) : nullptr;
    if (!record) return;
    if (on)
        record->orField(field, bits);
    else
        record->clearFieldBits(field, bits);
}

void RayCastLinearWork::setFlagValueBits(uint32_t bits) { editUserData(RigidBodyUserData::kFlagValue, bits, true); }
void RayCastLinearWork::clearFlagValueBits(uint32_t bits) { editUserData(RigidBodyUserData::kFlagValue, bits, false); }
void RayCastLinearWork::setVersusFilterBits(uint32_t bits) { editUserData(RigidBodyUserData::kVersusFilter, bits, true); }
void RayCastLinearWork::clearVersusFilterBits(uint32_t bits)
{
    editUserData(RigidBodyUserData::kVersusFilter, bits, false);
}
void RayCastLinearWork::setFlagBits(uint32_t bits) { editUserData(RigidBodyUserData::kFlags, bits, true); }
void RayCastLinearWork::clearFlagBits(uint32_t bits) { editUserData(RigidBodyUserData::kFlags, bits, false); }

void RayCastLinearWork::getResult(phys::CdPointCollector* out, Hw::cVec3* position) const
{
    if (out) *out = collector;
    if (!position || !hit || !lastObject) return;
    const phys::Vec3 start = phys::getObjectTransform(*lastObject).position;
    const float d = readFraction(collector.getHit(0).distance);
    *position = {start.x + lastPath.x * d, start.y + lastPath.y * d, start.z + lastPath.z * d};
}

bool RayCastLinearWork::setLinearCast(int32_t requestInterval, phys::Shape* shape, const phys::Transform& transform,
                                      const Hw::cVec3& castPath, uint32_t filterInfo, uint32_t versusFilter,
                                      uint32_t attributeBits, uint32_t /*spare*/, const char* /*label*/,
                                      uint32_t requestType)
{
    return shape && setLinearCastFrom(requestInterval, shape, {}, transform, castPath, filterInfo, versusFilter,
                                      attributeBits, requestType);
}

bool RayCastLinearWork::setLinearCastFrom(int32_t requestInterval, phys::Shape* shape,
                                          const RayCastShapes::Recipe& recipe, const phys::Transform& transform,
                                          const Hw::cVec3& castPath, uint32_t filterInfo, uint32_t versusFilter,
                                          uint32_t attributeBits, uint32_t requestType)
{
    if (!setupQueryObject(requestInterval, requestType, shape, recipe, transform, filterInfo, "setLinearCast",
                          versusFilter, attributeBits, true))
        return false;
    path = castPath;
    return true;
}

bool RayCastLinearWork::setup(int32_t requestInterval, const Hw::cVec3& centre, float radius, const Hw::cVec3& castPath,
                              uint32_t filterInfo, uint32_t versusFilter, uint32_t attributeBits, const char* label,
                              uint32_t requestType)
{
    (void)label;
    phys::Transform t;
    RayCastShapes::Recipe r;
    return RayCastShapes::sphere(centre, radius, &t, &r) &&
           setLinearCastFrom(requestInterval, nullptr, r, t, castPath, filterInfo, versusFilter, attributeBits,
                             requestType);
}

bool RayCastLinearWork::setupBox(int32_t requestInterval, const Hw::cVec3& centre, const Hw::cVec3& angles,
                                 const Hw::cVec3& size, const Hw::cVec3& castPath, uint32_t filterInfo,
                                 const char* label, uint32_t requestType)
{
    (void)label;
    phys::Transform t;
    RayCastShapes::Recipe r;
    return RayCastShapes::box(size, centre, angles, false, &t, &r) &&
           setLinearCastFrom(requestInterval, nullptr, r, t, castPath, filterInfo, 0, 0, requestType);
}

bool RayCastLinearWork::castImmediate(phys::CdPointCollector* out, Hw::cVec3* position, const Hw::cVec3& centre,
                                      float radius, const Hw::cVec3& castPath, uint32_t filterInfo, const char* label)
{
    if (!RayCastShapes::validRadius(radius)) return false;
    RayCastLinearWork work;
    if (!work.setup(-1, centre, radius, castPath, filterInfo, 0, 0, label) || !runImmediate(work)) return false;
    if (out) work.getResult(out, position);
    return true;
}

// ------------------------------------------------------------ penetration --

RayCastPenetrationWork::~RayCastPenetrationWork()
{
    if (holdsReferences() && hasHit()) releaseHitReference(collector.pair.objectB);
    resetResult();
}

void RayCastPenetrationWork::execute()
{
    releaseResult();
    {
        WorldLockGuard lock;
        if (pendingObject) worldGetPenetrations(*pendingObject, collector);
    }
    consumePending();
    retainResult();
}

void RayCastPenetrationWork::retainResult()
{
    if (!holdsReferences() || !hasHit()) return;
    if (isHitValid(collector.pair.objectB))
        addHitReference(collector.pair.objectB);
    else
        resetResult();
}

void RayCastPenetrationWork::releaseResult()
{
    if (holdsReferences() && hasHit()) releaseHitReference(collector.pair.objectB);
    resetResult();
}

void RayCastPenetrationWork::validateResult()
{
    if (hasHit() && !isHitValid(collector.pair.objectB)) releaseResult();
}

void RayCastPenetrationWork::resetResult()
{
    hit = 0;
    collector.reset();
}

void RayCastPenetrationWork::dropResultsOf(uint32_t id)
{
    if (hasHit() && isHitOwnedBy(collector.pair.objectB, id)) releaseResult();
}

bool RayCastPenetrationWork::setPenetration(int32_t requestInterval, phys::Shape* shape, float /*unusedTolerance*/,
                                            const phys::Transform& transform, uint32_t filterInfo,
                                            const char* /*label*/, uint32_t requestType, uint32_t /*flag*/)
{
    return shape && setupQueryObject(requestInterval, requestType, shape, {}, transform, filterInfo, "setPenetration",
                                     0, 0, false);
}

bool RayCastPenetrationWork::setupBox(int32_t requestInterval, const Hw::cVec3& base, const Hw::cVec3& angles,
                                      const Hw::cVec3& size, uint32_t filterInfo, const char* label,
                                      uint32_t requestType)
{
    (void)label;
    phys::Transform t;
    RayCastShapes::Recipe r;
    return RayCastShapes::box(size, base, angles, true, &t, &r) &&
           setupQueryObject(requestInterval, requestType, nullptr, r, t, filterInfo, "setPenetration", 0, 0, false);
}

bool RayCastPenetrationWork::castImmediate(phys::BodyPairCollector* out, const Hw::cVec3& base,
                                           const Hw::cVec3& angles, const Hw::cVec3& size, uint32_t filterInfo,
                                           const char* label)
{
    if (!RayCastShapes::validSize(size)) return false;
    RayCastPenetrationWork work;
    if (!work.setupBox(-1, base, angles, size, filterInfo, label) || !runImmediate(work)) return false;
    if (out) *out = work.collector;
    return true;
}
