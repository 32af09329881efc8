#pragma once
// Point queries on a kit collision shape: its vertices placed by a matrix
// (row vectors, rows 0-2 rotate and scale, row 3 translates), read for the
// eight extreme points around a centre, copied into a geometry, or averaged.
// Only convex-vertices shapes and meshes have vertices; every other kind
// (boxes, spheres, capsules, lists, transforms) leaves the outputs alone.
// No lock is taken: the caller keeps the shape alive and unchanged.
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsKit.h"
#include "system/math/Types.h"

namespace ShapeGeometry {

// Direction i of the extreme points: x -1 for bit 0, y -1 for bit 1, z -1
// for bit 2 (else +1), normalised.
constexpr uint32_t kDirectionCount = 8;
Hw::cVec3 direction(uint32_t i);

// The start value of each direction's best projection: the smallest positive
// normal float, so a direction no point lies beyond keeps its start point.
constexpr float kProjectionStart = 1.17549435e-38f;

struct Triangle {
    int32_t a, b, c;
    uint32_t material;
};
struct Geometry {
    std::vector<Hw::cVec4> vertices;
    std::vector<Triangle> triangles;
};

// One mesh part as bytes (the kit's read-back): vertices of `vertexStride`
// bytes (12: x, y, z and w = 0; anything else is read as 16 bytes x, y, z,
// w); triangles of `indexStride` bytes holding three little-endian 32-bit
// indices at bytes 0, 4 and 8, of which the low 16 bits are used.
using MeshPart = phys::Shape::MeshPartView;

// For each direction: when (point - centre) . d >= projection (NaN never
// passes), the point and its projection replace the direction's. Ties go
// to the later point.
void addExtremePoint(Hw::cVec4* points, float* projections, const Hw::cVec3& centre, const Hw::cVec4& point);

void findExtremePoints(Hw::cVec4* points, float* projections, const Hw::cVec3& centre, const phys::Shape* shape,
                       const Hw::cMatrix& matrix);
void findExtremePointsLocal(Hw::cVec4* points, float* projections, const Hw::cVec3& centre,
                            const phys::Shape* shape);

// Appends the placed vertices and the triangles; triangle indices count
// from the first vertex this call appends.
void collectGeometry(Geometry& geometry, const phys::Shape* shape, const Hw::cMatrix& matrix);
void collectGeometryLocal(Geometry& geometry, const phys::Shape* shape);
// The mesh-part reader behind `collectGeometry`; `base` is added to every
// index.
void collectMeshPart(Geometry& geometry, const MeshPart& part, const Hw::cMatrix& matrix, int32_t base);

// Adds every placed vertex to `sum`, then divides the four sums by the
// vertex count (nothing at all without vertices).
void computeCentroid(Hw::cVec4& sum, const phys::Shape* shape, const Hw::cMatrix& matrix);
void computeCentroidLocal(Hw::cVec4& sum, const phys::Shape* shape);
// Adds every placed vertex to `sum` without dividing; the vertex count.
uint32_t addVertices(Hw::cVec4& sum, const phys::Shape* shape, const Hw::cMatrix& matrix);

// Calls `visit(placed vertex)` for every vertex of the shape in order;
// returns the count.
template <class Visit>
uint32_t forEachVertex(const phys::Shape* shape, const Hw::cMatrix& matrix, Visit visit);

// ------------------------------------------------------------ internals --
const Hw::cMatrix& identity();
Hw::cVec4 place(const Hw::cMatrix& m, const Hw::cVec4& v);
Hw::cVec4 readVertex(const MeshPart& part, uint32_t i);
bool meshPart(const phys::Shape* shape, uint32_t i, MeshPart* out);

template <class Visit>
uint32_t forEachVertex(const phys::Shape* shape, const Hw::cMatrix& matrix, Visit visit)
{
    if (!shape) return 0;
    uint32_t count = 0;
    if (shape->getKind() == phys::ShapeKind::kConvexVertices) {
        const std::vector<phys::Vec3> points = shape->getVertices();
        for (const phys::Vec3& p : points) visit(place(matrix, Hw::cVec4{{p.x, p.y, p.z}, 0.0f}));
        return static_cast<uint32_t>(points.size());
    }
    MeshPart part;
    for (uint32_t k = 0; meshPart(shape, k, &part); ++k)
        for (uint32_t i = 0; i < part.vertexCount; ++i, ++count) visit(place(matrix, readVertex(part, i)));
    return count;
}

}  // namespace ShapeGeometry
