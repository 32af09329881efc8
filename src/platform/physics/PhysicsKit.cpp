#include "platform/physics/PhysicsKit.h"

#include "platform/physics/KitInternal.h"
#include "platform/physics/PhysicsConstraints.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btConvexHullComputer.h>

namespace phys {

// ------------------------------------------------------------ allocation --

namespace {

// Every native block carries its size and the backend that gave it in a
// header, so that the byte count stays exact and a block goes back where it
// came from.
struct BlockHeader {
    std::size_t size;
    AllocatorBackend backend;
};
constexpr std::size_t kHeader = (sizeof(BlockHeader) + 15) & ~std::size_t(15);
std::atomic<std::size_t> gBytesInUse{0};
std::mutex gBackendLock;
AllocatorBackend gBackend;

void* kitAllocate(std::size_t size)
{
    AllocatorBackend backend;
    {
        std::lock_guard<std::mutex> guard(gBackendLock);
        backend = gBackend;
    }
    void* raw = backend.allocate ? backend.allocate(size + kHeader, backend.context) : std::malloc(size + kHeader);
    if (!raw) return nullptr;
    auto* block = static_cast<unsigned char*>(raw);
    const BlockHeader header{size, backend};
    std::memcpy(block, &header, sizeof header);
    gBytesInUse.fetch_add(size, std::memory_order_relaxed);
    return block + kHeader;
}

void kitFree(void* p)
{
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    BlockHeader header;
    std::memcpy(&header, block, sizeof header);
    gBytesInUse.fetch_sub(header.size, std::memory_order_relaxed);
    if (header.backend.free)
        header.backend.free(block, header.size + kHeader, header.backend.context);
    else
        std::free(block);
}

// Installed before the kit's first native allocation.
void ensureKit()
{
    static std::once_flag once;
    std::call_once(once, [] { btAlignedAllocSetCustom(kitAllocate, kitFree); });
}

}  // namespace

void setAllocatorBackend(const AllocatorBackend& backend)
{
    ensureKit();
    std::lock_guard<std::mutex> guard(gBackendLock);
    gBackend = (backend.allocate && backend.free) ? backend : AllocatorBackend{};
}

std::size_t bytesInUse() { return gBytesInUse.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- shapes --

struct ShapeFactory {
    static Shape* make(ShapeKind kind, Shape::Native&& native) { return new Shape(kind, std::move(native)); }
};

static_assert(sizeof(Shape::Native) <= Shape::kNativeBytes && alignof(Shape::Native) <= 16, "a shape keeps its native side in place");

Shape::Shape(ShapeKind kind, Native&& native) : kind_(kind), native_(new (nativeStorage_) Native(std::move(native))) {}

namespace {

Shape* makeShape(ShapeKind kind, btCollisionShape* native, std::vector<Shape*> children = {})
{
    Shape::Native n;
    n.shape.reset(native);
    n.children = std::move(children);
    for (Shape* c : n.children) c->addReference();
    Shape* shape = ShapeFactory::make(kind, std::move(n));
    native->setUserPointer(shape);
    return shape;
}

// A shape along the y axis, placed between two points.
btCollisionShape* placeBetween(btCollisionShape* alongY, const Vec3& a, const Vec3& b)
{
    btVector3 pa = toBt(a), pb = toBt(b);
    btVector3 axis = pb - pa;
    btQuaternion rotation = btQuaternion::getIdentity();
    if (axis.length2() > SIMD_EPSILON) rotation = shortestArcQuat(btVector3(0, 1, 0), axis.normalized());
    auto* compound = new btCompoundShape(false, 1);
    compound->addChildShape(btTransform(rotation, (pa + pb) * 0.5f), alongY);
    return compound;
}

void setSegment(Shape* shape, const Vec3& a, const Vec3& b, float radius)
{
    shape->native()->a = a;
    shape->native()->b = b;
    shape->native()->radius = radius;
}

}  // namespace

Shape::~Shape()
{
    if (native_->shape && (kind_ == ShapeKind::kCapsule || kind_ == ShapeKind::kCylinder)) {
        // The placed shape owns its one child.
        auto* compound = static_cast<btCompoundShape*>(native_->shape.get());
        btCollisionShape* child = compound->getChildShape(0);
        native_->shape.reset();
        delete child;
    }
    native_->shape.reset();
    native_->meshArray.reset();
    for (Shape* c : native_->children) c->removeReference();
    native_->~Native();
}

Shape* Shape::createSphere(float radius)
{
    ensureKit();
    if (!(radius > 0.0f) || !finite(radius)) return nullptr;
    Shape* shape = makeShape(ShapeKind::kSphere, new btSphereShape(radius));
    shape->native()->radius = radius;
    return shape;
}

Shape* Shape::createCapsule(const Vec3& a, const Vec3& b, float radius)
{
    ensureKit();
    if (!(radius > 0.0f) || !finite(radius) || !finite(a) || !finite(b)) return nullptr;
    float height = (toBt(b) - toBt(a)).length();
    Shape* shape = makeShape(ShapeKind::kCapsule, placeBetween(new btCapsuleShape(radius, height), a, b));
    setSegment(shape, a, b, radius);
    return shape;
}

Shape* Shape::createCylinder(const Vec3& a, const Vec3& b, float radius)
{
    ensureKit();
    if (!(radius > 0.0f) || !finite(radius) || !finite(a) || !finite(b)) return nullptr;
    float half = (toBt(b) - toBt(a)).length() * 0.5f;
    if (!(half > 0.0f)) return nullptr;
    Shape* shape = makeShape(ShapeKind::kCylinder, placeBetween(new btCylinderShape(btVector3(radius, half, radius)), a, b));
    setSegment(shape, a, b, radius);
    return shape;
}

float Shape::getRadius() const { return native_->radius; }
Vec3 Shape::getPointA() const { return native_->a; }
Vec3 Shape::getPointB() const { return native_->b; }

bool Shape::resize(const Vec3& a, const Vec3& b, float radius)
{
    if (!(radius > 0.0f) || !finite(radius) || !finite(a) || !finite(b)) return false;
    if (kind_ == ShapeKind::kSphere) {
        static_cast<btSphereShape*>(native_->shape.get())->setUnscaledRadius(radius);
        native_->radius = radius;
        return true;
    }
    if (kind_ != ShapeKind::kCapsule && kind_ != ShapeKind::kCylinder) return false;
    const float height = (toBt(b) - toBt(a)).length();
    if (kind_ == ShapeKind::kCylinder && !(height > 0.0f)) return false;
    btCollisionShape* child = kind_ == ShapeKind::kCapsule
                                  ? static_cast<btCollisionShape*>(new btCapsuleShape(radius, height))
                                  : new btCylinderShape(btVector3(radius, height * 0.5f, radius));
    // The compound keeps its identity, so the objects using it stay valid.
    auto* compound = static_cast<btCompoundShape*>(native_->shape.get());
    btCollisionShape* old = compound->getChildShape(0);
    btCompoundShape* placedNew = static_cast<btCompoundShape*>(placeBetween(child, a, b));
    const btTransform placement = placedNew->getChildTransform(0);
    placedNew->removeChildShapeByIndex(0);
    delete placedNew;
    compound->removeChildShapeByIndex(0);
    compound->addChildShape(placement, child);
    delete old;
    setSegment(this, a, b, radius);
    return true;
}

Shape* Shape::createBox(const Vec3& halfExtents)
{
    ensureKit();
    if (!finite(halfExtents) || !(halfExtents.x > 0.0f) || !(halfExtents.y > 0.0f) || !(halfExtents.z > 0.0f))
        return nullptr;
    // The native box keeps its margin inside the extents it is given.
    auto* box = new btBoxShape(toBt(halfExtents) + btVector3(kConvexRadius, kConvexRadius, kConvexRadius));
    box->setMargin(kConvexRadius);
    Shape* shape = makeShape(ShapeKind::kBox, box);
    shape->native()->halfExtents = halfExtents;
    return shape;
}

Shape* Shape::createConvexVertices(const Vec3* points, uint32_t count, float convexRadius)
{
    ensureKit();
    if (!points || count == 0 || !finite(convexRadius) || convexRadius < 0.0f) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (!finite(points[i])) return nullptr;
    auto* hull = new btConvexHullShape;
    for (uint32_t i = 0; i < count; ++i) hull->addPoint(toBt(points[i]), false);
    hull->recalcLocalAabb();
    hull->setMargin(convexRadius);
    return makeShape(ShapeKind::kConvexVertices, hull);
}

Shape* Shape::createConvexHull(const Vec3* points, uint32_t count)
{
    ensureKit();
    if (!points || count == 0) return nullptr;
    std::vector<float> coords;
    coords.reserve(count * 3u);
    for (uint32_t i = 0; i < count; ++i) {
        if (!finite(points[i])) return nullptr;
        coords.insert(coords.end(), {points[i].x, points[i].y, points[i].z});
    }
    btConvexHullComputer computer;
    if (computer.compute(coords.data(), 3 * sizeof(float), static_cast<int>(count), 0.0f, 0.0f) < 0.0f ||
        computer.vertices.size() < 3)
        return nullptr;
    std::vector<Vec3> hull;
    for (int i = 0; i < computer.vertices.size(); ++i) hull.push_back(fromBt(computer.vertices[i]));
    return createConvexVertices(hull.data(), static_cast<uint32_t>(hull.size()));
}

Shape* Shape::createTransform(Shape* child, const Transform& transform)
{
    ensureKit();
    if (!child || !finite(transform.position)) return nullptr;
    auto* compound = new btCompoundShape(false, 1);
    compound->addChildShape(toBt(transform), child->native()->shape.get());
    return makeShape(ShapeKind::kTransform, compound, {child});
}

Shape* Shape::createList(Shape* const* children, uint32_t count) { return createList(children, count, nullptr); }

Shape* Shape::createList(Shape* const* children, uint32_t count, const bool* enabled)
{
    ensureKit();
    if (!children || count == 0) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (!children[i]) return nullptr;
    auto* compound = new btCompoundShape(count > 8, static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
        if (!enabled || enabled[i]) compound->addChildShape(btTransform::getIdentity(), children[i]->native()->shape.get());
    Shape* shape = makeShape(ShapeKind::kList, compound, std::vector<Shape*>(children, children + count));
    if (enabled) shape->native()->enabled.assign(enabled, enabled + count);
    return shape;
}

Vec3 Shape::getHalfExtents() const { return kind_ == ShapeKind::kBox ? native_->halfExtents : Vec3{}; }

std::vector<Vec3> Shape::getVertices() const
{
    std::vector<Vec3> points;
    if (kind_ != ShapeKind::kConvexVertices) return points;
    const auto* hull = static_cast<const btConvexHullShape*>(native_->shape.get());
    points.reserve(static_cast<std::size_t>(hull->getNumPoints()));
    for (int i = 0; i < hull->getNumPoints(); ++i) points.push_back(fromBt(hull->getUnscaledPoints()[i]));
    return points;
}

uint32_t Shape::getChildCount() const
{
    return kind_ == ShapeKind::kTransform || kind_ == ShapeKind::kList ? static_cast<uint32_t>(native_->children.size()) : 0;
}

Shape* Shape::getChild(uint32_t i) const { return i < getChildCount() ? native_->children[i] : nullptr; }

bool Shape::isChildEnabled(uint32_t i) const { return i >= native_->enabled.size() || native_->enabled[i]; }

Transform Shape::getChildTransform() const
{
    if (kind_ != ShapeKind::kTransform) return {};
    return fromBt(static_cast<const btCompoundShape*>(native_->shape.get())->getChildTransform(0));
}

uint32_t Shape::getMeshPartCount() const { return kind_ == ShapeKind::kMesh ? static_cast<uint32_t>(native_->parts.size()) : 0; }

bool Shape::getMeshPart(uint32_t part, MeshPartData* out) const
{
    if (!out || part >= getMeshPartCount()) return false;
    const Native::Part& src = native_->parts[part];
    out->vertices.clear();
    for (std::size_t v = 0; v + 2 < src.vertices.size(); v += 3)
        out->vertices.push_back({src.vertices[v], src.vertices[v + 1], src.vertices[v + 2]});
    out->indices.assign(src.indices.begin(), src.indices.end());
    out->materials = src.materials;
    return true;
}

bool Shape::getMeshPartView(uint32_t part, MeshPartView* out) const
{
    if (!out || part >= getMeshPartCount()) return false;
    const Native::Part& p = native_->parts[part];
    out->vertexBase = p.vertices.data();
    out->vertexStride = 3 * sizeof(float);
    out->vertexCount = static_cast<uint32_t>(p.vertices.size() / 3);
    out->indexBase = p.indices.data();
    out->indexStride = 3 * sizeof(int);
    out->triangleCount = static_cast<uint32_t>(p.indices.size() / 3);
    return true;
}

float Shape::getConvexRadius() const { return native_->shape->getMargin(); }

Shape* Shape::createMesh(const MeshPart* parts, uint32_t partCount, bool edgeInfo)
{
    ensureKit();
    if (!parts || partCount == 0 || partCount > kMaxParts) return nullptr;
    for (uint32_t p = 0; p < partCount; ++p) {
        const MeshPart& part = parts[p];
        if (!part.vertices || !part.indices || part.vertexCount == 0 || part.triangleCount == 0 ||
            part.triangleCount >= (1u << kTriangleBits))
            return nullptr;
        for (uint32_t v = 0; v < part.vertexCount; ++v)
            if (!finite(part.vertices[v])) return nullptr;
        for (uint32_t i = 0; i < part.triangleCount * 3; ++i)
            if (part.indices[i] >= part.vertexCount) return nullptr;
    }
    Shape::Native native;
    Shape::Native* n = &native;
    n->parts.resize(partCount);
    n->meshArray = std::make_unique<btTriangleIndexVertexArray>();
    for (uint32_t p = 0; p < partCount; ++p) {
        const MeshPart& src = parts[p];
        Shape::Native::Part& dst = n->parts[p];
        dst.vertices.resize(std::size_t(src.vertexCount) * 3);
        for (uint32_t v = 0; v < src.vertexCount; ++v) {
            dst.vertices[v * 3 + 0] = src.vertices[v].x;
            dst.vertices[v * 3 + 1] = src.vertices[v].y;
            dst.vertices[v * 3 + 2] = src.vertices[v].z;
        }
        dst.indices.assign(src.indices, src.indices + std::size_t(src.triangleCount) * 3);
        if (src.materials) dst.materials.assign(src.materials, src.materials + src.triangleCount);
        btIndexedMesh mesh;
        mesh.m_numTriangles = static_cast<int>(src.triangleCount);
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(dst.indices.data());
        mesh.m_triangleIndexStride = 3 * sizeof(int);
        mesh.m_numVertices = static_cast<int>(src.vertexCount);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(dst.vertices.data());
        mesh.m_vertexStride = 3 * sizeof(float);
        n->meshArray->addIndexedMesh(mesh, PHY_INTEGER);
    }
    // A large mesh records its inner edges on a helper thread while the tree
    // is built here; the two read only the copied arrays.
    constexpr uint32_t kThreadedTriangles = 8192;
    uint32_t triangles = 0;
    for (uint32_t p = 0; p < partCount; ++p) triangles += parts[p].triangleCount;
    std::thread helper;
    if (edgeInfo && triangles >= kThreadedTriangles) {
        try {
            helper = std::thread([n] { computeMeshEdges(n->parts, 2); });
        } catch (const std::system_error&) {
        }
    }
    auto* mesh = new btBvhTriangleMeshShape(n->meshArray.get(), true);
    n->shape.reset(mesh);
    if (helper.joinable())
        helper.join();
    else if (edgeInfo)
        computeMeshEdges(n->parts);
    n->hasEdges = edgeInfo;
    Shape* shape = ShapeFactory::make(ShapeKind::kMesh, std::move(native));
    shape->native()->shape->setUserPointer(shape);
    return shape;
}

void Shape::addReference() { ++references_; }

void Shape::removeReference()
{
    if (--references_ == 0) delete this;
}

uint32_t Shape::getMaterial(uint32_t shapeKey) const
{
    if (kind_ != ShapeKind::kMesh) return 0;
    uint32_t part = shapeKey >> kTriangleBits;
    uint32_t triangle = shapeKey & ((1u << kTriangleBits) - 1);
    if (part >= native_->parts.size()) return 0;
    const auto& materials = native_->parts[part].materials;
    return triangle < materials.size() ? materials[triangle] : 0;
}

bool Shape::hasEdgeInfo() const { return native_->hasEdges; }

const MeshEdgeInfo* Shape::getEdgeInfo(uint32_t shapeKey) const
{
    if (kind_ != ShapeKind::kMesh || !native_->hasEdges) return nullptr;
    const uint32_t part = shapeKey >> kTriangleBits;
    const uint32_t triangle = shapeKey & ((1u << kTriangleBits) - 1);
    if (part >= native_->parts.size()) return nullptr;
    const auto& edges = native_->parts[part].edges;
    return triangle < edges.size() ? &edges[triangle] : nullptr;
}

uint32_t Shape::getTriangleCount() const
{
    uint32_t count = 0;
    for (const auto& part : native_->parts) count += static_cast<uint32_t>(part.indices.size() / 3);
    return count;
}

// --------------------------------------------------------- world objects --

// A listener list as it was when an event began, since listeners may
// change the list while they are called; short lists are copied without an
// allocation.
template <class T>
class ListenerSnapshot {
public:
    template <class List>
    explicit ListenerSnapshot(const List& list) : size_(list.size())
    {
        if (size_ <= kInline)
            std::copy(list.begin(), list.end(), inline_);
        else
            spilled_.assign(list.begin(), list.end());
    }
    T* const* begin() const { return size_ <= kInline ? inline_ : spilled_.data(); }
    T* const* end() const { return begin() + size_; }

private:
    static constexpr std::size_t kInline = 8;
    std::size_t size_;
    T* inline_[kInline];
    std::vector<T*> spilled_;
};

struct WorldObject::Native {
    std::unique_ptr<btCollisionObject> object;
    // A body's place in its native world's list of moving bodies, or -1.
    int movingIndex = -1;
    btRigidBody* body() const { return static_cast<btRigidBody*>(object.get()); }
    btPairCachingGhostObject* ghost() const { return static_cast<btPairCachingGhostObject*>(object.get()); }
};

namespace {
WorldObject* ownerOf(const btCollisionObject* object)
{
    return object ? static_cast<WorldObject*>(object->getUserPointer()) : nullptr;
}
}  // namespace

static_assert(sizeof(WorldObject::Native) <= 2 * sizeof(void*) && alignof(WorldObject::Native) <= alignof(void*),
              "a world object keeps its native side in place");

WorldObject::WorldObject(BroadphaseKind kind, Shape* shape, Native* native)
    : kind_(kind), shape_(shape), native_(new (nativeStorage_) Native(std::move(*native)))
{
    shape_->addReference();
    native_->object->setUserPointer(this);
}

WorldObject::~WorldObject()
{
    native_->object.reset();
    native_->~Native();
    shape_->removeReference();
}

void WorldObject::addReference() { ++references_; }

void WorldObject::removeReference()
{
    if (--references_ != 0) return;
    const ListenerSnapshot<WorldObjectListener> listeners(listeners_);
    for (WorldObjectListener* l : listeners) l->objectDeleted(*this);
    delete this;
}

const char* WorldObject::getName() const { return name_.get(); }

void WorldObject::setName(const char* name)
{
    if (!name) {
        name_.reset();
        return;
    }
    std::size_t n = std::strlen(name);
    name_.reset(new char[n + 1]);
    std::memcpy(name_.get(), name, n + 1);
}

void WorldObject::setProperty(uint32_t key, uint64_t value)
{
    for (Property& p : properties_)
        if (p.key == key) {
            p.value = value;
            return;
        }
    properties_.push_back({key, value});
}

bool WorldObject::getProperty(uint32_t key, uint64_t* value) const
{
    for (const Property& p : properties_)
        if (p.key == key) {
            if (value) *value = p.value;
            return true;
        }
    return false;
}

void WorldObject::addListener(WorldObjectListener* listener)
{
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void WorldObject::removeListener(WorldObjectListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// ------------------------------------------------------------ native world --

namespace {

// Phantoms gather pairs but never reach the narrow phase.
// The native world's list of moving bodies is searched from its start for
// every body that leaves it; the kit keeps each body's place in the list so
// that a body leaves it at once, with the list ending up as the search would
// leave it (the last entry takes the place).
class KitDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    btAlignedObjectArray<btRigidBody*>& movingBodies() { return m_nonStaticRigidBodies; }
};

class KitDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override
    {
        if ((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

}  // namespace

struct World::Native {
    // Every broad-phase pair goes to the program's filter, the phantom first.
    struct PairFilter : btOverlapFilterCallback {
        const World* world = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
        {
            const CollisionFilter* filter = world->filter_.get();
            const WorldObject* a = ownerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
            const WorldObject* b = ownerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
            if (!filter || !a || !b) return true;
            if (b->isPhantom() && !a->isPhantom()) std::swap(a, b);
            return filter->isCollisionEnabled(*a, *b);
        }
    };

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<KitDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<KitDynamicsWorld> world;
    std::unique_ptr<btGhostPairCallback> ghostPairs;
    PairFilter pairFilter;

    // The bodies that moved by velocity in this step, with their velocities.
    struct Kinematic {
        RigidBody* body;
        btVector3 linear, angular;
    };
    std::vector<Kinematic> kinematic;

    // The contact points seen by the last diff, by the identity each point
    // carries in its persistent-data word.
    struct Tracked {
        ContactEvent event;  // as body a sees it, the last time it was seen
        uint64_t seen = 0;
        bool confirmed = false;
    };
    std::unordered_map<uintptr_t, Tracked> tracked;
    uintptr_t nextPointId = 0;
    uint64_t diffCount = 0;

    static void tickEnded(btDynamicsWorld* native, btScalar) { static_cast<World*>(native->getWorldUserInfo())->endTick(); }

    void addNative(WorldObject::Native* object)
    {
        btAlignedObjectArray<btRigidBody*>& moving = world->movingBodies();
        const int before = moving.size();
        world->addRigidBody(object->body(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        object->movingIndex = moving.size() > before ? moving.size() - 1 : -1;
    }
    void removeNative(WorldObject::Native* object)
    {
        btRigidBody* rb = object->body();
        btAlignedObjectArray<btRigidBody*>& moving = world->movingBodies();
        const int at = object->movingIndex, last = moving.size() - 1;
        object->movingIndex = -1;
        const WorldObject* lastOwner = last >= 0 ? ownerOf(moving[last]) : nullptr;
        if (at < 0 || at > last || moving[at] != rb || !lastOwner) {
            // Not where it was put: the native search finds it.
            world->removeRigidBody(rb);
            return;
        }
        if (at != last) {
            moving.swap(at, last);
            lastOwner->native()->movingIndex = at;
        }
        moving.pop_back();
        world->btCollisionWorld::removeCollisionObject(rb);
    }

    ~Native()
    {
        world.reset();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        configuration.reset();
        ghostPairs.reset();
    }
};

// ----------------------------------------------------------- rigid bodies --

namespace {

// The native damping factor whose per-second decay (1 - d')^t equals
// e^(-d t).
btScalar nativeDamping(float decay) { return btScalar(1.0f - std::exp(-decay)); }

// How the native world treats a body: bodies that move by their velocity
// alone (keyframed ones and dynamic ones without mass) are kinematic there.
enum class NativeKind { kStatic, kKinematic, kDynamic };

bool isMotionType(MotionType type)
{
    return isDynamicMotion(type) || type == MotionType::kKeyframed || type == MotionType::kFixed;
}

// The diagonal inertia of a shape for a mass: from its volume, else the
// native estimate (from its bounds).
Vec3 defaultInertia(const Shape* shape, float mass)
{
    if (!(mass > 0.0f)) return {};
    MassProperties props;
    if (computeShapeVolumeMassProperties(shape, mass, &props))
        return {props.inertia[0][0], props.inertia[1][1], props.inertia[2][2]};
    btVector3 inertia(0, 0, 0);
    const btCollisionShape* native = shape->native()->shape.get();
    if (!native->isConcave() && !native->isNonMoving()) native->calculateLocalInertia(mass, inertia);
    return fromBt(inertia);
}

bool canMove(const btCollisionShape* shape) { return !shape->isConcave() && !shape->isNonMoving(); }

}  // namespace

RigidBody::RigidBody(Shape* shape, Native* native) : WorldObject(BroadphaseKind::kEntity, shape, native) {}

namespace {

NativeKind nativeKindOf(MotionType type, float mass)
{
    if (type == MotionType::kFixed) return NativeKind::kStatic;
    if (type == MotionType::kKeyframed || !(mass > 0.0f)) return NativeKind::kKinematic;
    return NativeKind::kDynamic;
}

}  // namespace

RigidBody* RigidBody::create(const RigidBodyInfo& info)
{
    return create(info, [](Shape* shape, Native* native) { return new RigidBody(shape, native); });
}

RigidBody* RigidBody::create(const RigidBodyInfo& info, Maker make)
{
    ensureKit();
    if (!info.shape || !finite(info.position) || !finite(info.rotation)) return nullptr;
    const float mass = info.mass > 0.0f && finite(info.mass) ? info.mass : 0.0f;
    MotionType type = isMotionType(info.motionType) ? info.motionType : MotionType::kFixed;
    btCollisionShape* shape = info.shape->native()->shape.get();
    // Without mass, and as a mesh, a body starts fixed.
    if (mass == 0.0f || (type != MotionType::kFixed && !canMove(shape))) type = MotionType::kFixed;
    btQuaternion rotation = toBt(info.rotation);
    rotation = rotation.length2() > 0 ? rotation.normalized() : btQuaternion::getIdentity();
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shape);
    ci.m_startWorldTransform = btTransform(rotation, toBt(info.position));
    ci.m_friction = info.friction;
    ci.m_restitution = truncateToHalf(info.restitution);
    // The body takes the native side over; without a body it goes here.
    Native native;
    auto* rb = new btRigidBody(ci);
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    native.object.reset(rb);
    RigidBody* body = make(info.shape, &native);
    if (!body) return nullptr;
    body->motion_.type = type;
    body->motion_.mass = mass;
    const bool given = finite(info.inertia) && info.inertia.x >= 0.0f && info.inertia.y >= 0.0f &&
                       info.inertia.z >= 0.0f && (info.inertia.x > 0.0f || info.inertia.y > 0.0f || info.inertia.z > 0.0f);
    body->motion_.inertia = given ? info.inertia : defaultInertia(info.shape, mass);
    body->setLinearDamping(info.linearDamping);
    body->setAngularDamping(info.angularDamping);
    body->setGravityFactor(info.gravityFactor);
    body->setMaxLinearVelocity(info.maxLinearVelocity);
    body->setMaxAngularVelocity(info.maxAngularVelocity);
    body->applyMotion();
    body->setFilterInfo(info.filterInfo);
    if (finite(info.ccdMotionThreshold) && info.ccdMotionThreshold > 0.0f && finite(info.ccdSweptSphereRadius)) {
        rb->setCcdMotionThreshold(info.ccdMotionThreshold);
        rb->setCcdSweptSphereRadius(info.ccdSweptSphereRadius);
    }
    return body;
}

float RigidBody::getCcdMotionThreshold() const { return native()->body()->getCcdMotionThreshold(); }
float RigidBody::getCcdSweptSphereRadius() const { return native()->body()->getCcdSweptSphereRadius(); }

RigidBody* RigidBody::clone() const
{
    const btRigidBody* rb = native()->body();
    RigidBodyInfo info;
    info.shape = getShape();
    info.mass = 1.0f;  // replaced below
    info.position = getPosition();
    info.rotation = getRotation();
    info.friction = rb->getFriction();
    info.restitution = rb->getRestitution();
    info.filterInfo = getFilterInfo();
    RigidBody* copy = create(info);
    if (!copy) return nullptr;
    copy->motion_ = motion_;
    btRigidBody* to = copy->native()->body();
    to->setDamping(nativeDamping(motion_.linearDamping), nativeDamping(motion_.angularDamping));
    copy->applyMotion();
    to->setLinearVelocity(rb->getLinearVelocity());
    to->setAngularVelocity(rb->getAngularVelocity());
    copy->setName(getName());
    copy->copyPropertiesFrom(*this);
    return copy;
}

void RigidBody::applyMotion()
{
    btRigidBody* rb = native()->body();
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    switch (nativeKindOf(motion_.type, motion_.mass)) {
    case NativeKind::kDynamic: {
        btVector3 inertia = toBt(motion_.inertia);
        if (motion_.type == MotionType::kSphereInertia) {
            const float largest = std::max({motion_.inertia.x, motion_.inertia.y, motion_.inertia.z});
            inertia.setValue(largest, largest, largest);
        }
        rb->setMassProps(motion_.mass, inertia);
        rb->setCollisionFlags(flags);
        rb->forceActivationState(motion_.deactivation ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        break;
    }
    case NativeKind::kKinematic:
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // The native step takes velocities from the moves of awake
        // kinematic bodies only.
        rb->forceActivationState(DISABLE_DEACTIVATION);
        break;
    case NativeKind::kStatic:
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        break;
    }
    rb->updateInertiaTensor();
    applyGravity();
}

void RigidBody::applyGravity()
{
    World* world = getWorld();
    btVector3 gravity = world ? toBt(world->getGravity()) * motion_.gravityFactor : btVector3(0, 0, 0);
    native()->body()->setGravity(gravity);
}

// A change that moves the body between the native world's static, kinematic
// and dynamic kinds takes it out of the native world and puts it back.
void RigidBody::changeMotion(MotionType type, float mass)
{
    const NativeKind before = nativeKindOf(motion_.type, motion_.mass);
    motion_.type = type;
    motion_.mass = mass;
    World* world = getWorld();
    const bool move = world && nativeKindOf(type, mass) != before;
    if (move) world->native()->removeNative(native());
    applyMotion();
    if (move) world->native()->addNative(native());
}

void RigidBody::setMotionType(MotionType type)
{
    if (type == motion_.type || !isMotionType(type)) return;
    // A mesh never moves by itself.
    if (type != MotionType::kFixed && !canMove(native()->body()->getCollisionShape())) return;
    if (isDynamicMotion(type))
        motion_.savedMotion = false;
    else if (type == MotionType::kKeyframed && isDynamicMotion(motion_.type))
        motion_.savedMotion = true;
    changeMotion(type, motion_.mass);
}

void RigidBody::setMass(float mass)
{
    if (!(mass >= 0.0f) || !finite(mass)) return;
    changeMotion(motion_.type, mass);
}

float RigidBody::getInverseMass() const { return native()->body()->getInvMass(); }

void RigidBody::setLocalInertia(const Vec3& inertia)
{
    if (!finite(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f) return;
    motion_.inertia = inertia;
    if (nativeKindOf(motion_.type, motion_.mass) == NativeKind::kDynamic) applyMotion();
}

Transform RigidBody::getTransform() const { return fromBt(native()->object->getWorldTransform()); }

void RigidBody::setTransform(const Transform& transform, bool wake)
{
    if (!finite(transform.position) || !finite(transform.rotation)) return;
    btQuaternion rotation = toBt(transform.rotation);
    if (!(rotation.length2() > 0)) return;
    btRigidBody* rb = native()->body();
    rb->setWorldTransform(btTransform(rotation.normalized(), toBt(transform.position)));
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    if (wake) activate();
}

Vec3 RigidBody::getPosition() const { return fromBt(native()->object->getWorldTransform().getOrigin()); }

void RigidBody::setPosition(const Vec3& position) { setTransform({position, getRotation()}); }

Quat RigidBody::getRotation() const { return fromBt(native()->object->getWorldTransform().getRotation()); }

void RigidBody::setRotation(const Quat& rotation) { setTransform({getPosition(), rotation}); }

Vec3 RigidBody::getLinearVelocity() const { return fromBt(native()->body()->getLinearVelocity()); }
Vec3 RigidBody::getAngularVelocity() const { return fromBt(native()->body()->getAngularVelocity()); }

void RigidBody::setLinearVelocity(const Vec3& velocity)
{
    if (motion_.type == MotionType::kFixed || !finite(velocity)) return;
    activate();
    native()->body()->setLinearVelocity(toBt(velocity));
}

void RigidBody::setAngularVelocity(const Vec3& velocity)
{
    if (motion_.type == MotionType::kFixed || !finite(velocity)) return;
    activate();
    native()->body()->setAngularVelocity(toBt(velocity));
}

void RigidBody::applyLinearImpulse(const Vec3& impulse)
{
    if (!isDynamicMotion(motion_.type) || !finite(impulse)) return;
    activate();
    native()->body()->applyCentralImpulse(toBt(impulse));
}

void RigidBody::applyAngularImpulse(const Vec3& impulse)
{
    if (!isDynamicMotion(motion_.type) || !finite(impulse)) return;
    activate();
    native()->body()->applyTorqueImpulse(toBt(impulse));
}

void RigidBody::applyPointImpulse(const Vec3& impulse, const Vec3& point)
{
    if (!isDynamicMotion(motion_.type) || !finite(impulse) || !finite(point)) return;
    activate();
    btRigidBody* rb = native()->body();
    rb->applyImpulse(toBt(impulse), toBt(point) - rb->getCenterOfMassPosition());
}

namespace {

// 2 atan2(s, c) / s for s > 0, c >= 0: the angle of a turn whose
// quaternion has the vector part of length s and the scalar part c, per unit
// of s. atan is reduced to |x| <= tan(pi/8), where a polynomial is good to a
// float's precision; each branch divides once.
float turnAnglePerSine(float s, float c)
{
    float x, base, perS;
    if (s > 2.414213562f * c) {
        const float inverse = 1.0f / s;
        base = 1.5707963705f;
        x = -c * inverse;
        perS = inverse;
    } else if (s > 0.414213562f * c) {
        // 1 / (s (s + c)) gives both 1 / (s + c) and 1 / s.
        const float inverse = 1.0f / (s * (s + c));
        base = 0.7853981853f;
        x = (s - c) * s * inverse;
        perS = (s + c) * inverse;
    } else {
        const float inverse = 1.0f / c;
        const float z = s * s * inverse * inverse;
        // atan(x) / s = (1 / c) (1 + z P(z)) with x = s / c.
        return 2.0f * inverse *
               (1.0f + (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z);
    }
    const float z = x * x;
    const float atan =
        base + (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * x + x;
    return 2.0f * atan * perS;
}

}  // namespace

void RigidBody::applyHardKeyframe(const Vec3& position, const Quat& rotation, float inverseStep, Vec3* linearOut,
                                  Vec3* angularOut)
{
    if (!finite(position) || !finite(rotation) || !finite(inverseStep)) return;
    const btQuaternion target = toBt(rotation);
    if (!(target.length2() > 0)) return;
    btRigidBody* rb = native()->body();
    const btTransform& now = rb->getWorldTransform();
    const btVector3 linear = (toBt(position) - now.getOrigin()) * inverseStep;
    // The turn from now to the target, the short way round. Its angle and
    // axis do not depend on its length, so the target need not be a unit.
    btQuaternion turn = target * now.getRotation().inverse();
    if (turn.w() < 0) turn = -turn;
    const btVector3 axis(turn.x(), turn.y(), turn.z());
    const btScalar sine = axis.length();
    const btVector3 angular = sine > 0 ? axis * (turnAnglePerSine(sine, turn.w()) * inverseStep) : axis;
    if (linearOut) *linearOut = fromBt(linear);
    if (angularOut) *angularOut = fromBt(angular);
    if (linearOut && angularOut) return;
    activate();
    if (!linearOut) rb->setLinearVelocity(linear);
    if (!angularOut) rb->setAngularVelocity(angular);
}

void RigidBody::setLinearDamping(float damping)
{
    if (std::isnan(damping)) return;
    motion_.linearDamping = truncateToHalf(damping);
    native()->body()->setDamping(nativeDamping(motion_.linearDamping), nativeDamping(motion_.angularDamping));
}

void RigidBody::setAngularDamping(float damping)
{
    if (std::isnan(damping)) return;
    motion_.angularDamping = truncateToHalf(damping);
    native()->body()->setDamping(nativeDamping(motion_.linearDamping), nativeDamping(motion_.angularDamping));
}

void RigidBody::setGravityFactor(float factor)
{
    if (!finite(factor)) return;
    motion_.gravityFactor = truncateToHalf(factor);
    applyGravity();
}

void RigidBody::setMaxLinearVelocity(float velocity)
{
    if (!std::isnan(velocity)) motion_.maxLinear = packVelocity(velocity);
}

void RigidBody::setMaxAngularVelocity(float velocity)
{
    if (!std::isnan(velocity)) motion_.maxAngular = packVelocity(velocity);
}

float RigidBody::getFriction() const { return native()->body()->getFriction(); }
float RigidBody::getRestitution() const { return native()->body()->getRestitution(); }

void RigidBody::setFriction(float friction)
{
    if (finite(friction)) native()->body()->setFriction(friction);
}

void RigidBody::setRestitution(float restitution)
{
    if (finite(restitution)) native()->body()->setRestitution(restitution);
}

void RigidBody::clampVelocities()
{
    btRigidBody* rb = native()->body();
    const btScalar linear = unpackVelocity(motion_.maxLinear), angular = unpackVelocity(motion_.maxAngular);
    const btVector3 v = rb->getLinearVelocity(), w = rb->getAngularVelocity();
    if (v.length2() > linear * linear) rb->setLinearVelocity(v * (linear / v.length()));
    if (w.length2() > angular * angular) rb->setAngularVelocity(w * (angular / w.length()));
}

void RigidBody::activate()
{
    btRigidBody* rb = native()->body();
    switch (nativeKindOf(motion_.type, motion_.mass)) {
    case NativeKind::kStatic: return;
    case NativeKind::kKinematic: rb->forceActivationState(DISABLE_DEACTIVATION); break;
    case NativeKind::kDynamic:
        if (motion_.deactivation)
            rb->activate(true);
        else
            rb->forceActivationState(DISABLE_DEACTIVATION);
        break;
    }
    rb->setDeactivationTime(0);
}

void RigidBody::requestDeactivation()
{
    if (motion_.type == MotionType::kFixed) return;
    btRigidBody* rb = native()->body();
    rb->forceActivationState(ISLAND_SLEEPING);
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
}

bool RigidBody::isActive() const { return motion_.type != MotionType::kFixed && native()->object->isActive(); }

void RigidBody::enableDeactivation(bool enable)
{
    motion_.deactivation = enable;
    if (nativeKindOf(motion_.type, motion_.mass) != NativeKind::kDynamic) return;
    btRigidBody* rb = native()->body();
    if (!enable)
        rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (rb->getActivationState() == DISABLE_DEACTIVATION)
        rb->forceActivationState(ACTIVE_TAG);
}

// --------------------------------------------------------------- phantoms --

Phantom::Phantom(Shape* shape, Native* native) : WorldObject(BroadphaseKind::kPhantom, shape, native) {}

Phantom* Phantom::create(Shape* shape, const Transform& transform, uint32_t filterInfo)
{
    ensureKit();
    if (!shape || !finite(transform.position)) return nullptr;
    Native native;
    auto* ghost = new btPairCachingGhostObject;
    ghost->setCollisionShape(shape->native()->shape.get());
    ghost->setWorldTransform(toBt(transform));
    ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    native.object.reset(ghost);
    auto* phantom = new Phantom(shape, &native);
    phantom->setFilterInfo(filterInfo);
    return phantom;
}

Phantom* Phantom::clone() const
{
    Phantom* copy = isAabb_ ? createAabb(aabb_, getFilterInfo()) : create(getShape(), getTransform(), getFilterInfo());
    if (!copy) return nullptr;
    copy->setName(getName());
    copy->copyPropertiesFrom(*this);
    return copy;
}

Phantom* Phantom::createAabb(const Aabb& box, uint32_t filterInfo)
{
    if (!finite(box.min) || !finite(box.max) || box.min.x > box.max.x || box.min.y > box.max.y ||
        box.min.z > box.max.z)
        return nullptr;
    Shape* shape = Shape::createBox({(box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                                     (box.max.z - box.min.z) * 0.5f});
    if (!shape) return nullptr;
    Transform at;
    at.position = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    Phantom* phantom = create(shape, at, filterInfo);
    shape->removeReference();
    if (phantom) {
        phantom->aabb_ = box;
        phantom->isAabb_ = true;
    }
    return phantom;
}

Transform Phantom::getTransform() const { return fromBt(native()->object->getWorldTransform()); }

void Phantom::setTransform(const Transform& transform)
{
    if (finite(transform.position)) native()->object->setWorldTransform(toBt(transform));
}

void Phantom::addOverlapListener(PhantomOverlapListener* listener)
{
    if (listener && std::find(overlapListeners_.begin(), overlapListeners_.end(), listener) == overlapListeners_.end())
        overlapListeners_.push_back(listener);
}

void Phantom::removeOverlapListener(PhantomOverlapListener* listener)
{
    overlapListeners_.erase(std::remove(overlapListeners_.begin(), overlapListeners_.end(), listener),
                            overlapListeners_.end());
}

// ------------------------------------------------------------------ world --

World::World() = default;
World::~World() = default;

World* World::create(const WorldInfo& info)
{
    ensureKit();
    auto* w = new World;
    auto n = std::make_unique<Native>();
    n->configuration = std::make_unique<btDefaultCollisionConfiguration>();
    n->dispatcher = std::make_unique<KitDispatcher>(n->configuration.get());
    n->broadphase = std::make_unique<btDbvtBroadphase>();
    n->solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    n->world = std::make_unique<KitDynamicsWorld>(n->dispatcher.get(), n->broadphase.get(), n->solver.get(),
                                                         n->configuration.get());
    w->info_ = info;
    if (!(info.collisionTolerance >= 0.0f) || !finite(info.collisionTolerance)) w->info_.collisionTolerance = 0.02f;
    if (!(info.borderHalfExtent > 0.0f) || !finite(info.borderHalfExtent)) w->info_.borderHalfExtent = 0.0f;
    w->info_.solverIterations = std::max<int32_t>(1, info.solverIterations);
    n->world->getSolverInfo().m_numIterations = w->info_.solverIterations;
    n->ghostPairs = std::make_unique<btGhostPairCallback>();
    n->broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(n->ghostPairs.get());
    n->pairFilter.world = w;
    n->broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&n->pairFilter);
    n->world->setGravity(toBt(info.gravity));
    n->world->setInternalTickCallback(&Native::tickEnded, w);
    w->native_ = std::move(n);
    return w;
}

void World::destroy(World* world)
{
    if (!world) return;
    while (!world->phantoms_.empty()) world->removePhantom(world->phantoms_.back());
    while (!world->entities_.empty()) world->removeEntity(world->entities_.back());
    world->native_.reset();
    world->filter_.reset();
    delete world;
}

Vec3 World::getGravity() const { return fromBt(native_->world->getGravity()); }

void World::setGravity(const Vec3& gravity)
{
    if (!finite(gravity)) return;
    native_->world->setGravity(toBt(gravity));
    for (RigidBody* body : entities_) body->applyGravity();
}

void World::step(float dt)
{
    if (!finite(dt) || dt < 0.0f) return;
    if (dt > 0.0f) moveKinematicBodies(dt);
    native_->world->stepSimulation(dt, 0);
    // The native step took the kinematic bodies' velocities back from their
    // moves; they keep the ones they were given.
    for (const Native::Kinematic& k : native_->kinematic) {
        btRigidBody* rb = k.body->native()->body();
        rb->setLinearVelocity(k.linear);
        rb->setAngularVelocity(k.angular);
    }
    native_->kinematic.clear();
    fixBodiesOutside();
    const auto dispatchStart = std::chrono::steady_clock::now();
    dispatchBodyContacts();
    contactDispatchNs_ = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - dispatchStart).count());
    dispatchContacts();
    collectOverlapEvents();
}

void World::fixBodiesOutside()
{
    const float h = info_.borderHalfExtent;
    if (!(h > 0.0f)) return;
    std::vector<RigidBody*> leaving;
    for (RigidBody* body : entities_) {
        if (body->getMotionType() == MotionType::kFixed) continue;
        btVector3 low, high;
        body->native()->body()->getAabb(low, high);
        if (low.x() < -h || low.y() < -h || low.z() < -h || high.x() > h || high.y() > h || high.z() > h)
            leaving.push_back(body);
    }
    for (RigidBody* body : leaving) body->setMotionType(MotionType::kFixed);
}

void World::dispatchContacts()
{
    if (contactListeners_.empty()) return;
    std::vector<ContactPoint> contacts;
    btDispatcher* dispatcher = native_->world->getDispatcher();
    for (int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        WorldObject* a = ownerOf(m->getBody0());
        WorldObject* b = ownerOf(m->getBody1());
        if (!a || !b || !a->isEntity() || !b->isEntity()) continue;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (pt.getDistance() > info_.collisionTolerance) continue;
            contacts.push_back({static_cast<RigidBody*>(a), static_cast<RigidBody*>(b), fromBt(pt.getPositionWorldOnB()),
                                fromBt(pt.m_normalWorldOnB), pt.getDistance()});
        }
    }
    // The bodies stay alive while their contacts are reported.
    for (const ContactPoint& c : contacts) c.a->addReference(), c.b->addReference();
    const ListenerSnapshot<ContactListener> listeners(contactListeners_);
    for (const ContactPoint& c : contacts)
        for (ContactListener* l : listeners) l->contactPoint(c);
    for (const ContactPoint& c : contacts) c.a->removeReference(), c.b->removeReference();
}

namespace {
uint32_t contactShapeKey(const WorldObject* object, int part, int index)
{
    const Shape* shape = object->getShape();
    if (!shape || index < 0) return Shape::kNoShapeKey;
    if (shape->getKind() == ShapeKind::kMesh) return Shape::makeShapeKey(static_cast<uint32_t>(part < 0 ? 0 : part), static_cast<uint32_t>(index));
    if (shape->getKind() == ShapeKind::kList) return static_cast<uint32_t>(index);
    return Shape::kNoShapeKey;
}

// The event as body b sees it.
ContactEvent mirrored(const ContactEvent& e)
{
    ContactEvent m = e;
    m.a = e.b, m.shapeKeyA = e.shapeKeyB;
    m.b = e.a, m.shapeKeyB = e.shapeKeyA;
    m.normal = {-e.normal.x, -e.normal.y, -e.normal.z};
    return m;
}

enum class EventKind { kAdded, kRemoved, kConfirmed };

void fireEvent(EventKind kind, const ContactEvent& e)
{
    const ContactEvent other = mirrored(e);
    for (const ContactEvent* view : {&e, &other}) {
        // A copy: a listener may take itself off while it is called.
        const ListenerSnapshot<BodyContactListener> listeners(view->a->getContactListeners());
        for (BodyContactListener* l : listeners) {
            const auto& now = view->a->getContactListeners();
            if (std::find(now.begin(), now.end(), l) == now.end()) continue;
            if (kind == EventKind::kAdded) l->contactPointAdded(*view);
            else if (kind == EventKind::kRemoved) l->contactPointRemoved(*view);
            else l->contactPointConfirmed(*view);
        }
    }
}

void fireProcess(std::vector<ContactEvent>& points)
{
    if (points.empty()) return;
    for (int side = 0; side < 2; ++side) {
        if (side == 1)
            for (ContactEvent& p : points) p = mirrored(p);
        RigidBody* self = points.front().a;
        const ListenerSnapshot<BodyContactListener> listeners(self->getContactListeners());
        for (BodyContactListener* l : listeners) {
            const auto& now = self->getContactListeners();
            if (std::find(now.begin(), now.end(), l) == now.end()) continue;
            l->contactProcess(points.data(), static_cast<uint32_t>(points.size()));
        }
    }
}
}  // namespace

void RigidBody::addContactListener(BodyContactListener* listener)
{
    if (listener && std::find(contactListeners_.begin(), contactListeners_.end(), listener) == contactListeners_.end())
        contactListeners_.push_back(listener);
}

void RigidBody::removeContactListener(BodyContactListener* listener)
{
    contactListeners_.erase(std::remove(contactListeners_.begin(), contactListeners_.end(), listener),
                            contactListeners_.end());
}

void World::dispatchBodyContacts()
{
    Native& n = *native_;
    const uint64_t now = ++n.diffCount;
    struct Pending {
        EventKind kind;
        ContactEvent event;
    };
    std::vector<Pending> events;
    std::vector<std::vector<ContactEvent>> processes;
    btDispatcher* dispatcher = n.world->getDispatcher();
    for (int i = 0, count = dispatcher->getNumManifolds(); i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        WorldObject* a = ownerOf(m->getBody0());
        WorldObject* b = ownerOf(m->getBody1());
        if (!a || !b || !a->isEntity() || !b->isEntity() || m->getNumContacts() == 0) continue;
        std::vector<ContactEvent> points;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            btManifoldPoint& pt = m->getContactPoint(k);
            ContactEvent e;
            e.position = fromBt(pt.getPositionWorldOnB());
            e.normal = fromBt(pt.m_normalWorldOnB);
            e.distance = pt.getDistance();
            e.a = static_cast<RigidBody*>(a), e.shapeKeyA = contactShapeKey(a, pt.m_partId0, pt.m_index0);
            e.b = static_cast<RigidBody*>(b), e.shapeKeyB = contactShapeKey(b, pt.m_partId1, pt.m_index1);
            auto id = reinterpret_cast<uintptr_t>(pt.m_userPersistentData);
            auto it = id ? n.tracked.find(id) : n.tracked.end();
            if (it == n.tracked.end()) {
                id = ++n.nextPointId;
                pt.m_userPersistentData = reinterpret_cast<void*>(id);
                it = n.tracked.emplace(id, Native::Tracked{}).first;
                events.push_back({EventKind::kAdded, e});
            }
            Native::Tracked& t = it->second;
            t.event = e;
            t.seen = now;
            if (!t.confirmed && e.distance <= 0.0f) {
                t.confirmed = true;
                events.push_back({EventKind::kConfirmed, e});
            }
            points.push_back(e);
        }
        processes.push_back(std::move(points));
    }
    for (auto it = n.tracked.begin(); it != n.tracked.end();) {
        if (it->second.seen == now) {
            ++it;
            continue;
        }
        events.push_back({EventKind::kRemoved, it->second.event});
        it = n.tracked.erase(it);
    }
    if (events.empty() && processes.empty()) return;
    // The bodies stay alive while their events are reported.
    std::vector<RigidBody*> held;
    for (const Pending& p : events) held.push_back(p.event.a), held.push_back(p.event.b);
    for (const auto& points : processes) held.push_back(points.front().a), held.push_back(points.front().b);
    for (RigidBody* body : held) body->addReference();
    for (const Pending& p : events)
        if (p.kind != EventKind::kRemoved) fireEvent(p.kind, p.event);
    for (auto& points : processes) fireProcess(points);
    for (const Pending& p : events)
        if (p.kind == EventKind::kRemoved) fireEvent(p.kind, p.event);
    for (RigidBody* body : held) body->removeReference();
}

void World::dropBodyContacts(RigidBody* body)
{
    Native& n = *native_;
    std::vector<ContactEvent> gone;
    for (auto it = n.tracked.begin(); it != n.tracked.end();) {
        if (it->second.event.a == body || it->second.event.b == body) {
            gone.push_back(it->second.event);
            it = n.tracked.erase(it);
        } else {
            ++it;
        }
    }
    // The native points keep their identities; the pair's manifold goes with
    // the body, so they are never seen again.
    for (const ContactEvent& e : gone) fireEvent(EventKind::kRemoved, e);
}

void World::addContactListener(ContactListener* listener)
{
    if (listener && std::find(contactListeners_.begin(), contactListeners_.end(), listener) == contactListeners_.end())
        contactListeners_.push_back(listener);
}

void World::removeContactListener(ContactListener* listener)
{
    contactListeners_.erase(std::remove(contactListeners_.begin(), contactListeners_.end(), listener),
                            contactListeners_.end());
}

void World::moveKinematicBodies(float dt)
{
    native_->kinematic.clear();
    for (RigidBody* body : entities_) {
        if (!body->movesByVelocity()) continue;
        btRigidBody* rb = body->native()->body();
        if (rb->getActivationState() == ISLAND_SLEEPING) continue;
        const btTransform now = rb->getWorldTransform();
        const btVector3 v = rb->getLinearVelocity(), w = rb->getAngularVelocity();
        native_->kinematic.push_back({body, v, w});
        // The exact turn of the angular velocity over the step, however large.
        btQuaternion rotation = now.getRotation();
        const btScalar speed = w.length();
        if (speed * dt > 0) {
            const btScalar half = speed * dt * btScalar(0.5);
            const btVector3 axis = w * (btSin(half) / speed);
            rotation = btQuaternion(axis.x(), axis.y(), axis.z(), btCos(half)) * rotation;
            rotation.normalize();
        }
        rb->setInterpolationWorldTransform(now);
        rb->setWorldTransform(btTransform(rotation, now.getOrigin() + v * dt));
    }
}

void World::endTick()
{
    for (RigidBody* body : entities_)
        if (body->isSimulated() && body->native()->object->isActive()) body->clampVelocities();
}

namespace {
// A listener may change the object's listeners: the events go to a copy.
void fireAdded(WorldObject& object, const ListenerList<WorldObjectListener>& current)
{
    if (current.empty()) return;
    const ListenerSnapshot<WorldObjectListener> listeners(current);
    for (WorldObjectListener* l : listeners) l->objectAdded(object);
}
void fireRemoved(WorldObject& object, const ListenerList<WorldObjectListener>& current)
{
    if (current.empty()) return;
    const ListenerSnapshot<WorldObjectListener> listeners(current);
    for (WorldObjectListener* l : listeners) l->objectRemoved(object);
}

}  // namespace

// Objects know their place in the world's list, so they leave it at once;
// the last one takes the place.
template <class T>
void World::takeOut(std::vector<T*>& list, uint32_t index)
{
    list[index] = list.back();
    list[index]->worldIndex_ = index;
    list.pop_back();
}

bool World::addEntity(RigidBody* body)
{
    if (!body || body->world_) return false;
    body->addReference();
    body->world_ = this;
    body->worldIndex_ = static_cast<uint32_t>(entities_.size());
    entities_.push_back(body);
    native_->addNative(body->native());
    body->applyGravity();
    fireAdded(*body, body->listeners_);
    return true;
}

bool World::removeEntity(RigidBody* body)
{
    if (!body || body->world_ != this) return false;
    dropFromPhantoms(body);
    dropBodyContacts(body);
    native_->removeNative(body->native());
    takeOut(entities_, body->worldIndex_);
    body->world_ = nullptr;
    fireRemoved(*body, body->listeners_);
    body->removeReference();
    return true;
}

bool World::addPhantom(Phantom* phantom)
{
    if (!phantom || phantom->world_) return false;
    phantom->addReference();
    phantom->world_ = this;
    phantom->worldIndex_ = static_cast<uint32_t>(phantoms_.size());
    phantoms_.push_back(phantom);
    native_->world->addCollisionObject(phantom->native()->object.get(), btBroadphaseProxy::AllFilter,
                                       btBroadphaseProxy::AllFilter);
    fireAdded(*phantom, phantom->listeners_);
    return true;
}

bool World::removePhantom(Phantom* phantom)
{
    if (!phantom || phantom->world_ != this) return false;
    clearPhantomOverlaps(phantom);
    dropFromPhantoms(phantom);
    native_->world->removeCollisionObject(phantom->native()->object.get());
    takeOut(phantoms_, phantom->worldIndex_);
    phantom->world_ = nullptr;
    fireRemoved(*phantom, phantom->listeners_);
    phantom->removeReference();
    return true;
}

void World::wakeAll()
{
    for (RigidBody* body : entities_) body->activate();
}

void World::wakeAllSleeping()
{
    for (RigidBody* body : entities_)
        if (body->getMotionType() != MotionType::kFixed && !body->isActive()) body->activate();
}

void World::addPhysicsSystem(PhysicsSystem* system)
{
    if (!system) return;
    for (RigidBody* body : system->getRigidBodies())
        if (!body->getWorld()) addEntity(body);
    for (Phantom* phantom : system->getPhantoms())
        if (!phantom->getWorld()) addPhantom(phantom);
    for (Constraint* constraint : system->getConstraints())
        if (!constraint->getWorld()) constraint->addToWorld(this);
}

void World::removePhysicsSystem(PhysicsSystem* system)
{
    if (!system) return;
    for (Constraint* constraint : system->getConstraints())
        if (constraint->getWorld() == this) constraint->removeFromWorld();
    for (Phantom* phantom : system->getPhantoms()) removePhantom(phantom);
    for (RigidBody* body : system->getRigidBodies()) removeEntity(body);
}

void World::removeEntityBatch(RigidBody* const* bodies, uint32_t count)
{
    if (!bodies) return;
    for (uint32_t i = 0; i < count; ++i) removeEntity(bodies[i]);
}

// -------------------------------------------------------- physics systems --

PhysicsSystem* PhysicsSystem::create() { return new PhysicsSystem; }

PhysicsSystem::~PhysicsSystem() { removeAll(); }

void PhysicsSystem::removeReference()
{
    if (--references_ == 0) delete this;
}

void PhysicsSystem::addRigidBody(RigidBody* body)
{
    if (!body || std::find(bodies_.begin(), bodies_.end(), body) != bodies_.end()) return;
    body->addReference();
    bodies_.push_back(body);
}

void PhysicsSystem::addPhantom(Phantom* phantom)
{
    if (!phantom || std::find(phantoms_.begin(), phantoms_.end(), phantom) != phantoms_.end()) return;
    phantom->addReference();
    phantoms_.push_back(phantom);
}

void PhysicsSystem::removeAll()
{
    std::vector<RigidBody*> bodies;
    std::vector<Phantom*> phantoms;
    std::vector<Constraint*> constraints;
    bodies.swap(bodies_);
    phantoms.swap(phantoms_);
    constraints.swap(constraints_);
    for (Constraint* c : constraints) c->removeReference();
    for (Phantom* p : phantoms) p->removeReference();
    for (RigidBody* b : bodies) b->removeReference();
}

void World::setCollisionFilter(std::unique_ptr<CollisionFilter> filter) { filter_ = std::move(filter); }

void WorldObject::setShape(Shape* shape)
{
    if (!shape || shape == shape_) return;
    shape->addReference();
    btCollisionObject* object = native_->object.get();
    object->setCollisionShape(shape->native()->shape.get());
    Shape* old = shape_;
    shape_ = shape;
    // A new broad-phase entry takes the new bounds and finds the pairs again.
    if (world_) world_->native()->world->refreshBroadphaseProxy(object);
    old->removeReference();
}

void World::updateFilter(WorldObject* object)
{
    if (!object || object->world_ != this) return;
    ++filterUpdates_;
    // A new broad-phase entry runs the filter on every pair it finds.
    native_->world->refreshBroadphaseProxy(object->native()->object.get());
}

// Removal of an object ends its overlaps with every phantom at once.
void World::dropFromPhantoms(WorldObject* object)
{
    for (Phantom* p : phantoms_) {
        auto it = std::find(p->overlaps_.begin(), p->overlaps_.end(), object);
        if (it == p->overlaps_.end()) continue;
        p->overlaps_.erase(it);
        const ListenerSnapshot<PhantomOverlapListener> listeners(p->overlapListeners_);
        for (PhantomOverlapListener* l : listeners) l->overlapRemoved(*p, *object);
    }
}

void World::clearPhantomOverlaps(Phantom* phantom)
{
    while (!phantom->overlaps_.empty()) {
        WorldObject* other = phantom->overlaps_.back();
        phantom->overlaps_.pop_back();
        const ListenerSnapshot<PhantomOverlapListener> listeners(phantom->overlapListeners_);
        for (PhantomOverlapListener* l : listeners) l->overlapRemoved(*phantom, *other);
    }
}

// Compares each phantom's native overlaps with those reported so far and
// fires the differences. The events hold references so that a listener may
// remove or release anything.
void World::collectOverlapEvents()
{
    struct Event {
        Phantom* phantom;
        WorldObject* other;
        bool added;
    };
    std::vector<Event> events;
    std::vector<WorldObject*> now;
    for (Phantom* p : phantoms_) {
        btPairCachingGhostObject* ghost = p->native()->ghost();
        now.clear();
        // The broad phase drops a pair some steps after its boxes part; the
        // boxes themselves decide at once.
        const btBroadphaseProxy* own = ghost->getBroadphaseHandle();
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            const btCollisionObject* other = ghost->getOverlappingObject(i);
            const btBroadphaseProxy* proxy = other->getBroadphaseHandle();
            if (own && proxy &&
                !TestAabbAgainstAabb2(own->m_aabbMin, own->m_aabbMax, proxy->m_aabbMin, proxy->m_aabbMax))
                continue;
            if (WorldObject* o = ownerOf(other)) now.push_back(o);
        }
        for (WorldObject* o : p->overlaps_)
            if (std::find(now.begin(), now.end(), o) == now.end()) events.push_back({p, o, false});
        for (WorldObject* o : now)
            if (std::find(p->overlaps_.begin(), p->overlaps_.end(), o) == p->overlaps_.end())
                events.push_back({p, o, true});
    }
    if (events.empty()) return;
    for (Event& e : events) {
        e.phantom->addReference();
        e.other->addReference();
    }
    for (Event& e : events) {
        Phantom* p = e.phantom;
        auto it = std::find(p->overlaps_.begin(), p->overlaps_.end(), e.other);
        bool fire = false;
        if (e.added) {
            if (it == p->overlaps_.end() && p->world_ == this && e.other->world_ == this) {
                p->overlaps_.push_back(e.other);
                fire = true;
            }
        } else if (it != p->overlaps_.end()) {
            p->overlaps_.erase(it);
            fire = true;
        }
        if (!fire) continue;
        const ListenerSnapshot<PhantomOverlapListener> listeners(p->overlapListeners_);
        for (PhantomOverlapListener* l : listeners) {
            if (e.added)
                l->overlapAdded(*p, *e.other);
            else
                l->overlapRemoved(*p, *e.other);
        }
    }
    for (Event& e : events) {
        e.other->removeReference();
        e.phantom->removeReference();
    }
}

// ---------------------------------------------------------- closest points --

bool World::hasClosestPoints(const WorldObject* object, float tolerance) const
{
    if (!object || object->world_ != this || !finite(tolerance)) return false;
    btCollisionObject* self = object->native()->object.get();
    btVector3 low, high;
    self->getCollisionShape()->getAabb(self->getWorldTransform(), low, high);
    const btVector3 pad(btMax(tolerance, 0.0f), btMax(tolerance, 0.0f), btMax(tolerance, 0.0f));
    struct Candidates : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        std::vector<btCollisionObject*> found;
        bool process(const btBroadphaseProxy* proxy) override
        {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (other != self) found.push_back(other);
            return true;
        }
    } candidates;
    candidates.self = self;
    native_->broadphase->aabbTest(low - pad, high + pad, candidates);
    struct AnyPoint : btCollisionWorld::ContactResultCallback {
        bool found = false;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override
        {
            found = true;
            return 0;
        }
    };
    for (btCollisionObject* candidate : candidates.found) {
        const WorldObject* other = ownerOf(candidate);
        if (!other) continue;
        const WorldObject* a = object;
        if (other->isPhantom() && !a->isPhantom()) std::swap(a, other);
        if (filter_ && !filter_->isCollisionEnabled(*a, *other)) continue;
        AnyPoint point;
        point.m_closestDistanceThreshold = tolerance;
        native_->world->contactPairTest(self, candidate, point);
        if (point.found) return true;
    }
    return false;
}

// ------------------------------------------------------------------- rays --

namespace {

struct RayCollector : btCollisionWorld::RayResultCallback {
    const CollisionFilter* filter;
    const RayInput& input;
    std::vector<RayHit>* all;
    RayHit closest;

    RayCollector(const CollisionFilter* f, const RayInput& in, std::vector<RayHit>* out) : filter(f), input(in), all(out)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const WorldObject* object = ownerOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!object) return false;
        return !filter || filter->isRayEnabled(input, *object);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        RayHit hit = makeRayHit(input, r, normalInWorldSpace);
        m_collisionObject = r.m_collisionObject;
        if (all) {
            all->push_back(hit);
            return m_closestHitFraction;
        }
        closest = hit;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

}  // namespace

bool World::castRay(const RayInput& ray, RayHit* hit) const
{
    if (!finite(ray.from) || !finite(ray.to)) return false;
    RayCollector collector(filter_.get(), ray, nullptr);
    native_->world->rayTest(toBt(ray.from), toBt(ray.to), collector);
    if (!collector.hasHit()) return false;
    if (hit) *hit = collector.closest;
    return true;
}

void World::castRayAll(const RayInput& ray, std::vector<RayHit>& hits) const
{
    hits.clear();
    if (!finite(ray.from) || !finite(ray.to)) return;
    RayCollector collector(filter_.get(), ray, &hits);
    native_->world->rayTest(toBt(ray.from), toBt(ray.to), collector);
    std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) { return a.fraction < b.fraction; });
}

// ------------------------------------------------------ native accessors --

btCollisionWorld* nativeWorld(const World& world) { return world.native()->world.get(); }
btBroadphaseInterface* nativeBroadphase(const World& world) { return world.native()->broadphase.get(); }
btCollisionObject* nativeObject(const WorldObject& object) { return object.native()->object.get(); }

}  // namespace phys
