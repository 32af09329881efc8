#include "lib/qtxtools/CollisionWriter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "lib/qtxtools/ByteOut.h"

namespace qtxtools {

namespace cf = CollisionFormat;

namespace {

bool fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    return false;
}

void vec(ByteOut& out, const cf::Vec3& v)
{
    f32(out, v.x), f32(out, v.y), f32(out, v.z);
}
void quat(ByteOut& out, const cf::Quat& q)
{
    f32(out, q.x), f32(out, q.y), f32(out, q.z), f32(out, q.w);
}
void pad(ByteOut& out, size_t start, size_t recordSize)
{
    out.zeros(start + recordSize - out.size());
}

bool validMaterialName(const std::string& name)
{
    if (name.size() < 2 || name[0] != '_' || !std::isdigit(static_cast<unsigned char>(name[1]))) return false;
    size_t digits = 0;
    while (1 + digits < name.size() && std::isdigit(static_cast<unsigned char>(name[1 + digits]))) ++digits;
    return digits <= 9;
}

// The string pool: each text once, NUL-terminated.
class Strings {
public:
    uint32_t add(const std::string& text)
    {
        auto found = offsets_.find(text);
        if (found != offsets_.end()) return found->second;
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        offsets_.emplace(text, at);
        return at;
    }
    uint32_t name(const std::string& text) { return text.empty() ? cf::kNoName : add(text); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::map<std::string, uint32_t> offsets_;
    std::vector<uint8_t> bytes_;
};

bool checkShapes(const cf::System& s, std::string* error)
{
    for (size_t i = 0; i < s.shapes.size(); ++i) {
        const cf::Shape& shape = s.shapes[i];
        const std::string at = "shape " + std::to_string(i) + ": ";
        switch (shape.kind) {
        case cf::ShapeKind::kTransform:
            if (shape.child >= i) return fail(error, at + "the child is not an earlier shape");
            break;
        case cf::ShapeKind::kList:
            if (shape.children.empty()) return fail(error, at + "a list without children");
            for (const cf::ListChild& c : shape.children)
                if (c.shape >= i) return fail(error, at + "a child is not an earlier shape");
            break;
        case cf::ShapeKind::kConvexVertices:
            if (shape.vertices.empty()) return fail(error, at + "no vertices");
            break;
        case cf::ShapeKind::kMesh:
            if (shape.parts.empty() || shape.parts.size() > cf::kMaxMeshParts) return fail(error, at + "bad part count");
            for (const cf::MeshPart& part : shape.parts) {
                if (part.vertexStride != 12 && part.vertexStride != 16) return fail(error, at + "stride not 12 or 16");
                if (part.vertices.empty() || part.triangles.empty() || part.triangles.size() > cf::kMaxPartTriangles)
                    return fail(error, at + "a part without vertices or triangles");
                for (const std::string& m : part.materials)
                    if (!validMaterialName(m)) return fail(error, at + "bad material name \"" + m + "\"");
                for (const cf::Triangle& t : part.triangles) {
                    if (t.a >= part.vertices.size() || t.b >= part.vertices.size() || t.c >= part.vertices.size())
                        return fail(error, at + "a triangle index past the vertices");
                    if (t.material != cf::kNoMaterial && t.material >= part.materials.size())
                        return fail(error, at + "a triangle material past the names");
                }
            }
            break;
        default:
            if (shape.kind < cf::ShapeKind::kSphere || shape.kind > cf::ShapeKind::kMesh)
                return fail(error, at + "unknown kind");
            break;
        }
    }
    return true;
}

uint32_t push(cf::System& s, cf::Shape shape)
{
    s.shapes.push_back(std::move(shape));
    return static_cast<uint32_t>(s.shapes.size() - 1);
}

struct Section {
    uint32_t tag;
    std::vector<uint8_t> bytes;
};

}  // namespace

bool CollisionWriter::write(const cf::System& s, std::vector<uint8_t>& out, std::string* error)
{
    if (!checkShapes(s, error)) return false;
    for (size_t i = 0; i < s.bodies.size(); ++i) {
        const cf::Body& b = s.bodies[i];
        if (b.shape >= s.shapes.size()) return fail(error, "body " + std::to_string(i) + ": shape out of range");
        if (b.motionType < 1 || b.motionType > 5) return fail(error, "body " + std::to_string(i) + ": bad motion type");
        for (const cf::Property& p : b.properties)
            if (p.key < cf::kFirstPropertyKey || p.key > cf::kLastPropertyKey)
                return fail(error, "body " + std::to_string(i) + ": property key out of range");
    }
    for (size_t i = 0; i < s.constraints.size(); ++i) {
        const cf::Constraint& c = s.constraints[i];
        if (c.bodyA >= s.bodies.size() || c.bodyB >= s.bodies.size() || c.bodyA == c.bodyB ||
            c.kind > cf::kMaxConstraintKind)
            return fail(error, "constraint " + std::to_string(i) + ": bad bodies or kind");
    }
    for (size_t i = 0; i < s.phantoms.size(); ++i)
        if (s.phantoms[i].shape >= s.shapes.size()) return fail(error, "phantom " + std::to_string(i) + ": shape out of range");

    Strings strings;
    ByteOut shapes, vertices, children, parts, meshVertices, triangles, materials, bodies, constraints, phantoms,
        attributes, properties;
    for (const cf::Shape& shape : s.shapes) {
        const size_t start = shapes.size();
        shapes.u32(static_cast<uint32_t>(shape.kind));
        shapes.u32(0);
        switch (shape.kind) {
        case cf::ShapeKind::kSphere: f32(shapes, shape.radius); break;
        case cf::ShapeKind::kCapsule:
        case cf::ShapeKind::kCylinder:
            vec(shapes, shape.a), vec(shapes, shape.b), f32(shapes, shape.radius);
            break;
        case cf::ShapeKind::kBox: vec(shapes, shape.a), f32(shapes, shape.radius); break;
        case cf::ShapeKind::kConvexVertices:
            shapes.u32(static_cast<uint32_t>(vertices.size() / cf::kVertexRecordSize));
            shapes.u32(static_cast<uint32_t>(shape.vertices.size()));
            for (const cf::Vec3& v : shape.vertices) vec(vertices, v);
            break;
        case cf::ShapeKind::kTransform:
            shapes.u32(shape.child), vec(shapes, shape.position), quat(shapes, shape.rotation);
            break;
        case cf::ShapeKind::kList:
            shapes.u32(static_cast<uint32_t>(children.size() / cf::kChildRecordSize));
            shapes.u32(static_cast<uint32_t>(shape.children.size()));
            for (const cf::ListChild& c : shape.children) children.u32(c.shape), children.u32(c.enabled ? 1 : 0);
            break;
        case cf::ShapeKind::kMesh:
            shapes.u32(static_cast<uint32_t>(parts.size() / cf::kMeshPartRecordSize));
            shapes.u32(static_cast<uint32_t>(shape.parts.size()));
            for (const cf::MeshPart& part : shape.parts) {
                const size_t partStart = parts.size();
                parts.u32(static_cast<uint32_t>(meshVertices.size()));
                parts.u32(static_cast<uint32_t>(part.vertices.size()));
                parts.u32(part.vertexStride);
                parts.u32(static_cast<uint32_t>(triangles.size() / cf::kTriangleRecordSize));
                parts.u32(static_cast<uint32_t>(part.triangles.size()));
                parts.u32(static_cast<uint32_t>(materials.size() / cf::kMaterialRecordSize));
                parts.u32(static_cast<uint32_t>(part.materials.size()));
                pad(parts, partStart, cf::kMeshPartRecordSize);
                for (const cf::Vec3& v : part.vertices) {
                    vec(meshVertices, v);
                    if (part.vertexStride == 16) f32(meshVertices, 1.0f);
                }
                for (const cf::Triangle& t : part.triangles)
                    triangles.u32(t.a), triangles.u32(t.b), triangles.u32(t.c), triangles.u32(t.material);
                for (const std::string& m : part.materials) materials.u32(strings.add(m));
            }
            break;
        }
        pad(shapes, start, cf::kShapeRecordSize);
    }
    for (size_t i = 0; i < s.bodies.size(); ++i) {
        const cf::Body& b = s.bodies[i];
        const size_t start = bodies.size();
        bodies.u32(strings.name(b.name));
        bodies.u32(b.shape);
        bodies.u32(b.motionType);
        bodies.u32(b.filterInfo);
        for (float v : {b.mass, b.friction, b.restitution, b.linearDamping, b.angularDamping, b.gravityFactor,
                        b.maxLinearVelocity, b.maxAngularVelocity})
            f32(bodies, v);
        vec(bodies, b.position);
        quat(bodies, b.rotation);
        bodies.u32((b.hasInertia ? 1u : 0u) | (b.hasCenterOfMass ? 2u : 0u));
        vec(bodies, b.inertia);
        vec(bodies, b.centerOfMass);
        bodies.u32(b.userData);
        pad(bodies, start, cf::kBodyRecordSize);
        for (const cf::Attribute& a : b.attributes) {
            attributes.u32(static_cast<uint32_t>(i));
            attributes.u32(strings.add(a.name));
            attributes.u32(static_cast<uint32_t>(a.value));
        }
        for (const cf::Property& p : b.properties) {
            properties.u32(static_cast<uint32_t>(i));
            properties.u32(p.key);
            properties.u32(static_cast<uint32_t>(p.value));
            properties.u32(static_cast<uint32_t>(p.value >> 32));
        }
    }
    for (const cf::Constraint& c : s.constraints) {
        const size_t start = constraints.size();
        constraints.u32(c.bodyA), constraints.u32(c.bodyB), constraints.u32(c.kind);
        constraints.u32(c.highPriority ? 1 : 0);
        vec(constraints, c.pivotA), vec(constraints, c.pivotB), vec(constraints, c.axis);
        for (float p : c.params) f32(constraints, p);
        pad(constraints, start, cf::kConstraintRecordSize);
    }
    for (const cf::Phantom& p : s.phantoms) {
        const size_t start = phantoms.size();
        phantoms.u32(strings.name(p.name)), phantoms.u32(p.shape), phantoms.u32(p.filterInfo), phantoms.u32(0);
        vec(phantoms, p.position), quat(phantoms, p.rotation);
        pad(phantoms, start, cf::kPhantomRecordSize);
    }

    std::vector<Section> sections;
    auto addSection = [&](uint32_t tag, ByteOut& bytes) {
        if (bytes.size()) sections.push_back({tag, bytes.take()});
    };
    addSection(cf::kTagShapes, shapes);
    addSection(cf::kTagVertices, vertices);
    addSection(cf::kTagChildren, children);
    addSection(cf::kTagMeshParts, parts);
    addSection(cf::kTagMeshVertices, meshVertices);
    addSection(cf::kTagTriangles, triangles);
    addSection(cf::kTagMaterials, materials);
    addSection(cf::kTagBodies, bodies);
    addSection(cf::kTagConstraints, constraints);
    addSection(cf::kTagPhantoms, phantoms);
    addSection(cf::kTagAttributes, attributes);
    addSection(cf::kTagProperties, properties);
    if (!strings.bytes().empty()) sections.push_back({cf::kTagStrings, strings.bytes()});

    ByteOut file;
    file.bytes(cf::kMagic, 4);
    file.u16(cf::kVersion);
    file.u16(cf::kKindCollisionSystem);
    file.u32(0);  // file size, patched below
    file.u32(static_cast<uint32_t>(sections.size()));
    file.u32(cf::kHeaderSize);
    file.zeros(cf::kHeaderSize - file.size());
    const size_t table = file.size();
    file.zeros(sections.size() * cf::kSectionEntrySize);
    for (size_t i = 0; i < sections.size(); ++i) {
        file.align(cf::kSectionAlignment);
        const size_t entry = table + i * cf::kSectionEntrySize;
        file.patch32(entry, sections[i].tag);
        file.patch32(entry + 4, static_cast<uint32_t>(file.size()));
        file.patch32(entry + 8, static_cast<uint32_t>(sections[i].bytes.size()));
        file.bytes(sections[i].bytes.data(), sections[i].bytes.size());
    }
    file.align(cf::kSectionAlignment);
    if (file.size() > 0xFFFFFFFFu) return fail(error, "the file exceeds 4 GiB");
    file.patch32(8, static_cast<uint32_t>(file.size()));
    out = file.take();
    return true;
}

uint32_t CollisionWriter::addSphere(cf::System& s, float radius)
{
    cf::Shape shape;
    shape.kind = cf::ShapeKind::kSphere;
    shape.radius = radius;
    return push(s, std::move(shape));
}

uint32_t CollisionWriter::addCapsule(cf::System& s, cf::Vec3 a, cf::Vec3 b, float radius)
{
    cf::Shape shape;
    shape.kind = cf::ShapeKind::kCapsule;
    shape.a = a, shape.b = b, shape.radius = radius;
    return push(s, std::move(shape));
}

uint32_t CollisionWriter::addCylinder(cf::System& s, cf::Vec3 a, cf::Vec3 b, float radius)
{
    const uint32_t i = addCapsule(s, a, b, radius);
    s.shapes[i].kind = cf::ShapeKind::kCylinder;
    return i;
}

uint32_t CollisionWriter::addBox(cf::System& s, cf::Vec3 halfExtents, float convexRadius)
{
    cf::Shape shape;
    shape.kind = cf::ShapeKind::kBox;
    shape.a = halfExtents, shape.radius = convexRadius;
    return push(s, std::move(shape));
}

uint32_t CollisionWriter::addConvex(cf::System& s, std::vector<cf::Vec3> vertices)
{
    cf::Shape shape;
    shape.kind = cf::ShapeKind::kConvexVertices;
    shape.vertices = std::move(vertices);
    return push(s, std::move(shape));
}

uint32_t CollisionWriter::addTransform(cf::System& s, uint32_t child, cf::Vec3 position, cf::Quat rotation)
{
    cf::Shape shape;
    shape.kind = cf::ShapeKind::kTransform;
    shape.child = child, shape.position = position, shape.rotation = rotation;
    return push(s, std::move(shape));
}

uint32_t CollisionWriter::addList(cf::System& s, std::vector<cf::ListChild> children)
{
    cf::Shape shape;
    shape.kind = cf::ShapeKind::kList;
    shape.children = std::move(children);
    return push(s, std::move(shape));
}

uint32_t CollisionWriter::addMesh(cf::System& s, std::vector<cf::MeshPart> parts)
{
    cf::Shape shape;
    shape.kind = cf::ShapeKind::kMesh;
    shape.parts = std::move(parts);
    return push(s, std::move(shape));
}

std::string CollisionWriter::partBodyName(const std::string& stem, uint32_t partIndex)
{
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "._%03x", partIndex & 0xFFFu);
    return stem + suffix;
}

uint32_t CollisionWriter::addActorBody(cf::System& s, const std::string& stem, uint32_t partIndex, uint32_t shape,
                                       float mass, cf::Vec3 position)
{
    cf::Body body;
    body.name = partBodyName(stem, partIndex);
    body.shape = shape;
    body.mass = mass;
    body.motionType = mass > 0.0f ? 1 : 5;
    body.position = position;
    s.bodies.push_back(std::move(body));
    return static_cast<uint32_t>(s.bodies.size() - 1);
}

uint32_t CollisionWriter::addStageMesh(cf::System& s, const std::string& name, uint32_t cellsX, uint32_t cellsZ,
                                       float cell, const std::vector<std::string>& materials, uint32_t vertexStride)
{
    cf::MeshPart part;
    part.vertexStride = vertexStride;
    part.materials = materials;
    for (uint32_t z = 0; z <= cellsZ; ++z)
        for (uint32_t x = 0; x <= cellsX; ++x) part.vertices.push_back({x * cell, 0.0f, z * cell});
    const uint32_t row = cellsX + 1;
    for (uint32_t z = 0; z < cellsZ; ++z)
        for (uint32_t x = 0; x < cellsX; ++x) {
            const uint32_t v = z * row + x;
            for (cf::Triangle t : {cf::Triangle{v, v + row, v + 1}, cf::Triangle{v + 1, v + row, v + row + 1}}) {
                const auto index = static_cast<uint32_t>(part.triangles.size());
                t.material = materials.empty() ? cf::kNoMaterial : index % static_cast<uint32_t>(materials.size());
                part.triangles.push_back(t);
            }
        }
    const uint32_t shape = addMesh(s, {std::move(part)});
    cf::Body body;
    body.name = name;
    body.shape = shape;
    body.mass = 0.0f;
    body.motionType = 5;
    body.filterInfo = kStageLayer;
    s.bodies.push_back(std::move(body));
    return static_cast<uint32_t>(s.bodies.size() - 1);
}

}  // namespace qtxtools
