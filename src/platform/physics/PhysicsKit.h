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
class Constraint;

// The kit's bytes in use through its allocation hook (a size header per
// block). The hook is installed once, at the kit's first use.
std::size_t bytesInUse();

// Where the kit's native blocks come from. Each block remembers the backend
// that gave it, so a block outlives a change of backend. Null entries (the
// default) use the C allocator. `allocate` may return null.
struct AllocatorBackend {
    void* (*allocate)(std::size_t size, void* context) = nullptr;
    void (*free)(void* block, std::size_t size, void* context) = nullptr;
    void* context = nullptr;
};
void setAllocatorBackend(const AllocatorBackend& backend);

// ---------------------------------------------------------- packed values --

// Damping and gravity factors are stored as the upper 16 bits of their
// float: the low mantissa bits are cut off, so 0.3 reads 0.298828125.
float truncateToHalf(float value);

// Maximum velocities are stored in 8 bits: code 0 is 0.0, codes 1 to 255 a
// geometric table from kMinPackedVelocity to kMaxPackedVelocity. A value
// below the smallest entry packs as 0, any other as the smallest entry not
// below it, and one above the largest entry (infinity too) as the largest.
// NaN packs as 0.
constexpr float kMinPackedVelocity = 0.0099983215f;
constexpr float kMaxPackedVelocity = 10000.0f;
uint8_t packVelocity(float value);
float unpackVelocity(uint8_t code);

// ---------------------------------------------------------------- shapes --

enum class ShapeKind : uint32_t { kSphere, kCapsule, kCylinder, kBox, kConvexVertices, kTransform, kList, kMesh };

// The inner-edge record of a mesh triangle: per edge (v0-v1, v1-v2, v2-v0)
// the angle to the neighbouring triangle across it (0 when they lie in one
// plane, 2 pi when the edge has no neighbour; positive for a convex edge)
// and flag bits (1, 2, 4: the edge is convex; 8, 16, 32: the neighbour's
// normal is flipped).
struct MeshEdgeInfo {
    static constexpr float kNoNeighbour = 6.283185307179586f;
    float angle[3] = {kNoNeighbour, kNoNeighbour, kNoNeighbour};
    uint32_t flags = 0;
};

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
    // `convexRadius`: the rounding kept around the points (finite, >= 0).
    static Shape* createConvexVertices(const Vec3* points, uint32_t count, float convexRadius = kConvexRadius);
    // The convex vertices of the hull of the points (the inner points
    // dropped); null when the points span no hull.
    static Shape* createConvexHull(const Vec3* points, uint32_t count);
    static Shape* createTransform(Shape* child, const Transform& transform);
    static Shape* createList(Shape* const* children, uint32_t count);
    // A list whose children collide only where `enabled` says so (null: all);
    // the list keeps the disabled ones and reports them.
    static Shape* createList(Shape* const* children, uint32_t count, const bool* enabled);
    // The mesh copies its data and builds its bounding-volume tree. With
    // `edgeInfo` it also records, per triangle edge, the angle to the
    // neighbouring triangle, so contacts on inner edges of a flat or convex
    // stretch of the mesh are not pushed against the edge.
    static Shape* createMesh(const MeshPart* parts, uint32_t partCount, bool edgeInfo = false);

    void addReference();
    void removeReference();
    int32_t getReferenceCount() const { return references_; }
    ShapeKind getKind() const { return kind_; }
    // The material of the mesh triangle a key names; 0 for other shapes and
    // for keys outside the mesh.
    uint32_t getMaterial(uint32_t shapeKey) const;
    uint32_t getTriangleCount() const;
    // Whether the mesh carries the inner-edge record (`createMesh`).
    bool hasEdgeInfo() const;
    // The record of the mesh triangle a key names; null without one.
    const MeshEdgeInfo* getEdgeInfo(uint32_t shapeKey) const;
    // The sizes a sphere, capsule or cylinder has now: radius and end points.
    float getRadius() const;
    Vec3 getPointA() const;
    Vec3 getPointB() const;
    // A box's half extents (without the convex radius); zeros for others.
    Vec3 getHalfExtents() const;
    // The points of a convex-vertices shape; empty for other kinds.
    std::vector<Vec3> getVertices() const;
    // The wrapped shapes of a transform (one) or list; 0 / null otherwise.
    uint32_t getChildCount() const;
    Shape* getChild(uint32_t i) const;
    // Whether list child i collides (true for other kinds' children).
    bool isChildEnabled(uint32_t i) const;
    // The placement of a transform shape's child (identity for others).
    Transform getChildTransform() const;
    // A mesh's parts: their vertices, indices and materials (a copy each);
    // false for another kind or a part past the count.
    uint32_t getMeshPartCount() const;
    struct MeshPartData {
        std::vector<Vec3> vertices;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> materials;
    };
    bool getMeshPart(uint32_t part, MeshPartData* out) const;
    // A mesh part's buffers in place, as the mesh keeps them (x, y, z floats;
    // three 32-bit indices per triangle); false as `getMeshPart`.
    struct MeshPartView {
        const void* vertexBase = nullptr;
        uint32_t vertexStride = 0;
        uint32_t vertexCount = 0;
        const void* indexBase = nullptr;
        uint32_t indexStride = 0;
        uint32_t triangleCount = 0;
    };
    bool getMeshPartView(uint32_t part, MeshPartView* out) const;
    // The rounding kept around a convex shape.
    float getConvexRadius() const;
    // Resizes a sphere, capsule or cylinder in place (a sphere reads only
    // the radius). False, nothing changed, on bad input or another kind. A
    // world sees the new size once the object is taken out and added again.
    bool resize(const Vec3& a, const Vec3& b, float radius);

    struct Native;
    // Room for the native side inside the shape itself.
    static constexpr size_t kNativeBytes = 160;
    Native* native() const { return native_; }

private:
    // The native side is moved into the shape's own storage.
    Shape(ShapeKind kind, Native&& native);
    ~Shape();
    ShapeKind kind_;
    int32_t references_ = 1;
    alignas(16) unsigned char nativeStorage_[kNativeBytes];
    Native* native_;
    friend struct ShapeFactory;
};

// The volume mass properties of a solid shape of uniform density: volume,
// mass, centre of mass and the inertia tensor about the centre of mass (row
// major, symmetric), all in the shape's frame. A box counts with its half
// extents, a hull with its points; the convex radius adds nothing.
struct MassProperties {
    float volume = 0.0f;
    float mass = 0.0f;
    Vec3 centerOfMass;
    float inertia[3][3] = {};
};
// False, with every value 0, for shapes without volume (meshes, flat hulls)
// and for a mass that is not positive and finite. A list shares the mass
// among its children by their volumes.
bool computeShapeVolumeMassProperties(const Shape* shape, float mass, MassProperties* out);

// ---------------------------------------------------------- world objects --

enum class BroadphaseKind : uint32_t { kNone = 0, kEntity = 1, kPhantom = 2 };

// How a body moves. The three dynamic kinds differ only in their inertia:
// DYNAMIC and BOX_INERTIA use the body's diagonal inertia as it is,
// SPHERE_INERTIA the largest of its three elements on every axis. KEYFRAMED
// bodies move by their velocities alone and push dynamic bodies with
// infinite mass; FIXED bodies never move.
enum class MotionType : uint32_t { kDynamic = 1, kSphereInertia = 2, kBoxInertia = 3, kKeyframed = 4, kFixed = 5 };
inline bool isDynamicMotion(MotionType type)
{
    return type == MotionType::kDynamic || type == MotionType::kSphereInertia || type == MotionType::kBoxInertia;
}

// A short list of listeners: up to two are kept in place, more in an
// allocated array, so that the usual object with one or two listeners
// allocates nothing for them.
template <class T>
class ListenerList {
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* const* begin() const { return spilled() ? more_.data() : inline_; }
    T* const* end() const { return begin() + size_; }
    T** begin() { return spilled() ? more_.data() : inline_; }
    T** end() { return begin() + size_; }
    T* operator[](std::size_t i) const { return begin()[i]; }

    void push_back(T* item)
    {
        if (size_ < kInline) {
            inline_[size_++] = item;
            return;
        }
        if (size_ == kInline) more_.assign(inline_, inline_ + kInline);
        more_.push_back(item);
        ++size_;
    }
    // Removes [first, last), the later entries moving up (order kept).
    T** erase(T** first, T** last)
    {
        T** stop = end();
        T** to = first;
        for (T** from = last; from != stop; ++from) *to++ = *from;
        const std::size_t kept = static_cast<std::size_t>(to - begin());
        if (spilled()) {
            more_.resize(kept);
            if (kept <= kInline) {
                for (std::size_t i = 0; i < kept; ++i) inline_[i] = more_[i];
                std::vector<T*>().swap(more_);
            }
        }
        size_ = kept;
        return first;
    }

private:
    static constexpr std::size_t kInline = 2;
    bool spilled() const { return size_ > kInline; }
    std::size_t size_ = 0;
    T* inline_[kInline] = {};
    std::vector<T*> more_;
};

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
    // Replaces the shape (the object takes a reference on the new one and
    // drops the old). In a world the object's bounds are recomputed and its
    // pairs dropped, to be found again with the new shape. Nothing for null.
    void setShape(Shape* shape);

    void addListener(WorldObjectListener* listener);
    void removeListener(WorldObjectListener* listener);

    // Keyed 64-bit values that data files give an object; a clone copies
    // them. Setting a key again replaces its value.
    struct Property {
        uint32_t key = 0;
        uint64_t value = 0;
    };
    void setProperty(uint32_t key, uint64_t value);
    // False, `value` untouched, when the key is not set.
    bool getProperty(uint32_t key, uint64_t* value) const;
    const std::vector<Property>& getProperties() const { return properties_; }

    struct Native;
    Native* native() const { return native_; }

protected:
    WorldObject(BroadphaseKind kind, Shape* shape, Native* native);
    void copyPropertiesFrom(const WorldObject& other) { properties_ = other.properties_; }
    virtual ~WorldObject();

private:
    friend class World;
    BroadphaseKind kind_;
    int32_t references_ = 1;
    uintptr_t userData_ = 0;
    uint32_t filterInfo_ = 0;
    World* world_ = nullptr;
    uint32_t worldIndex_ = 0;  // the place in the world's list
    Shape* shape_;
    // The native side lives in the object itself, moved in from the one the
    // object was made with.
    alignas(void*) unsigned char nativeStorage_[2 * sizeof(void*)];
    Native* native_;
    std::unique_ptr<char[]> name_;
    ListenerList<WorldObjectListener> listeners_;
    std::vector<Property> properties_;
};

// One contact point of a body, as the body's contact listeners get it:
// `a` is always the listening body, the normal points from `b` at `a`, and
// the distance is the signed separation (negative: overlap).
struct ContactEvent {
    Vec3 position;
    Vec3 normal;
    float distance = 0.0f;
    RigidBody* a = nullptr;
    uint32_t shapeKeyA = Shape::kNoShapeKey;
    RigidBody* b = nullptr;
    uint32_t shapeKeyB = Shape::kNoShapeKey;
    // Always false: the world has no time-of-impact contacts.
    bool timeOfImpact = false;
};
// The contact events of one body, fired after the native step on the
// stepping thread (and for the body's points when it leaves its world).
// A point is added when the narrow phase first finds it, confirmed once
// when its distance first falls to 0 or below, and removed when it goes.
// Every step with points between two bodies processes all of them at once.
class BodyContactListener {
public:
    virtual ~BodyContactListener() = default;
    virtual void contactPointAdded(const ContactEvent& event) { (void)event; }
    virtual void contactPointRemoved(const ContactEvent& event) { (void)event; }
    virtual void contactPointConfirmed(const ContactEvent& event) { (void)event; }
    virtual void contactProcess(const ContactEvent* points, uint32_t count) { (void)points, (void)count; }
};

struct RigidBodyInfo {
    Shape* shape = nullptr;
    // A mass of 0 or below makes any body fixed; the body keeps the mass it
    // had (none) should it later become dynamic.
    float mass = 1.0f;
    // The diagonal inertia in the body's frame; (0, 0, 0) computes it from
    // the shape's volume for the mass.
    Vec3 inertia;
    MotionType motionType = MotionType::kDynamic;
    Vec3 position;
    Quat rotation;
    float friction = 0.5f;
    float restitution = 0.4f;
    // Exponential decay rates per second: v(t) = v(0) e^(-d t).
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float gravityFactor = 1.0f;
    float maxLinearVelocity = 200.0f;
    float maxAngularVelocity = 200.0f;
    uint32_t filterInfo = 0;
    // Continuous collision: above this speed per step (0: off) the body is
    // swept as a sphere of the radius.
    float ccdMotionThreshold = 0.0f;
    float ccdSweptSphereRadius = 0.0f;
};

// A rigid body. Its centre of mass is its origin. Changing the motion type
// keeps the dynamic motion (mass and inertia) for the way back; a change
// between fixed, keyframed and dynamic takes the body out of its world's
// native simulation and puts it back.
class RigidBody : public WorldObject {
public:
    // Null without a shape or with a position that is not finite.
    static RigidBody* create(const RigidBodyInfo& info);
    // A new body out of any world with this one's shape, transform, motion,
    // velocities, material, limits, filter word and name. It carries no user
    // data and no listeners.
    RigidBody* clone() const;

    Transform getTransform() const;
    // The transform setters ignore a position that is not finite and
    // normalise the rotation.
    // Wakes the body unless `wake` is false.
    void setTransform(const Transform& transform, bool wake = true);
    Vec3 getPosition() const;
    void setPosition(const Vec3& position);
    Quat getRotation() const;
    void setRotation(const Quat& rotation);
    Vec3 getCenterOfMassInWorld() const { return getPosition(); }

    // Velocity setters and impulses ignore vectors that are not finite.
    // Setters and impulses on a FIXED body, and impulses on a KEYFRAMED one,
    // do nothing. Each activates the body first.
    Vec3 getLinearVelocity() const;
    void setLinearVelocity(const Vec3& velocity);
    Vec3 getAngularVelocity() const;
    void setAngularVelocity(const Vec3& velocity);
    void applyLinearImpulse(const Vec3& impulse);
    // Angular velocity += inverse world inertia x impulse.
    void applyAngularImpulse(const Vec3& impulse);
    // An impulse at a world point.
    void applyPointImpulse(const Vec3& impulse, const Vec3& point);

    // The velocities that carry the body from where it is to the target in
    // one step of 1 / inverseStep seconds. Each one whose output is null is
    // set on the body, which is activated first. Nothing for a target or an
    // inverse step that is not finite.
    void applyHardKeyframe(const Vec3& position, const Quat& rotation, float inverseStep, Vec3* linearOut = nullptr,
                           Vec3* angularOut = nullptr);

    MotionType getMotionType() const { return motion_.type; }
    void setMotionType(MotionType type);
    float getCcdMotionThreshold() const;
    float getCcdSweptSphereRadius() const;

    // The mass of the dynamic motion, kept while the body is fixed or
    // keyframed; 0 is infinite mass.
    float getMass() const { return motion_.mass; }
    // 0 while the body is fixed or keyframed, or has infinite mass.
    float getInverseMass() const;
    // Negative and non-finite masses are ignored; the inertia stays.
    void setMass(float mass);
    Vec3 getLocalInertia() const { return motion_.inertia; }
    // Negative and non-finite elements are ignored.
    void setLocalInertia(const Vec3& inertia);

    // NaN is ignored; a factor that is not finite too.
    float getLinearDamping() const { return motion_.linearDamping; }
    float getAngularDamping() const { return motion_.angularDamping; }
    void setLinearDamping(float damping);
    void setAngularDamping(float damping);
    float getGravityFactor() const { return motion_.gravityFactor; }
    void setGravityFactor(float factor);
    // Speeds of dynamic bodies are clamped to these after every step. The
    // setters store the packed form and ignore NaN.
    float getMaxLinearVelocity() const { return unpackVelocity(motion_.maxLinear); }
    float getMaxAngularVelocity() const { return unpackVelocity(motion_.maxAngular); }
    void setMaxLinearVelocity(float velocity);
    void setMaxAngularVelocity(float velocity);
    float getFriction() const;
    float getRestitution() const;
    // Values that are not finite are ignored.
    void setFriction(float friction);
    void setRestitution(float restitution);

    void activate();
    // The body sleeps at once (a moving one too); it wakes by a velocity
    // change, an impulse, activation or a touch of an active body.
    void requestDeactivation();
    // False for FIXED bodies and sleeping ones.
    bool isActive() const;
    // Off: the body never falls asleep by itself.
    void enableDeactivation(bool enable);
    bool isDeactivationEnabled() const { return motion_.deactivation; }
    // True while a body that was dynamic is keyframed: its dynamic motion is
    // kept for the way back.
    bool hasSavedMotion() const { return motion_.savedMotion; }

    // Null and repeated listeners are ignored. A listener may remove itself
    // (or another) while it is called.
    void addContactListener(BodyContactListener* listener);
    void removeContactListener(BodyContactListener* listener);
    const ListenerList<BodyContactListener>& getContactListeners() const { return contactListeners_; }

protected:
    // For subclasses: `make` constructs the body object around the native
    // body that `create` built from the record (null: nothing is built).
    RigidBody(Shape* shape, Native* native);
    using Maker = RigidBody* (*)(Shape* shape, Native* native);
    static RigidBody* create(const RigidBodyInfo& info, Maker make);

private:
    friend class World;
    ListenerList<BodyContactListener> contactListeners_;
    void changeMotion(MotionType type, float mass);
    // Puts the motion type, mass, inertia and activation into the native body.
    void applyMotion();
    void applyGravity();
    void clampVelocities();
    // Keyframed bodies and dynamic ones without mass.
    bool movesByVelocity() const
    {
        return motion_.type == MotionType::kKeyframed || (isDynamicMotion(motion_.type) && !(motion_.mass > 0.0f));
    }
    bool isSimulated() const { return isDynamicMotion(motion_.type) && motion_.mass > 0.0f; }

    // Everything a clone copies besides the native body's own state.
    struct Motion {
        MotionType type = MotionType::kDynamic;
        float mass = 0.0f;
        Vec3 inertia;
        float linearDamping = 0.0f;
        float angularDamping = 0.0f;
        float gravityFactor = 1.0f;
        uint8_t maxLinear = 0;
        uint8_t maxAngular = 0;
        bool deactivation = true;
        bool savedMotion = false;
    };
    Motion motion_;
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
    struct Aabb {
        Vec3 min, max;
    };
    static Phantom* create(Shape* shape, const Transform& transform, uint32_t filterInfo);
    // A phantom that is an axis-aligned box (a box shape without rotation);
    // null when a corner is not finite or min exceeds max.
    static Phantom* createAabb(const Aabb& box, uint32_t filterInfo);
    // A new phantom out of any world with this one's shape (or box),
    // transform, filter word, name and properties; no user data, no
    // listeners, no overlaps.
    Phantom* clone() const;
    // The box of an axis-aligned box phantom; null for shape phantoms.
    const Aabb* getAabb() const { return isAabb_ ? &aabb_ : nullptr; }
    bool isShapePhantom() const { return !isAabb_; }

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
    Aabb aabb_{};
    bool isAabb_ = false;
    std::vector<WorldObject*> overlaps_;
    std::vector<PhantomOverlapListener*> overlapListeners_;
};

// ------------------------------------------------------- physics systems --

// Bodies, phantoms and the constraints between the bodies, entering and
// leaving a world as one. Reference counted; the system holds one reference
// on each member.
class PhysicsSystem {
public:
    static PhysicsSystem* create();
    void addReference() { ++references_; }
    void removeReference();
    int32_t getReferenceCount() const { return references_; }

    // Null and repeated members are ignored.
    void addRigidBody(RigidBody* body);
    void addPhantom(Phantom* phantom);
    void addConstraint(Constraint* constraint);
    const std::vector<RigidBody*>& getRigidBodies() const { return bodies_; }
    const std::vector<Phantom*>& getPhantoms() const { return phantoms_; }
    const std::vector<Constraint*>& getConstraints() const { return constraints_; }
    // Drops every member and its reference.
    void removeAll();

    // A new system out of any world: a clone of every body and phantom
    // (sharing their shapes) and of every constraint, joined to the cloned
    // bodies. A constraint whose body is not a member is left out. Null when
    // a member cannot be cloned.
    PhysicsSystem* clone() const;

private:
    PhysicsSystem() = default;
    ~PhysicsSystem();
    int32_t references_ = 1;
    std::vector<RigidBody*> bodies_;
    std::vector<Phantom*> phantoms_;
    std::vector<Constraint*> constraints_;
};

// ------------------------------------------------------------------ world --

// A contact the step found between two bodies, reported after the step.
struct ContactPoint {
    RigidBody* a = nullptr;
    RigidBody* b = nullptr;
    Vec3 position;
    Vec3 normal;  // on b, pointing at a
    float distance = 0.0f;
};
class ContactListener {
public:
    virtual ~ContactListener() = default;
    virtual void contactPoint(const ContactPoint& contact) = 0;
};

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
    // Objects closer than this count as touching.
    float collisionTolerance = 0.02f;
    // The world's bounds, a cube of this half size about the origin: a body
    // whose bounds leave it becomes FIXED after the step. 0: unbounded.
    float borderHalfExtent = 0.0f;
    int32_t solverIterations = 10;
};

class World {
public:
    static World* create(const WorldInfo& info = {});
    // Removes every object (removed events, the world's references dropped),
    // then frees the world and its filter.
    static void destroy(World* world);

    Vec3 getGravity() const;
    // Each body falls with the world's gravity times its gravity factor.
    void setGravity(const Vec3& gravity);
    // One step of dt seconds: keyframed bodies move by their velocities,
    // dynamic ones are simulated and their speeds clamped to their maxima;
    // the events the step found fire after it.
    void step(float dt);

    // False when the object is null, of the other kind or in a world.
    bool addEntity(RigidBody* body);
    bool removeEntity(RigidBody* body);
    bool addPhantom(Phantom* phantom);
    bool removePhantom(Phantom* phantom);
    // Each member not in a world joins (constraints after the bodies);
    // each member of this world leaves.
    void addPhysicsSystem(PhysicsSystem* system);
    void removePhysicsSystem(PhysicsSystem* system);
    // The listed bodies of this world leave it; others are skipped.
    void removeEntityBatch(RigidBody* const* bodies, uint32_t count);
    void wakeAll();
    // Bodies that are asleep (FIXED ones never are).
    void wakeAllSleeping();
    const std::vector<RigidBody*>& getEntities() const { return entities_; }
    const WorldInfo& getInfo() const { return info_; }

    // Listeners get the step's contacts after the step (null ignored).
    void addContactListener(ContactListener* listener);
    void removeContactListener(ContactListener* listener);

    // The world owns its filter; null gives every pair and ray a hit.
    void setCollisionFilter(std::unique_ptr<CollisionFilter> filter);
    CollisionFilter* getCollisionFilter() const { return filter_.get(); }
    // Runs the filter again on the object's pairs (after its filter word or
    // anything the filter reads changed). Nothing for an object of another
    // world or none.
    void updateFilter(WorldObject* object);
    // How many filter updates the world has run on its objects.
    uint64_t getFilterUpdateCount() const { return filterUpdates_; }

    // Whether any object the filter pairs with this one (of this world) lies
    // within the tolerance of it, touching or overlapping counted.
    bool hasClosestPoints(const WorldObject* object, float tolerance) const;

    // The closest hit that the filter allows; false when there is none.
    bool castRay(const RayInput& ray, RayHit* hit) const;
    // Every hit that the filter allows, nearest first.
    void castRayAll(const RayInput& ray, std::vector<RayHit>& hits) const;

    // How long the last step's diff and dispatch of the bodies' contact
    // events took, in nanoseconds.
    uint64_t getContactDispatchNanoseconds() const { return contactDispatchNs_; }

    uint32_t getEntityCount() const { return static_cast<uint32_t>(entities_.size()); }
    uint32_t getPhantomCount() const { return static_cast<uint32_t>(phantoms_.size()); }

    struct Native;
    Native* native() const { return native_.get(); }

private:
    World();
    ~World();
    // Moves the awake bodies that move by velocity, before the native step.
    void moveKinematicBodies(float dt);
    // After each native tick.
    void endTick();
    void dropFromPhantoms(WorldObject* object);
    void clearPhantomOverlaps(Phantom* phantom);
    void collectOverlapEvents();
    template <class T>
    static void takeOut(std::vector<T*>& list, uint32_t index);
    void fixBodiesOutside();
    void dispatchContacts();
    // Diffs the manifolds against the points seen before and fires the
    // bodies' contact events.
    void dispatchBodyContacts();
    // Removed events for the points a body leaving the world still has.
    void dropBodyContacts(RigidBody* body);

    WorldInfo info_;
    std::vector<ContactListener*> contactListeners_;
    std::unique_ptr<Native> native_;
    std::unique_ptr<CollisionFilter> filter_;
    std::vector<RigidBody*> entities_;
    std::vector<Phantom*> phantoms_;
    uint64_t filterUpdates_ = 0;
    uint64_t contactDispatchNs_ = 0;
};

}  // namespace phys
