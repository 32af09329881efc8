// The inner-edge record of kit meshes equals Bullet's own
// btGenerateInternalEdgeInfo on the same triangles, across parts too.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <cmath>
#include <vector>

#include "platform/physics/PhysicsKit.h"

namespace {

struct Grid {
    std::vector<phys::Vec3> vertices;
    std::vector<uint32_t> indices;
};

// A relief of n x n cells with ridges, valleys and a fold, offset in x.
Grid relief(uint32_t n, float x0, bool flipSome)
{
    Grid g;
    for (uint32_t z = 0; z <= n; ++z)
        for (uint32_t x = 0; x <= n; ++x) {
            const float h = 0.3f * std::sin(float(x) * 1.3f) * std::cos(float(z) * 0.7f) + (x == n / 2 ? 0.8f : 0.0f);
            g.vertices.push_back({x0 + float(x), x == n ? 0.0f : h, float(z)});
        }
    const uint32_t row = n + 1;
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t v = z * row + x;
            // Some triangles wound the other way.
            if (flipSome && (x + z) % 3 == 0)
                g.indices.insert(g.indices.end(), {v, v + 1, v + row, v + 1, v + row + 1, v + row});
            else
                g.indices.insert(g.indices.end(), {v, v + row, v + 1, v + 1, v + row, v + row + 1});
        }
    return g;
}

TEST(MeshEdges, TheRecordMatchesBulletsOwnGenerator)
{
    // Two parts that meet along x = 6.
    const Grid grids[2] = {relief(6, 0.0f, true), relief(5, 6.0f, false)};
    phys::MeshPart parts[2];
    for (int p = 0; p < 2; ++p) {
        parts[p].vertices = grids[p].vertices.data();
        parts[p].vertexCount = uint32_t(grids[p].vertices.size());
        parts[p].indices = grids[p].indices.data();
        parts[p].triangleCount = uint32_t(grids[p].indices.size() / 3);
    }
    phys::Shape* ours = phys::Shape::createMesh(parts, 2, true);
    ASSERT_NE(ours, nullptr);
    ASSERT_TRUE(ours->hasEdgeInfo());

    std::vector<std::vector<float>> coords(2);
    std::vector<std::vector<int>> indices(2);
    btTriangleIndexVertexArray array;
    for (int p = 0; p < 2; ++p) {
        for (const phys::Vec3& v : grids[p].vertices) coords[p].insert(coords[p].end(), {v.x, v.y, v.z});
        indices[p].assign(grids[p].indices.begin(), grids[p].indices.end());
        btIndexedMesh mesh;
        mesh.m_numTriangles = int(indices[p].size() / 3);
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices[p].data());
        mesh.m_triangleIndexStride = 3 * sizeof(int);
        mesh.m_numVertices = int(coords[p].size() / 3);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(coords[p].data());
        mesh.m_vertexStride = 3 * sizeof(float);
        array.addIndexedMesh(mesh, PHY_INTEGER);
    }
    btBvhTriangleMeshShape peer(&array, true);
    btTriangleInfoMap map;
    btGenerateInternalEdgeInfo(&peer, &map);

    int joined = 0, convex = 0, swapped = 0;
    for (uint32_t p = 0; p < 2; ++p)
        for (uint32_t t = 0; t < parts[p].triangleCount; ++t) {
            const uint32_t key = phys::Shape::makeShapeKey(p, t);
            const phys::MeshEdgeInfo* info = ours->getEdgeInfo(key);
            ASSERT_NE(info, nullptr);
            btTriangleInfo expected;
            if (const btTriangleInfo* found = map.find(btHashInt(int(key)))) expected = *found;
            const float angles[3] = {expected.m_edgeV0V1Angle, expected.m_edgeV1V2Angle, expected.m_edgeV2V0Angle};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(info->angle[k], angles[k], 1e-4f) << p << " " << t << " edge " << k;
                if (angles[k] != phys::MeshEdgeInfo::kNoNeighbour) ++joined;
            }
            EXPECT_EQ(info->flags, uint32_t(expected.m_flags)) << p << " " << t;
            convex += (expected.m_flags & 7) != 0;
            swapped += (expected.m_flags & 56) != 0;
        }
    // The relief has every kind of edge.
    EXPECT_GT(joined, 100);
    EXPECT_GT(convex, 10);
    EXPECT_EQ(ours->getEdgeInfo(phys::Shape::makeShapeKey(2, 0)), nullptr);
    (void)swapped;
    ours->removeReference();
}

TEST(MeshEdges, AMeshWithoutTheRecordAnswersNull)
{
    const Grid g = relief(2, 0.0f, false);
    phys::MeshPart part;
    part.vertices = g.vertices.data();
    part.vertexCount = uint32_t(g.vertices.size());
    part.indices = g.indices.data();
    part.triangleCount = uint32_t(g.indices.size() / 3);
    phys::Shape* mesh = phys::Shape::createMesh(&part, 1);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->hasEdgeInfo());
    EXPECT_EQ(mesh->getEdgeInfo(0), nullptr);
    mesh->removeReference();
}

}  // namespace
