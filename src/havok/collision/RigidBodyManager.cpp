#include "havok/collision/RigidBodyManager.h"

#include <cmath>
#include <new>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/DebrisHull.h"
#include "havok/collision/RigidBodyCustom.h"
#include "havok/collision/RigidBodyListener.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkRemoveManager.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"
#include "system/mem/ResourceHeaps.h"

namespace {
using UD = RigidBodyUserData;

RigidBodyManager* g_instance = nullptr;

phys::Vec3 vec(const Hw::cVec3& v) { return {v.x, v.y, v.z}; }

// Manager lock inside the physics lock, for one operation.
class ManagerScope {
public:
    explicit ManagerScope(Hw::cCriticalSection& lock) : lock_(lock) { lock_.lock(); }
    ~ManagerScope() { lock_.unlock(); }

private:
    GlobalLockScope world_;
    Hw::cCriticalSection& lock_;
};
}  // namespace

// ------------------------------------------------------------ singleton --

bool RigidBodyManager::create()
{
    if (g_instance) return true;
    void* place = g_HavokHeap.alloc(sizeof(RigidBodyManagerImplement), alignof(RigidBodyManagerImplement), 0, 0);
    if (!place) return false;
    auto* manager = new (place) RigidBodyManagerImplement;
    if (!manager->isReady()) {
        manager->~RigidBodyManagerImplement();
        g_HavokHeap.dealloc(place, 0);
        return false;
    }
    g_instance = manager;
    return true;
}

RigidBodyManager* RigidBodyManager::getInstance() { return g_instance; }

void RigidBodyManager::destroy()
{
    if (!g_instance) return;
    RigidBodyManager* manager = g_instance;
    g_instance = nullptr;
    manager->~RigidBodyManager();
    g_HavokHeap.dealloc(manager, 0);
}

// ------------------------------------------------------------- manager --

RigidBodyManagerImplement::RigidBodyManagerImplement()
{
    factory_.create(sizeof(Work), kWorkCount, alignof(Work), &g_HavokHeap, "RigidBodyManagerImplement::WorkFactory");
    if (works_.allocate(kWorkCount, &g_HavokHeap))
        while (works_.pushBack(nullptr)) {
        }
    lock_.initialize();
}

bool RigidBodyManagerImplement::appendWork(Work* work)
{
    const uint32_t capacity = works_.size();
    if (count_ >= capacity) return false;
    if (head_ + count_ == capacity) {
        for (uint32_t i = 0; i < count_; ++i) works_[i] = works_[head_ + i];
        head_ = 0;
    }
    works_[head_ + count_++] = work;
    return true;
}

void RigidBodyManagerImplement::eraseWork(uint32_t i)
{
    if (i >= count_) return;
    if (i < count_ / 2) {
        for (uint32_t k = i; k > 0; --k) workAt(k) = workAt(k - 1);
        workAt(0) = nullptr;
        ++head_;
    } else {
        for (uint32_t k = i; k + 1 < count_; ++k) workAt(k) = workAt(k + 1);
        workAt(count_ - 1) = nullptr;
    }
    if (--count_ == 0) head_ = 0;
}

RigidBodyManagerImplement::~RigidBodyManagerImplement()
{
    {
        GlobalLockScope world;
        for (uint32_t i = 0; i < count_; ++i) queueRemoval(workAt(i)->body);
    }
    head_ = count_ = 0;
    works_.clear();
    for (void* block = factory_.getNextBlock(nullptr); block;) {
        void* next = factory_.getNextBlock(block);
        factory_.dealloc(block, 0);
        block = next;
    }
    factory_.destroy();
    lock_.terminate();
}

bool RigidBodyManagerImplement::queueRemoval(phys::RigidBody* body)
{
    HkRemoveEntity job(body->getWorld(), body);
    if (HkRemoveManager* removals = HkRemoveManager::getInstance()) return removals->addEntity(job);
    // Without a removal queue the job runs at once.
    job.execute();
    return true;
}

bool RigidBodyManagerImplement::createBody(Work* work, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                           const Hw::cVec3& rotation, bool addToWorld)
{
    Hw::cQuat q;
    QuaternionFromEuler(&q, rotation);
    return createBodyAt(work, info, position, q, addToWorld);
}

bool RigidBodyManagerImplement::createBodyFromMatrix(Work* work, phys::RigidBodyInfo& info, const Hw::cMatrix& matrix,
                                                     bool addToWorld)
{
    const auto& m = matrix.m;
    const float sx = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
    const float sy = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]);
    const float sz = std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1] + m[2][2] * m[2][2]);
    // Each element is divided by its own row's length, so a scale on one
    // axis leaves the angles alone.
    const float sinY = -m[0][2] / sx;
    const float ay = std::asin(sinY < -1.0f ? -1.0f : (sinY > 1.0f ? 1.0f : sinY));
    const float ax = std::atan2(m[1][2] / sy, m[2][2] / sz);
    const float az = std::atan2(m[0][1] / sx, m[0][0] / sx);
    // R = RotX . RotY . RotZ in row-vector order; zero angles skipped.
    Hw::cMatrix r, f;
    MatrixIdentity(&r);
    if (ax != 0.0f) {
        MatrixRotationX(&f, ax);
        MatrixMultiply(&r, r, f);
    }
    if (ay != 0.0f) {
        MatrixRotationY(&f, ay);
        MatrixMultiply(&r, r, f);
    }
    if (az != 0.0f) {
        MatrixRotationZ(&f, az);
        MatrixMultiply(&r, r, f);
    }
    Hw::cQuat q;
    QuaternionRotationMatrix(&q, r);
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0.0f && std::isfinite(n)) q = Hw::cQuat{{q.x / n, q.y / n, q.z / n}, q.w / n};
    else q = Hw::cQuat{{0.0f, 0.0f, 0.0f}, 1.0f};
    const Hw::cVec4 position{{m[3][0], m[3][1], m[3][2]}, 1.0f};
    if (!createBodyAt(work, info, position, q, addToWorld)) return false;
    if (ImpactHistory* history = RigidBodyUtil::createImpactHistory()) {
        GlobalLockScope world;
        if (UD* r = RigidBodyUtil::getUserData(work->body)) r->setPointer(UD::kImpactHistory, history);
        else delete history;
    }
    return true;
}

bool RigidBodyManagerImplement::createBodyAt(Work* work, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                             const Hw::cQuat& q, bool addToWorld)
{
    ManagerScope scope(lock_);
    if (info.mass == 0.0f) info.motionType = phys::MotionType::kFixed;
    info.position = {position.x, position.y, position.z};
    info.rotation = {q.x, q.y, q.z, q.w};
    phys::RigidBody* body = RigidBodyCustom::create(info);
    work->body = body;
    if (!body) return false;
    body->setFilterInfo(info.filterInfo);
    if (!RigidBodyUtil::attachUserData(body)) {
        body->removeReference();
        return false;
    }
    UD* r = RigidBodyUtil::getUserData(body);
    r->initDefaults();
    r->setField(UD::kBuiltBody, 1);
    r->setFloat(UD::kMass, info.mass);
    r->orField(UD::kFlagValue, 0x200000u);
    r->orField(UD::kFlagValue, 0x8u);
    r->setInt(UD::kMotionType, static_cast<int32_t>(info.motionType));
    r->setField(UD::kLayer, info.filterInfo & 0x1Fu);
    auto* listener = new (std::nothrow) RigidBodyCollisionListener(body);
    if (!listener) {
        body->removeReference();
        return false;
    }
    if (addToWorld) {
        if (phys::World* world = HavokWorld::getWorld()) {
            world->addEntity(body);
            body->activate();
            body->removeReference();
        }
    }
    return true;
}

RigidBody* RigidBodyManagerImplement::build(RigidBody& out, phys::RigidBodyInfo& info, phys::Shape* shape,
                                            ShapeRef ref, phys::MotionType motion, bool computeInertia,
                                            const Hw::cVec4& position, const Hw::cVec3& rotation, bool addToWorld)
{
    out.set(nullptr);
    ManagerScope scope(lock_);
    auto* work = static_cast<Work*>(factory_.allocateBlock());
    if (!work || !shape) {
        if (work) factory_.dealloc(work, 0);
        if (shape && ref == ShapeRef::kOwn) shape->removeReference();
        return &out;
    }
    work->body = nullptr;
    work->word = 0;
    info.shape = shape;
    if (computeInertia && info.mass > 0.0f) {
        phys::MassProperties mp;
        if (phys::computeShapeVolumeMassProperties(shape, info.mass, &mp))
            info.inertia = {mp.inertia[0][0], mp.inertia[1][1], mp.inertia[2][2]};
        info.motionType = motion;
    }
    const bool made = createBody(work, info, position, rotation, addToWorld);
    if (made || ref == ShapeRef::kOwn) shape->removeReference();
    if (!made || !appendWork(work)) {
        factory_.dealloc(work, 0);
        return &out;
    }
    out.set(work->body);
    return &out;
}

RigidBody* RigidBodyManagerImplement::createBox(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                                const Hw::cVec3& rotation, const Hw::cVec4& size, bool addToWorld)
{
    GlobalLockScope world;
    phys::Shape* shape = phys::Shape::createBox({size.x * 0.5f, size.y * 0.5f, size.z * 0.5f});
    return build(out, info, shape, ShapeRef::kOwn, phys::MotionType::kBoxInertia, true, position, rotation,
                 addToWorld);
}

RigidBody* RigidBodyManagerImplement::createSphere(RigidBody& out, phys::RigidBodyInfo& info,
                                                   const Hw::cVec4& position, const Hw::cVec3& rotation, float radius,
                                                   bool addToWorld)
{
    GlobalLockScope world;
    return build(out, info, phys::Shape::createSphere(radius), ShapeRef::kOwn, phys::MotionType::kSphereInertia, true,
                 position, rotation, addToWorld);
}

RigidBody* RigidBodyManagerImplement::createCapsule(RigidBody& out, phys::RigidBodyInfo& info,
                                                    const Hw::cVec4& position, const Hw::cVec3& rotation,
                                                    const Hw::cVec4& pointA, const Hw::cVec4& pointB, float radius,
                                                    bool addToWorld)
{
    return createSegment(out, info, &phys::Shape::createCapsule, position, rotation, pointA, pointB, radius,
                         addToWorld);
}

RigidBody* RigidBodyManagerImplement::createCylinder(RigidBody& out, phys::RigidBodyInfo& info,
                                                     const Hw::cVec4& position, const Hw::cVec3& rotation,
                                                     const Hw::cVec4& pointA, const Hw::cVec4& pointB, float radius,
                                                     bool addToWorld)
{
    return createSegment(out, info, &phys::Shape::createCylinder, position, rotation, pointA, pointB, radius,
                         addToWorld);
}

RigidBody* RigidBodyManagerImplement::createSegment(RigidBody& out, phys::RigidBodyInfo& info, SegmentShape make,
                                                    const Hw::cVec4& position, const Hw::cVec3& rotation,
                                                    const Hw::cVec4& pointA, const Hw::cVec4& pointB, float radius,
                                                    bool addToWorld)
{
    GlobalLockScope world;
    return build(out, info, make(vec(pointA), vec(pointB), radius), ShapeRef::kOwn, phys::MotionType::kDynamic, true,
                 position, rotation, addToWorld);
}

RigidBody* RigidBodyManagerImplement::createHullFromCorners(RigidBody& out, phys::RigidBodyInfo& info,
                                                            const Hw::cVec4* corners, const Hw::cVec4& position,
                                                            const Hw::cVec3& rotation, bool addToWorld)
{
    GlobalLockScope world;
    phys::Shape* shape = nullptr;
    if (corners) {
        phys::Vec3 points[8];
        for (int i = 0; i < 8; ++i)
            points[i] = {corners[i].x - position.x, corners[i].y - position.y, corners[i].z - position.z};
        shape = phys::Shape::createConvexHull(points, 8);
    }
    if (shape && info.mass > 0.0f) {
        // The hull's own mass properties; the body's origin stays its
        // centre of mass, so the hull's centroid is not applied.
        phys::MassProperties mp;
        if (phys::computeShapeVolumeMassProperties(shape, info.mass, &mp)) info.mass = mp.mass;
    }
    return build(out, info, shape, ShapeRef::kOwn, phys::MotionType::kBoxInertia, true, position, rotation,
                 addToWorld);
}

RigidBody* RigidBodyManagerImplement::createPlate(RigidBody& out, phys::RigidBodyInfo& info,
                                                  const Hw::cVec4& position, const Hw::cVec3& rotation,
                                                  const Hw::cVec4& size, bool addToWorld)
{
    GlobalLockScope world;
    const float hx = size.x * 0.5f, hz = size.z * 0.5f;
    // Shrunk by the convex radius, so the rounded plate keeps its size.
    const float r = phys::Shape::kConvexRadius;
    const float sx = hx > r ? hx - r : 0.0f, sz = hz > r ? hz - r : 0.0f;
    const phys::Vec3 corners[4] = {{-sx, 0.0f, -sz}, {sx, 0.0f, -sz}, {-sx, 0.0f, sz}, {sx, 0.0f, sz}};
    phys::Shape* shape = (hx > 0.0f && hz > 0.0f) ? phys::Shape::createConvexVertices(corners, 4) : nullptr;
    if (shape && info.mass > 0.0f) {
        // Box inertia of half extents (hx, 0, hz).
        const float m = info.mass / 3.0f;
        info.inertia = {m * hz * hz, m * (hx * hx + hz * hz), m * hx * hx};
        info.motionType = phys::MotionType::kBoxInertia;
    }
    return build(out, info, shape, ShapeRef::kOwn, phys::MotionType::kBoxInertia, false, position, rotation,
                 addToWorld);
}

RigidBody* RigidBodyManagerImplement::createHullFromVertices(RigidBody& out, phys::RigidBodyInfo& info,
                                                             const Hw::cMatrix& matrix, const Hw::cVec4* vertices,
                                                             const uint16_t* indices, uint32_t triangleCount,
                                                             uint32_t vertexCount, bool addToWorld)
{
    (void)indices, (void)triangleCount;
    out.set(nullptr);
    const int32_t count = static_cast<int16_t>(vertexCount & 0xFFFFu);
    if (count < 1 || !vertices) return &out;
    ManagerScope scope(lock_);
    if (!DebrisHull::hasHeapRoom()) return &out;
    auto* work = static_cast<Work*>(factory_.allocateBlock());
    if (!work) return &out;
    work->body = nullptr;
    work->word = 0;
    const auto& m = matrix.m;
    const float s[3] = {std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]),
                        std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]),
                        std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1] + m[2][2] * m[2][2])};
    // The centre is the mean of the scaled candidates, so it lies among them.
    std::vector<Hw::cVec4> candidates(static_cast<std::size_t>(count));
    Hw::cVec3 centre{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < count; ++i) {
        const Hw::cVec4& v = vertices[i];
        candidates[i] = Hw::cVec4{{v.x * s[0], v.y * s[1], v.z * s[2]}, v.w};
        centre.x += candidates[i].x;
        centre.y += candidates[i].y;
        centre.z += candidates[i].z;
    }
    centre = {centre.x / count, centre.y / count, centre.z / count};
    std::vector<Hw::cVec4> points(8);
    DebrisHull::findSupport(candidates.data(), static_cast<uint32_t>(count), centre, candidates[0], points.data());
    DebrisHull::removeDuplicates(points);
    phys::Shape* shape = DebrisHull::buildShape(points);
    if (!shape) {
        factory_.dealloc(work, 0);
        return &out;
    }
    bool replaced = false;
    if (info.mass > 0.0f) replaced = DebrisHull::applySettings(info, shape, info.mass).inertiaReplaced;
    else info.motionType = phys::MotionType::kKeyframed;
    info.shape = shape;
    const bool made = createBodyFromMatrix(work, info, matrix, addToWorld);
    shape->removeReference();
    if (!made) {
        factory_.dealloc(work, 0);
        return &out;
    }
    if (!appendWork(work)) {
        queueRemoval(work->body);
        factory_.dealloc(work, 0);
        return &out;
    }
    if (replaced) {
        WorldLockGuard lock;
        if (UD* r = RigidBodyUtil::getUserData(work->body)) r->orField(UD::kFlags, DebrisHull::kFlagIdentityInertia);
    }
    out.set(work->body);
    return &out;
}

RigidBody* RigidBodyManagerImplement::createFromShapeList(RigidBody& out, phys::RigidBodyInfo& info,
                                                          phys::Shape* const* shapes, uint32_t count,
                                                          const Hw::cVec4& position, const Hw::cVec3& rotation,
                                                          bool addToWorld)
{
    GlobalLockScope world;
    return build(out, info, phys::Shape::createList(shapes, count), ShapeRef::kOwn, info.motionType, false, position,
                 rotation, addToWorld);
}

RigidBody* RigidBodyManagerImplement::createFromShape(RigidBody& out, phys::RigidBodyInfo& info, phys::Shape* shape,
                                                      const Hw::cVec4& position, const Hw::cVec3& rotation,
                                                      bool addToWorld)
{
    GlobalLockScope world;
    return build(out, info, shape, ShapeRef::kCallers, info.motionType, false, position, rotation, addToWorld);
}

void RigidBodyManagerImplement::release(RigidBody& holder)
{
    ManagerScope scope(lock_);
    phys::RigidBody* body = holder.get();
    if (!body) return;
    for (uint32_t i = 0; i < count_; ++i) {
        Work* work = workAt(i);
        if (work->body != body) continue;
        // A job neither queue nor run keeps the body recorded, so that a
        // later release or the shut-down still removes it.
        if (!queueRemoval(body)) return;
        eraseWork(i);
        factory_.dealloc(work, 0);
        return;
    }
}

void RigidBodyManagerImplement::releaseAndClear(RigidBody& holder)
{
    release(holder);
    holder.set(nullptr);
}

RigidBodyListener* RigidBodyManagerImplement::getListener(phys::RigidBody* body)
{
    ManagerScope scope(lock_);
    UD* r = RigidBodyUtil::getUserData(body);
    if (!r) return nullptr;
    if (auto* listener = static_cast<RigidBodyListener*>(r->getPointer(UD::kBodyListener))) return listener;
    auto* listener = new (std::nothrow) RigidBodyListener(body);
    if (listener) r->setPointer(UD::kBodyListener, listener);
    return listener;
}

void RigidBodyManagerImplement::releaseAll()
{
    ManagerScope scope(lock_);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count_; ++i)
        if (!queueRemoval(workAt(i)->body)) workAt(kept++) = workAt(i);
    for (uint32_t i = kept; i < count_; ++i) workAt(i) = nullptr;
    count_ = kept;
    if (count_ == 0) head_ = 0;
}
