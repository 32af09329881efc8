#pragma once
// The physics kit: shapes, rigid bodies, phantoms and a world that steps
// them, with every collision decision handed to the program's filter. The
// native engine behind it stays inside this folder; no header here names it.
//
// The kit is not thread-safe: every call happens under the program's physics
// lock. Events (objects added, removed and deleted, phantom overlaps) are
// fired outside the native step, so a listener may change the world.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace phys {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
struct Transform {
    Vec3 position;
    Quat rotation;
};

class World;
class WorldObject;
class RigidBody;
class Phantom;
class Shape;

// The kit's bytes in use through its allocation hook (a size header per
// block). The hook is installed once, at the kit's first use.
std::size_t bytesInUse();

// ---------------------------------------------------------------- shapes --

enum class ShapeKind : uint32_t { kSphere, kCapsule, kCylinder, kBox, kConvexVertices, kTransform, kList, kMesh };

// One part of a triangle mesh: 3 indices per triangle, an optional material
// word per triangle (0 when absent).
struct MeshPart {
    const Vec3* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr;
    uint32_t triangleCount = 0;
    const uint32_t* materials = nullptr;
};

// Reference-counted; a creator holds the first reference. Bodies, phantoms
// and container shapes hold one on the shapes they use.
class Shape {
public:
    // A box's convex radius lies outside its half extents.
    static constexpr float kConvexRadius = 0.05f;
    // Shape keys of a mesh: part in the top bits, triangle in the low ones.
    static constexpr uint32_t kTriangleBits = 21;
    static constexpr uint32_t kMaxParts = 1u << (32 - kTriangleBits - 1);
    static constexpr uint32_t kNoShapeKey = 0xFFFFFFFFu;
    static uint32_t makeShapeKey(uint32_t part, uint32_t triangle) { return (part << kTriangleBits) | triangle; }

    // Each returns null on bad input (a non-positive or non-finite size,
    // fewer than one point, a null child, an index past the vertices).
    static Shape* createSphere(float radius);
    // Capsule and cylinder between two points.
    static Shape* createCapsule(const Vec3& a, const Vec3& b, float radius);
    static Shape* createCylinder(const Vec3& a, const Vec3& b, float radius);
    static Shape* createBox(const Vec3& halfExtents);
    static Shape* createConvexVertices(const Vec3* points, uint32_t count);
    static Shape* createTransform(Shape* child, const Transform& transform);
    static Shape* createList(Shape* const* children, uint32_t count);
    // The mesh copies its data.
    static Shape* createMesh(const MeshPart* parts, uint32_t partCount);

    void addReference();
    void removeReference();
    int32_t getReferenceCount() const { return references_; }
    ShapeKind getKind() const { return kind_; }
    // The material of the mesh triangle a key names; 0 for other shapes and
    // for keys outside the mesh.
    uint32_t getMaterial(uint32_t shapeKey) const;
    uint32_t getTriangleCount() const;

    struct Native;
    Native* native() const { return native_; }

private:
    Shape(ShapeKind kind, Native* native) : kind_(kind), native_(native) {}
    ~Shape();
    ShapeKind kind_;
    int32_t references_ = 1;
    Native* native_;
    friend struct ShapeFactory;
};

// ---------------------------------------------------------- world objects --

enum class BroadphaseKind : uint32_t { kNone = 0, kEntity = 1, kPhantom = 2 };
enum class MotionType : uint32_t { kDynamic = 1, kKeyframed = 4, kFixed = 5 };

// Life events of a world object, fired by the kit outside the native step.
class WorldObjectListener {
public:
    virtual ~WorldObjectListener() = default;
    virtual void objectAdded(WorldObject& object) { (void)object; }
    virtual void objectRemoved(WorldObject& object) { (void)object; }
    // The last reference is going; the object is still whole.
    virtual void objectDeleted(WorldObject& object) { (void)object; }
};

// Reference-counted; the creator holds the first reference and a world
// holds one while the object is in it.
class WorldObject {
public:
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    void addReference();
    // At 0 the deleted listeners run, then the object is freed.
    void removeReference();
    int32_t getReferenceCount() const { return references_; }

    uintptr_t getUserData() const { return userData_; }
    void setUserData(uintptr_t data) { userData_ = data; }
    // Null when the object has no name.
    const char* getName() const;
    void setName(const char* name);
    BroadphaseKind getBroadphaseKind() const { return kind_; }
    bool isEntity() const { return kind_ == BroadphaseKind::kEntity; }
    bool isPhantom() const { return kind_ == BroadphaseKind::kPhantom; }
    // The collision filter word. A change takes effect on existing pairs
    // only after `World::updateFilter`.
    uint32_t getFilterInfo() const { return filterInfo_; }
    void setFilterInfo(uint32_t info) { filterInfo_ = info; }
    World* getWorld() const { return world_; }
    Shape* getShape() const { return shape_; }

    void addListener(WorldObjectListener* listener);
    void removeListener(WorldObjectListener* listener);

    struct Native;
    Native* native() const { return native_; }

protected:
    WorldObject(BroadphaseKind kind, Shape* shape, Native* native);
    virtual ~WorldObject();

private:
    friend class World;
    BroadphaseKind kind_;
    int32_t references_ = 1;
    uintptr_t userData_ = 0;
    uint32_t filterInfo_ = 0;
    World* world_ = nullptr;
    Shape* shape_;
    Native* native_;
    std::unique_ptr<char[]> name_;
    std::vector<WorldObjectListener*> listeners_;
};

struct RigidBodyInfo {
    Shape* shape = nullptr;
    float mass = 1.0f;
    // A mass of 0 or below makes any body fixed.
    MotionType motionType = MotionType::kDynamic;
    Vec3 position;
    Quat rotation;
    float friction = 0.5f;
    float restitution = 0.4f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    uint32_t filterInfo = 0;
};

class RigidBody : public WorldObject {
public:
    // Null without a shape.
    static RigidBody* create(const RigidBodyInfo& info);

    Transform getTransform() const;
    void setTransform(const Transform& transform);
    Vec3 getPosition() const;
    Vec3 getLinearVelocity() const;
    void setLinearVelocity(const Vec3& velocity);
    Vec3 getAngularVelocity() const;
    void setAngularVelocity(const Vec3& velocity);
    void applyLinearImpulse(const Vec3& impulse);
    MotionType getMotionType() const { return motionType_; }
    void setMotionType(MotionType type);
    float getMass() const { return mass_; }
    void activate();
    bool isActive() const;

private:
    RigidBody(Shape* shape, Native* native, MotionType type, float mass);
    MotionType motionType_;
    float mass_;
};

class Phantom;
// Overlap start and end of a phantom, fired after the step that found them.
class PhantomOverlapListener {
public:
    virtual ~PhantomOverlapListener() = default;
    virtual void overlapAdded(Phantom& phantom, WorldObject& other) { (void)phantom, (void)other; }
    virtual void overlapRemoved(Phantom& phantom, WorldObject& other) { (void)phantom, (void)other; }
};

// A shape in the world that collides with nothing but records what overlaps
// its bounds.
class Phantom : public WorldObject {
public:
    static Phantom* create(Shape* shape, const Transform& transform, uint32_t filterInfo);

    Transform getTransform() const;
    void setTransform(const Transform& transform);
    // The overlaps reported so far.
    uint32_t getOverlapCount() const { return static_cast<uint32_t>(overlaps_.size()); }
    WorldObject* getOverlap(uint32_t i) const { return i < overlaps_.size() ? overlaps_[i] : nullptr; }

    void addOverlapListener(PhantomOverlapListener* listener);
    void removeOverlapListener(PhantomOverlapListener* listener);

private:
    friend class World;
    Phantom(Shape* shape, Native* native);
    std::vector<WorldObject*> overlaps_;
    std::vector<PhantomOverlapListener*> overlapListeners_;
};

// ------------------------------------------------------------------ world --

// A world ray. The three words after the filter word are the program's
// extended input; the kit passes them through to the filter.
struct RayInput {
    Vec3 from;
    Vec3 to;
    uint32_t filterInfo = 0;
    uint32_t versusMask = 0;
    uint32_t optionBits = 0;
    uint32_t layerMask = 0;
};
struct RayHit {
    WorldObject* object = nullptr;
    float fraction = 1.0f;
    Vec3 point;
    Vec3 normal;
    uint32_t shapeKey = Shape::kNoShapeKey;
};

// The program's collision filter. It runs inside the native step and
// queries: it must only read. A pair test gets the phantom (or the query
// object) as A whenever one side is one.
class CollisionFilter {
public:
    virtual ~CollisionFilter() = default;
    virtual bool isCollisionEnabled(const WorldObject& a, const WorldObject& b) const = 0;
    virtual bool isRayEnabled(const RayInput& ray, const WorldObject& object) const = 0;
};

struct WorldInfo {
    Vec3 gravity{0.0f, -9.8f, 0.0f};
};

class World {
public:
    static World* create(const WorldInfo& info = {});
    // Removes every object (removed events, the world's references dropped),
    // then frees the world and its filter.
    static void destroy(World* world);

    Vec3 getGravity() const;
    void setGravity(const Vec3& gravity);
    // One step of dt seconds; the events it found fire after it.
    void step(float dt);

    // False when the object is null, of the other kind or in a world.
    bool addEntity(RigidBody* body);
    bool removeEntity(RigidBody* body);
    bool addPhantom(Phantom* phantom);
    bool removePhantom(Phantom* phantom);
    void wakeAll();

    // The world owns its filter; null gives every pair and ray a hit.
    void setCollisionFilter(std::unique_ptr<CollisionFilter> filter);
    CollisionFilter* getCollisionFilter() const { return filter_.get(); }
    // Runs the filter again on the object's pairs (after its filter word or
    // anything the filter reads changed).
    void updateFilter(WorldObject* object);

    // The closest hit that the filter allows; false when there is none.
    bool castRay(const RayInput& ray, RayHit* hit) const;
    // Every hit that the filter allows, nearest first.
    void castRayAll(const RayInput& ray, std::vector<RayHit>& hits) const;

    uint32_t getEntityCount() const { return static_cast<uint32_t>(entities_.size()); }
    uint32_t getPhantomCount() const { return static_cast<uint32_t>(phantoms_.size()); }

    struct Native;
    Native* native() const { return native_.get(); }

private:
    World();
    ~World();
    void dropFromPhantoms(WorldObject* object);
    void clearPhantomOverlaps(Phantom* phantom);
    void collectOverlapEvents();

    std::unique_ptr<Native> native_;
    std::unique_ptr<CollisionFilter> filter_;
    std::vector<RigidBody*> entities_;
    std::vector<Phantom*> phantoms_;
};

}  // namespace phys
