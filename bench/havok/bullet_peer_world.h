#pragma once
// The peer side of the cast benchmarks: a plain Bullet collision world
// holding a static triangle mesh and further static objects, each object at
// a position with a filter group and mask. The world owns its shapes, so
// objects leave the world before any shape goes.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace benchworld {

struct BulletPeerWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<int> indices;
    std::vector<btScalar> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> mesh;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    BulletPeerWorld() = default;
    BulletPeerWorld(const BulletPeerWorld&) = delete;
    BulletPeerWorld& operator=(const BulletPeerWorld&) = delete;
    ~BulletPeerWorld()
    {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }

    // The mesh of the points (x, y, z members) and triangle corner indices.
    template <class Points, class Indices>
    btBvhTriangleMeshShape* buildMesh(const Points& points, const Indices& corners)
    {
        for (const auto& v : points) vertices.insert(vertices.end(), {v.x, v.y, v.z});
        indices.assign(corners.begin(), corners.end());
        array = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                                             int(points.size()), vertices.data(), 3 * sizeof(btScalar));
        mesh = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
        return mesh.get();
    }
    template <class Shape>
    Shape* own(std::unique_ptr<Shape> shape)
    {
        Shape* s = shape.get();
        shapes.push_back(std::move(shape));
        return s;
    }
    void add(btCollisionShape* shape, btVector3 at, int group, int mask)
    {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addCollisionObject(o.get(), group, mask);
        objects.push_back(std::move(o));
    }
};

}  // namespace benchworld
