#pragma once
// The kit's native side, shared by its own source files only.
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/physics/PhysicsKit.h"

namespace phys {

struct Shape::Native {
    std::unique_ptr<btCollisionShape> shape;
    std::vector<Shape*> children;  // one reference each
    std::vector<bool> enabled;     // per list child; empty: all enabled
    // The sizes the shape was made with: a sphere's, capsule's or
    // cylinder's radius, a capsule's or cylinder's end points, a box's half
    // extents (without the convex radius).
    float radius = 0.0f;
    Vec3 a, b;
    Vec3 halfExtents;
    // Mesh data, owned here because the native mesh only points at it.
    struct Part {
        std::vector<float> vertices;
        std::vector<int> indices;
        std::vector<uint32_t> materials;
        // Per triangle when the mesh has its inner-edge record.
        std::vector<MeshEdgeInfo> edges;
    };
    std::vector<Part> parts;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    bool hasEdges = false;
};

// Fills the inner-edge record of every triangle of the parts: triangles
// that share an edge (vertices at equal positions, in any part) get the
// angle between them, with the conventions of Bullet's btTriangleInfo. The
// triangles are shared among up to `workers` threads (the caller's one of
// them).
void computeMeshEdges(std::vector<Shape::Native::Part>& parts, uint32_t workers = 1);

// The native sides of a world and an object, for the kit's query file.
btCollisionWorld* nativeWorld(const World& world);
btBroadphaseInterface* nativeBroadphase(const World& world);
btCollisionObject* nativeObject(const WorldObject& object);

// The native convex ray cast is iterative and off by up to a few 1e-3 on
// curved and box surfaces: a ray hit on a sphere or box object is
// recomputed in closed form. False when the exact ray misses (a grazing
// hit), in which case the hit stays as found.
bool refineRayHit(const btCollisionObject* object, const btVector3& from, const btVector3& to, btScalar& fraction,
                  btVector3& normal);
// A native ray hit as the kit reports it: world normal, refined fraction
// (written back into the native result), point and shape key.
RayHit makeRayHit(const RayInput& input, btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace);

inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(const Vec3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }
inline bool finite(const Quat& q) { return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w); }
inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform toBt(const Transform& t) { return btTransform(toBt(t.rotation), toBt(t.position)); }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Transform fromBt(const btTransform& t) { return {fromBt(t.getOrigin()), fromBt(t.getRotation())}; }

}  // namespace phys
