// Scaled copies of collision shapes: collision data is authored at unit
// scale, objects are placed with a scale per axis.
#include <vector>

#include "havok/collision/RigidBody.h"

namespace {

phys::Vec3 scaled(const phys::Vec3& v, float sx, float sy, float sz) { return {v.x * sx, v.y * sy, v.z * sz}; }

bool noneNegative(float sx, float sy, float sz) { return sx >= 0.0f && sy >= 0.0f && sz >= 0.0f; }

// Scaled points made into a hull; points that span no hull (one, two or
// flat ones) are kept as they are.
phys::Shape* scaledConvex(const std::vector<phys::Vec3>& points, float sx, float sy, float sz)
{
    std::vector<phys::Vec3> out;
    out.reserve(points.size());
    for (const phys::Vec3& p : points) out.push_back(scaled(p, sx, sy, sz));
    const uint32_t count = static_cast<uint32_t>(out.size());
    phys::Shape* hull = count > 3 ? phys::Shape::createConvexHull(out.data(), count) : nullptr;
    return hull ? hull : phys::Shape::createConvexVertices(out.data(), count);
}

// A list of the copies; the copies' creation references go to the list.
phys::Shape* listOfCopies(const std::vector<phys::Shape*>& children, float sx, float sy, float sz)
{
    std::vector<phys::Shape*> copies;
    for (phys::Shape* child : children)
        if (phys::Shape* copy = RigidBodyUtil::createScaledShape(child, sx, sy, sz)) copies.push_back(copy);
    if (copies.empty()) return nullptr;
    phys::Shape* list = phys::Shape::createList(copies.data(), static_cast<uint32_t>(copies.size()));
    for (phys::Shape* copy : copies) copy->removeReference();
    return list;
}

// Every part of the mesh with its vertices scaled, materials kept. A
// negative factor would mirror the triangles, so the mesh is then left
// unscaled.
phys::Shape* scaledMesh(const phys::Shape* mesh, float sx, float sy, float sz)
{
    if (!(sx > 0.0f && sy > 0.0f && sz > 0.0f)) return nullptr;
    const uint32_t count = mesh->getMeshPartCount();
    std::vector<phys::Shape::MeshPartData> data(count);
    std::vector<phys::MeshPart> parts(count);
    for (uint32_t p = 0; p < count; ++p) {
        if (!mesh->getMeshPart(p, &data[p])) return nullptr;
        for (phys::Vec3& v : data[p].vertices) v = scaled(v, sx, sy, sz);
        parts[p].vertices = data[p].vertices.data();
        parts[p].vertexCount = static_cast<uint32_t>(data[p].vertices.size());
        parts[p].indices = data[p].indices.data();
        parts[p].triangleCount = static_cast<uint32_t>(data[p].indices.size() / 3);
        parts[p].materials = data[p].materials.empty() ? nullptr : data[p].materials.data();
    }
    return phys::Shape::createMesh(parts.data(), count, mesh->hasEdgeInfo());
}

}  // namespace

namespace RigidBodyUtil {

phys::Shape* createScaledShape(phys::Shape* shape, float sx, float sy, float sz)
{
    if (!shape) return nullptr;
    switch (shape->getKind()) {
    case phys::ShapeKind::kSphere:
        return noneNegative(sx, sy, sz) ? phys::Shape::createSphere(shape->getRadius() * sx) : nullptr;
    case phys::ShapeKind::kCylinder:
        if (!noneNegative(sx, sy, sz)) return nullptr;
        return phys::Shape::createCylinder(scaled(shape->getPointA(), sx, sy, sz), scaled(shape->getPointB(), sx, sy, sz),
                                           shape->getRadius() * sx);
    case phys::ShapeKind::kCapsule:
        if (!noneNegative(sx, sy, sz)) return nullptr;
        return phys::Shape::createCapsule(scaled(shape->getPointA(), sx, sy, sz), scaled(shape->getPointB(), sx, sy, sz),
                                          shape->getRadius() * sx);
    case phys::ShapeKind::kBox:
        return noneNegative(sx, sy, sz) ? phys::Shape::createBox(scaled(shape->getHalfExtents(), sx, sy, sz)) : nullptr;
    case phys::ShapeKind::kConvexVertices: {
        const std::vector<phys::Vec3> points = shape->getVertices();
        return points.size() <= 3 ? nullptr : scaledConvex(points, sx, sy, sz);
    }
    case phys::ShapeKind::kTransform: {
        phys::Shape* original = shape->getChild(0);
        phys::Shape* child = createScaledShape(original, sx, sy, sz);
        if (!child) return nullptr;
        phys::Transform t = shape->getChildTransform();
        t.position = scaled(t.position, sx, sy, sz);
        phys::Shape* out = phys::Shape::createTransform(child, t);
        // A mesh child comes back itself, without a reference of its own.
        if (child != original) child->removeReference();
        return out;
    }
    case phys::ShapeKind::kMesh: return shape;
    case phys::ShapeKind::kList: return nullptr;
    }
    return nullptr;
}

void setScaledShape(phys::RigidBody* body, phys::Shape* shape, float sx, float sy, float sz)
{
    if (!body || !shape || (sx == 1.0f && sy == 1.0f && sz == 1.0f)) return;
    phys::Shape* copy = nullptr;
    switch (shape->getKind()) {
    case phys::ShapeKind::kSphere:
    case phys::ShapeKind::kCylinder:
    case phys::ShapeKind::kCapsule:
    case phys::ShapeKind::kBox:
    case phys::ShapeKind::kTransform: copy = createScaledShape(shape, sx, sy, sz); break;
    case phys::ShapeKind::kConvexVertices: {
        const std::vector<phys::Vec3> points = shape->getVertices();
        if (!points.empty()) copy = scaledConvex(points, sx, sy, sz);
        break;
    }
    case phys::ShapeKind::kList: {
        std::vector<phys::Shape*> taken;
        for (uint32_t i = 0; i < shape->getChildCount(); ++i)
            if (shape->isChildEnabled(i)) taken.push_back(shape->getChild(i));
        copy = listOfCopies(taken, sx, sy, sz);
        break;
    }
    case phys::ShapeKind::kMesh: copy = scaledMesh(shape, sx, sy, sz); break;
    }
    // A transform around a mesh comes back as a new wrapper; the mesh
    // itself is never returned here.
    if (!copy || copy == shape) return;
    body->setShape(copy);
    copy->removeReference();
}

void scaleShape(phys::RigidBody* body, float sx, float sy, float sz)
{
    if (body) setScaledShape(body, body->getShape(), sx, sy, sz);
}

}  // namespace RigidBodyUtil
