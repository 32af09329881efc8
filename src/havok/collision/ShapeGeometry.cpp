#include "havok/collision/ShapeGeometry.h"

#include <cmath>
#include <cstring>

namespace ShapeGeometry {

namespace {
const float kInvSqrt3 = 1.0f / std::sqrt(3.0f);

uint32_t readIndex(const uint8_t* at)
{
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v & 0xFFFFu;
}
}  // namespace

Hw::cVec3 direction(uint32_t i)
{
    return {(i & 1) ? -kInvSqrt3 : kInvSqrt3, (i & 2) ? -kInvSqrt3 : kInvSqrt3, (i & 4) ? -kInvSqrt3 : kInvSqrt3};
}

const Hw::cMatrix& identity()
{
    static const Hw::cMatrix m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return m;
}

Hw::cVec4 place(const Hw::cMatrix& m, const Hw::cVec4& v)
{
    Hw::cVec4 out;
    out.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    out.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    out.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    out.w = v.w;
    return out;
}

Hw::cVec4 readVertex(const MeshPart& part, uint32_t i)
{
    Hw::cVec4 v{{0.0f, 0.0f, 0.0f}, 0.0f};
    if (part.vertexStride == 12) {
        std::memcpy(&v.x, static_cast<const uint8_t*>(part.vertexBase) + std::size_t(i) * 12, 12);
    } else {
        const std::size_t stride = part.vertexStride < 16 ? 16 : part.vertexStride;
        std::memcpy(&v.x, static_cast<const uint8_t*>(part.vertexBase) + std::size_t(i) * stride, 16);
    }
    return v;
}

bool meshPart(const phys::Shape* shape, uint32_t i, MeshPart* out) { return shape && shape->getMeshPartView(i, out); }

void addExtremePoint(Hw::cVec4* points, float* projections, const Hw::cVec3& centre, const Hw::cVec4& point)
{
    const float dx = point.x - centre.x, dy = point.y - centre.y, dz = point.z - centre.z;
    for (uint32_t i = 0; i < kDirectionCount; ++i) {
        const Hw::cVec3 d = direction(i);
        const float s = dx * d.x + dy * d.y + dz * d.z;
        if (s >= projections[i]) {
            projections[i] = s;
            points[i] = point;
        }
    }
}

void findExtremePoints(Hw::cVec4* points, float* projections, const Hw::cVec3& centre, const phys::Shape* shape,
                       const Hw::cMatrix& matrix)
{
    forEachVertex(shape, matrix, [&](const Hw::cVec4& p) { addExtremePoint(points, projections, centre, p); });
}

void findExtremePointsLocal(Hw::cVec4* points, float* projections, const Hw::cVec3& centre, const phys::Shape* shape)
{
    findExtremePoints(points, projections, centre, shape, identity());
}

void collectMeshPart(Geometry& geometry, const MeshPart& part, const Hw::cMatrix& matrix, int32_t base)
{
    for (uint32_t i = 0; i < part.vertexCount; ++i) geometry.vertices.push_back(place(matrix, readVertex(part, i)));
    for (uint32_t t = 0; t < part.triangleCount; ++t) {
        const uint8_t* at = static_cast<const uint8_t*>(part.indexBase) + std::size_t(t) * part.indexStride;
        geometry.triangles.push_back({static_cast<int32_t>(readIndex(at)) + base,
                                      static_cast<int32_t>(readIndex(at + 4)) + base,
                                      static_cast<int32_t>(readIndex(at + 8)) + base, 0});
    }
}

void collectGeometry(Geometry& geometry, const phys::Shape* shape, const Hw::cMatrix& matrix)
{
    if (!shape) return;
    if (shape->getKind() == phys::ShapeKind::kConvexVertices) {
        forEachVertex(shape, matrix, [&](const Hw::cVec4& p) { geometry.vertices.push_back(p); });
        return;
    }
    MeshPart part;
    int32_t base = 0;
    for (uint32_t k = 0; meshPart(shape, k, &part); ++k) {
        collectMeshPart(geometry, part, matrix, base);
        base += static_cast<int32_t>(part.vertexCount);
    }
}

void collectGeometryLocal(Geometry& geometry, const phys::Shape* shape) { collectGeometry(geometry, shape, identity()); }

uint32_t addVertices(Hw::cVec4& sum, const phys::Shape* shape, const Hw::cMatrix& matrix)
{
    return forEachVertex(shape, matrix, [&](const Hw::cVec4& p) {
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
        sum.w += p.w;
    });
}

void computeCentroid(Hw::cVec4& sum, const phys::Shape* shape, const Hw::cMatrix& matrix)
{
    const uint32_t n = addVertices(sum, shape, matrix);
    if (n == 0) return;
    const float f = static_cast<float>(n);
    sum.x /= f;
    sum.y /= f;
    sum.z /= f;
    sum.w /= f;
}

void computeCentroidLocal(Hw::cVec4& sum, const phys::Shape* shape) { computeCentroid(sum, shape, identity()); }

}  // namespace ShapeGeometry
