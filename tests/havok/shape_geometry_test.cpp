// Vertex read-back of kit shapes: extreme points, geometry copies, centroids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "havok/collision/ShapeGeometry.h"
#include "platform/physics/PhysicsKit.h"

namespace {

Hw::cVec4 p4(float x, float y, float z, float w = 0.0f) { return Hw::cVec4{{x, y, z}, w}; }

struct ShapeRef {
    phys::Shape* shape;
    explicit ShapeRef(phys::Shape* s) : shape(s) {}
    ~ShapeRef()
    {
        if (shape) shape->removeReference();
    }
};

phys::Shape* cubeHull()
{
    std::vector<phys::Vec3> pts;
    for (int i = 0; i < 8; ++i) pts.push_back({(i & 1) ? -1.0f : 1.0f, (i & 2) ? -1.0f : 1.0f, (i & 4) ? -1.0f : 1.0f});
    return phys::Shape::createConvexVertices(pts.data(), 8);
}

Hw::cMatrix translation(float x, float y, float z)
{
    return Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

}  // namespace

TEST(ShapeGeometry, ExtremePointsOfACubeFollowTheDirectionOrder)
{
    ShapeRef cube(cubeHull());
    Hw::cVec4 points[8] = {};
    float proj[8];
    for (float& p : proj) p = ShapeGeometry::kProjectionStart;
    ShapeGeometry::findExtremePoints(points, proj, {10, 0, 0}, cube.shape, translation(10, 0, 0));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(points[i].x, 10.0f + ((i & 1) ? -1.0f : 1.0f)) << i;
        EXPECT_FLOAT_EQ(points[i].y, (i & 2) ? -1.0f : 1.0f) << i;
        EXPECT_FLOAT_EQ(points[i].z, (i & 4) ? -1.0f : 1.0f) << i;
        EXPECT_NEAR(proj[i], std::sqrt(3.0f), 1e-5f);
    }
}

TEST(ShapeGeometry, TiesGoToTheLaterPointAndNaNNeverReplaces)
{
    Hw::cVec4 points[8] = {};
    float proj[8];
    for (float& p : proj) p = ShapeGeometry::kProjectionStart;
    ShapeGeometry::addExtremePoint(points, proj, {0, 0, 0}, p4(1, 0, 0, 1));
    ShapeGeometry::addExtremePoint(points, proj, {0, 0, 0}, p4(0, 1, 0, 2));  // same projection on direction 0
    EXPECT_EQ(points[0].w, 2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ShapeGeometry::addExtremePoint(points, proj, {0, 0, 0}, p4(nan, 5, 5, 3));
    EXPECT_EQ(points[0].w, 2.0f);
    // A point at the centre reaches no direction (the start is above 0).
    Hw::cVec4 before = points[7];
    ShapeGeometry::addExtremePoint(points, proj, {0, 0, 0}, p4(0, 0, 0, 4));
    EXPECT_EQ(points[7].w, before.w);
}

TEST(ShapeGeometry, ShapesWithoutVerticesChangeNothing)
{
    ShapeRef box(phys::Shape::createBox({1, 1, 1}));
    ShapeRef sphere(phys::Shape::createSphere(1.0f));
    ShapeRef capsule(phys::Shape::createCapsule({0, 0, 0}, {0, 1, 0}, 0.5f));
    phys::Shape* children[1] = {cubeHull()};
    ShapeRef list(phys::Shape::createList(children, 1));
    children[0]->removeReference();
    for (phys::Shape* s : {box.shape, sphere.shape, capsule.shape, list.shape}) {
        Hw::cVec4 points[8] = {};
        float proj[8];
        for (float& p : proj) p = ShapeGeometry::kProjectionStart;
        ShapeGeometry::findExtremePointsLocal(points, proj, {0, 0, 0}, s);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(proj[i], ShapeGeometry::kProjectionStart);
        ShapeGeometry::Geometry g;
        ShapeGeometry::collectGeometryLocal(g, s);
        EXPECT_TRUE(g.vertices.empty());
        Hw::cVec4 sum = p4(1, 2, 3, 4);
        ShapeGeometry::computeCentroidLocal(sum, s);
        EXPECT_EQ(sum.x, 1.0f);
        EXPECT_EQ(sum.w, 4.0f);
    }
}

TEST(ShapeGeometry, MeshPartsOffsetTheirTrianglesAndCentroidCountsAllVertices)
{
    const phys::Vec3 a[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const uint32_t ia[6] = {0, 1, 2, 1, 3, 2};
    const phys::Vec3 b[3] = {{5, 0, 0}, {6, 0, 0}, {5, 0, 1}};
    const uint32_t ib[3] = {0, 1, 2};
    phys::MeshPart parts[2];
    parts[0].vertices = a, parts[0].vertexCount = 4, parts[0].indices = ia, parts[0].triangleCount = 2;
    parts[1].vertices = b, parts[1].vertexCount = 3, parts[1].indices = ib, parts[1].triangleCount = 1;
    ShapeRef mesh(phys::Shape::createMesh(parts, 2));
    ASSERT_NE(mesh.shape, nullptr);
    ShapeGeometry::Geometry g;
    ShapeGeometry::collectGeometry(g, mesh.shape, translation(0, 2, 0));
    ASSERT_EQ(g.vertices.size(), 7u);
    ASSERT_EQ(g.triangles.size(), 3u);
    EXPECT_EQ(g.triangles[2].a, 4);
    EXPECT_EQ(g.triangles[2].b, 5);
    EXPECT_EQ(g.triangles[2].c, 6);
    EXPECT_EQ(g.triangles[0].material, 0u);
    EXPECT_FLOAT_EQ(g.vertices[4].x, 5.0f);
    EXPECT_FLOAT_EQ(g.vertices[4].y, 2.0f);
    EXPECT_EQ(g.vertices[4].w, 0.0f);
    Hw::cVec4 sum = p4(0, 0, 0, 0);
    ShapeGeometry::computeCentroidLocal(sum, mesh.shape);
    EXPECT_FLOAT_EQ(sum.x, (0 + 1 + 0 + 1 + 5 + 6 + 5) / 7.0f);
    EXPECT_FLOAT_EQ(sum.z, 3.0f / 7.0f);
}

TEST(ShapeGeometry, MeshPartStridesAndLowIndexBits)
{
    struct Case {
        uint32_t stride;
        float w;
    };
    for (Case c : {Case{12, 0.0f}, Case{16, 7.0f}}) {
        std::vector<uint8_t> verts(3 * c.stride);
        for (int i = 0; i < 3; ++i) {
            float v[4] = {float(i), 1.0f, 2.0f, 7.0f};
            std::memcpy(&verts[i * c.stride], v, c.stride);
        }
        // 16-byte triangles; index 65538 reads as 2.
        uint32_t tri[4] = {0, 65537, 65538, 0xDEAD};
        ShapeGeometry::MeshPart part;
        part.vertexBase = verts.data(), part.vertexStride = c.stride, part.vertexCount = 3;
        part.indexBase = tri, part.indexStride = 16, part.triangleCount = 1;
        ShapeGeometry::Geometry g;
        ShapeGeometry::collectMeshPart(g, part, ShapeGeometry::identity(), 10);
        ASSERT_EQ(g.vertices.size(), 3u);
        EXPECT_EQ(g.vertices[2].x, 2.0f);
        EXPECT_EQ(g.vertices[1].w, c.w) << c.stride;
        ASSERT_EQ(g.triangles.size(), 1u);
        EXPECT_EQ(g.triangles[0].a, 10);
        EXPECT_EQ(g.triangles[0].b, 11);
        EXPECT_EQ(g.triangles[0].c, 12);
    }
}

TEST(ShapeGeometry, ConvexVerticesAreReadAsMadeAndPlaced)
{
    ShapeRef cube(cubeHull());
    ShapeGeometry::Geometry g;
    Hw::cMatrix scale2{{{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    ShapeGeometry::collectGeometry(g, cube.shape, scale2);
    ASSERT_EQ(g.vertices.size(), 8u);
    EXPECT_TRUE(g.triangles.empty());
    EXPECT_FLOAT_EQ(g.vertices[0].x, 2.0f);
    EXPECT_FLOAT_EQ(g.vertices[1].x, -2.0f);
    Hw::cVec4 sum = p4(0, 0, 0, 0);
    ShapeGeometry::computeCentroid(sum, cube.shape, translation(1, 2, 3));
    EXPECT_FLOAT_EQ(sum.x, 1.0f);
    EXPECT_FLOAT_EQ(sum.y, 2.0f);
    EXPECT_FLOAT_EQ(sum.z, 3.0f);
}
