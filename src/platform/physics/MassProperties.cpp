// Volume mass properties of the kit's shapes: exact solids of uniform
// density, hulls integrated over their tetrahedra.
#include <LinearMath/btConvexHullComputer.h>

#include "platform/physics/KitInternal.h"

namespace phys {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Properties at density 1 (mass = volume), in double for the sums.
struct Solid {
    double volume = 0.0;
    double com[3] = {0, 0, 0};
    double inertia[3][3] = {};  // about the centre of mass
};

void addDiagonal(double (&m)[3][3], double value)
{
    for (int i = 0; i < 3; ++i) m[i][i] += value;
}

// Inertia of a solid of revolution about its centre: `axial` about the unit
// axis u, `across` about any line through the centre at right angles to it.
void revolution(Solid& s, const btVector3& u, double axial, double across)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s.inertia[i][j] = (axial - across) * double(u[i]) * double(u[j]);
    addDiagonal(s.inertia, across);
}

// A segment shape (capsule or cylinder) between a and b.
bool segmentSolid(const Shape::Native& n, bool capsule, Solid& s)
{
    const double r = n.radius;
    btVector3 axis = toBt(n.b) - toBt(n.a);
    const double h = axis.length();
    btVector3 u = h > 0.0 ? axis / btScalar(h) : btVector3(0, 1, 0);
    const double cylinder = kPi * r * r * h;
    const double sphere = capsule ? 4.0 / 3.0 * kPi * r * r * r : 0.0;
    s.volume = cylinder + sphere;
    if (!(s.volume > 0.0)) return false;
    double axial = cylinder * r * r / 2.0 + sphere * 2.0 / 5.0 * r * r;
    // Two hemispheres, each (83/320) m r^2 about its own centre, which lies
    // h/2 + 3r/8 from the middle.
    double across = cylinder * (r * r / 4.0 + h * h / 12.0) +
                    sphere * (2.0 / 5.0 * r * r + h * h / 4.0 + 3.0 * h * r / 8.0);
    revolution(s, u, axial, across);
    btVector3 mid = (toBt(n.a) + toBt(n.b)) * btScalar(0.5);
    for (int i = 0; i < 3; ++i) s.com[i] = mid[i];
    return true;
}

// A hull: the tetrahedra from a point inside to each triangle of each face.
// The covariance of the tetrahedron (0, a, b, c) is
// det/120 (a a^T + b b^T + c c^T + (a+b+c)(a+b+c)^T), det = a . (b x c).
bool hullSolid(const btConvexHullShape& hull, Solid& s)
{
    const int count = hull.getNumPoints();
    if (count < 4) return false;
    btConvexHullComputer computer;
    computer.compute(&hull.getUnscaledPoints()[0].x(), sizeof(btVector3), count, 0.0f, 0.0f);
    const int vertexCount = computer.vertices.size();
    if (vertexCount < 4 || computer.faces.size() < 4) return false;
    double ref[3] = {0, 0, 0};
    for (int v = 0; v < vertexCount; ++v)
        for (int i = 0; i < 3; ++i) ref[i] += computer.vertices[v][i];
    for (double& r : ref) r /= vertexCount;
    auto rel = [&](int v, double (&out)[3]) {
        for (int i = 0; i < 3; ++i) out[i] = computer.vertices[v][i] - ref[i];
    };

    double volume = 0.0, first[3] = {0, 0, 0}, cov[3][3] = {};
    for (int f = 0; f < computer.faces.size(); ++f) {
        const btConvexHullComputer::Edge* start = &computer.edges[computer.faces[f]];
        const int v0 = start->getSourceVertex();
        const btConvexHullComputer::Edge* e = start->getNextEdgeOfFace();
        while (e != start && e->getTargetVertex() != v0) {
            double a[3], b[3], c[3];
            rel(v0, a);
            rel(e->getSourceVertex(), b);
            rel(e->getTargetVertex(), c);
            const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                               a[2] * (b[0] * c[1] - b[1] * c[0]);
            volume += det / 6.0;
            double sum[3];
            for (int i = 0; i < 3; ++i) {
                sum[i] = a[i] + b[i] + c[i];
                first[i] += det / 24.0 * sum[i];
            }
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    cov[i][j] += det / 120.0 * (a[i] * a[j] + b[i] * b[j] + c[i] * c[j] + sum[i] * sum[j]);
            e = e->getNextEdgeOfFace();
        }
    }
    // The faces' winding decides the sign; the sums share it.
    if (volume < 0.0) {
        volume = -volume;
        for (int i = 0; i < 3; ++i) {
            first[i] = -first[i];
            for (int j = 0; j < 3; ++j) cov[i][j] = -cov[i][j];
        }
    }
    if (!(volume > 1e-12)) return false;
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = first[i] / volume;
    // Covariance about the centre of mass, then the inertia tensor.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cov[i][j] -= volume * d[i] * d[j];
    const double trace = cov[0][0] + cov[1][1] + cov[2][2];
    s.volume = volume;
    for (int i = 0; i < 3; ++i) {
        s.com[i] = ref[i] + d[i];
        for (int j = 0; j < 3; ++j) s.inertia[i][j] = -cov[i][j];
    }
    addDiagonal(s.inertia, trace);
    return true;
}

// Adds `part` (moved so its centre is at com) about `about`: the parallel
// axis rule.
void accumulate(double (&inertia)[3][3], const Solid& part, const double (&about)[3])
{
    double d[3], d2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        d[i] = part.com[i] - about[i];
        d2 += d[i] * d[i];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            inertia[i][j] += part.inertia[i][j] + part.volume * ((i == j ? d2 : 0.0) - d[i] * d[j]);
}

bool solidOf(const Shape* shape, Solid& s);

bool childrenSolid(const Shape::Native& n, Solid& s)
{
    std::vector<Solid> parts;
    for (std::size_t i = 0; i < n.children.size(); ++i) {
        // A disabled list child takes no part.
        if (i < n.enabled.size() && !n.enabled[i]) continue;
        Solid c;
        if (solidOf(n.children[i], c)) parts.push_back(c);
    }
    for (const Solid& c : parts) {
        s.volume += c.volume;
        for (int i = 0; i < 3; ++i) s.com[i] += c.volume * c.com[i];
    }
    if (!(s.volume > 0.0)) return false;
    for (double& c : s.com) c /= s.volume;
    for (const Solid& c : parts) accumulate(s.inertia, c, s.com);
    return true;
}

bool transformSolid(const Shape::Native& n, Solid& s)
{
    if (n.children.size() != 1 || !solidOf(n.children[0], s)) return false;
    const auto* compound = static_cast<const btCompoundShape*>(n.shape.get());
    const btTransform& t = compound->getChildTransform(0);
    const btMatrix3x3& r = t.getBasis();
    btVector3 com = t(btVector3(btScalar(s.com[0]), btScalar(s.com[1]), btScalar(s.com[2])));
    double rotated[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) rotated[i][j] += double(r[i][k]) * s.inertia[k][l] * double(r[j][l]);
    for (int i = 0; i < 3; ++i) {
        s.com[i] = com[i];
        for (int j = 0; j < 3; ++j) s.inertia[i][j] = rotated[i][j];
    }
    return true;
}

bool solidOf(const Shape* shape, Solid& s)
{
    s = Solid{};
    if (!shape) return false;
    const Shape::Native& n = *shape->native();
    switch (shape->getKind()) {
    case ShapeKind::kSphere: {
        const double r = n.radius;
        s.volume = 4.0 / 3.0 * kPi * r * r * r;
        addDiagonal(s.inertia, s.volume * 2.0 / 5.0 * r * r);
        return s.volume > 0.0;
    }
    case ShapeKind::kBox: {
        const double x = n.halfExtents.x, y = n.halfExtents.y, z = n.halfExtents.z;
        s.volume = 8.0 * x * y * z;
        s.inertia[0][0] = s.volume / 3.0 * (y * y + z * z);
        s.inertia[1][1] = s.volume / 3.0 * (x * x + z * z);
        s.inertia[2][2] = s.volume / 3.0 * (x * x + y * y);
        return s.volume > 0.0;
    }
    case ShapeKind::kCapsule: return segmentSolid(n, true, s);
    case ShapeKind::kCylinder: return segmentSolid(n, false, s);
    case ShapeKind::kConvexVertices: return hullSolid(*static_cast<const btConvexHullShape*>(n.shape.get()), s);
    case ShapeKind::kTransform: return transformSolid(n, s);
    case ShapeKind::kList: return childrenSolid(n, s);
    case ShapeKind::kMesh: return false;
    }
    return false;
}

}  // namespace

bool computeShapeVolumeMassProperties(const Shape* shape, float mass, MassProperties* out)
{
    if (!out) return false;
    *out = MassProperties{};
    Solid s;
    if (!(mass > 0.0f) || !std::isfinite(mass) || !solidOf(shape, s)) return false;
    const double density = double(mass) / s.volume;
    out->volume = float(s.volume);
    out->mass = mass;
    out->centerOfMass = {float(s.com[0]), float(s.com[1]), float(s.com[2])};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->inertia[i][j] = float(s.inertia[i][j] * density);
    return true;
}

}  // namespace phys
