#include "havok/collision/CollisionData.h"

#include "havok/collision/RigidMaterialTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "platform/physics/PhysicsConstraints.h"

namespace cf = CollisionFormat;

namespace {

// ------------------------------------------------------------- reading --

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
float readF32(const uint8_t* p)
{
    const uint32_t u = readU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// One section: its bytes, all inside the file (checked when found).
struct Span {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// A run of fixed-size records; `at` is only called with an index below
// `count`.
struct Records {
    Span span;
    uint32_t recordSize = 1;
    uint32_t count() const { return span.size / recordSize; }
    const uint8_t* at(uint32_t i) const { return span.data + std::size_t(i) * recordSize; }
    // Whether [first, first + n) lies inside the records.
    bool holds(uint32_t first, uint32_t n) const { return uint64_t(first) + n <= count(); }
};

class Reader {
public:
    Reader(const uint8_t* data, std::size_t size, std::string* error) : data_(data), size_(size), error_(error) {}

    bool fail(const std::string& message)
    {
        if (error_) *error_ = message;
        return false;
    }

    bool readHeader()
    {
        if (size_ < cf::kHeaderSize) return fail("the file is shorter than its 32-byte header");
        if (std::memcmp(data_, cf::kMagic, 4) != 0) return fail("bad magic (not \"QCOL\")");
        const uint16_t version = uint16_t(data_[4] | data_[5] << 8);
        const uint16_t kind = uint16_t(data_[6] | data_[7] << 8);
        if (version != cf::kVersion) return fail("unsupported version " + std::to_string(version));
        if (kind != cf::kKindCollisionSystem) return fail("kind " + std::to_string(kind) + " is not a collision system");
        if (readU32(data_ + 8) != size_)
            return fail("the header gives " + std::to_string(readU32(data_ + 8)) + " bytes, the file has " +
                        std::to_string(size_));
        for (uint32_t i = 20; i < cf::kHeaderSize; ++i)
            if (data_[i]) return fail("the header's reserved bytes are not zero");
        const uint32_t count = readU32(data_ + 12);
        const uint32_t table = readU32(data_ + 16);
        if (count > cf::kMaxSections) return fail("too many sections (" + std::to_string(count) + ")");
        if (table < cf::kHeaderSize || table % 4 || uint64_t(table) + uint64_t(count) * cf::kSectionEntrySize > size_)
            return fail("the section table lies outside the file");
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = data_ + table + i * cf::kSectionEntrySize;
            const uint32_t tag = readU32(e), offset = readU32(e + 4), bytes = readU32(e + 8);
            if (offset % cf::kSectionAlignment || offset < cf::kHeaderSize || uint64_t(offset) + bytes > size_)
                return fail("section " + std::to_string(i) + " lies outside the file or is not 16-byte aligned");
            for (uint32_t j = 0; j < i; ++j)
                if (readU32(data_ + table + j * cf::kSectionEntrySize) == tag)
                    return fail("section " + std::to_string(i) + " repeats a tag");
            Span span{data_ + offset, bytes};
            sections_.push_back({tag, span});
        }
        return true;
    }

    // An absent section is empty.
    bool records(uint32_t tag, uint32_t recordSize, Records* out, const char* what)
    {
        out->recordSize = recordSize;
        out->span = {};
        for (const auto& s : sections_)
            if (s.tag == tag) out->span = s.span;
        if (out->span.size % recordSize)
            return fail(std::string("the ") + what + " section is not a whole number of records");
        return true;
    }

    // A NUL-terminated text of the string pool; kNoName gives "" when allowed.
    bool text(uint32_t offset, bool optional, std::string* out, const std::string& where)
    {
        out->clear();
        if (optional && offset == cf::kNoName) return true;
        if (offset >= strings_.size) return fail(where + ": a name offset lies outside the strings");
        const void* end = std::memchr(strings_.data + offset, 0, strings_.size - offset);
        if (!end) return fail(where + ": a name runs past the strings");
        out->assign(reinterpret_cast<const char*>(strings_.data + offset), static_cast<const uint8_t*>(end) - (strings_.data + offset));
        return true;
    }

    bool parse(cf::System* out);

private:
    struct Section {
        uint32_t tag;
        Span span;
    };
    bool finite(const float* v, int n, const std::string& where)
    {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(v[i])) return fail(where + ": a value is not finite");
        return true;
    }
    cf::Vec3 vec(const uint8_t* p) { return {readF32(p), readF32(p + 4), readF32(p + 8)}; }
    cf::Quat quat(const uint8_t* p) { return {readF32(p), readF32(p + 4), readF32(p + 8), readF32(p + 12)}; }
    bool finiteVec(const cf::Vec3& v, const std::string& where)
    {
        const float f[3] = {v.x, v.y, v.z};
        return finite(f, 3, where);
    }
    bool finiteQuat(const cf::Quat& q, const std::string& where)
    {
        const float f[4] = {q.x, q.y, q.z, q.w};
        if (!finite(f, 4, where)) return false;
        if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-6f) return fail(where + ": a zero rotation");
        return true;
    }
    bool parseShape(uint32_t i, cf::Shape* shape);

    const uint8_t* data_;
    std::size_t size_;
    std::string* error_;
    std::vector<Section> sections_;
    Span strings_;
    const uint8_t* shapeRecord_ = nullptr;
    Records vertices_, children_, parts_, meshVertices_, triangles_, materials_;
};

bool Reader::parseShape(uint32_t i, cf::Shape* shape)
{
    const std::string where = "shape " + std::to_string(i);
    const uint8_t* r = shapeRecord_;
    const uint32_t kind = readU32(r);
    if (kind < uint32_t(cf::ShapeKind::kSphere) || kind > uint32_t(cf::ShapeKind::kMesh))
        return fail(where + ": unknown kind " + std::to_string(kind));
    shape->kind = cf::ShapeKind(kind);
    const uint8_t* p = r + 8;
    switch (shape->kind) {
    case cf::ShapeKind::kSphere:
        shape->radius = readF32(p);
        if (!(shape->radius > 0.0f) || !std::isfinite(shape->radius)) return fail(where + ": bad radius");
        break;
    case cf::ShapeKind::kCapsule:
    case cf::ShapeKind::kCylinder:
        shape->a = vec(p), shape->b = vec(p + 12), shape->radius = readF32(p + 24);
        if (!finiteVec(shape->a, where) || !finiteVec(shape->b, where)) return false;
        if (!(shape->radius > 0.0f) || !std::isfinite(shape->radius)) return fail(where + ": bad radius");
        break;
    case cf::ShapeKind::kBox:
        shape->a = vec(p), shape->radius = readF32(p + 12);
        if (!finiteVec(shape->a, where) || !std::isfinite(shape->radius) || shape->radius < 0.0f ||
            !(shape->a.x + shape->radius > 0.0f && shape->a.y + shape->radius > 0.0f && shape->a.z + shape->radius > 0.0f) ||
            shape->a.x < 0.0f || shape->a.y < 0.0f || shape->a.z < 0.0f)
            return fail(where + ": bad box size");
        break;
    case cf::ShapeKind::kConvexVertices: {
        const uint32_t first = readU32(p), count = readU32(p + 4);
        if (count == 0 || !vertices_.holds(first, count)) return fail(where + ": vertex range outside the vertices");
        shape->vertices.reserve(count);
        for (uint32_t v = 0; v < count; ++v) {
            shape->vertices.push_back(vec(vertices_.at(first + v)));
            if (!finiteVec(shape->vertices.back(), where)) return false;
        }
        break;
    }
    case cf::ShapeKind::kTransform:
        shape->child = readU32(p), shape->position = vec(p + 4), shape->rotation = quat(p + 16);
        if (shape->child >= i) return fail(where + ": the child is not an earlier shape");
        if (!finiteVec(shape->position, where) || !finiteQuat(shape->rotation, where)) return false;
        break;
    case cf::ShapeKind::kList: {
        const uint32_t first = readU32(p), count = readU32(p + 4);
        if (count == 0 || !children_.holds(first, count)) return fail(where + ": child range outside the children");
        bool anyEnabled = false;
        for (uint32_t c = 0; c < count; ++c) {
            const uint8_t* e = children_.at(first + c);
            cf::ListChild child{readU32(e), readU32(e + 4) != 0};
            if (child.shape >= i) return fail(where + ": a child is not an earlier shape");
            if (readU32(e + 4) > 1) return fail(where + ": a child's enabled word is not 0 or 1");
            anyEnabled = anyEnabled || child.enabled;
            shape->children.push_back(child);
        }
        if (!anyEnabled) return fail(where + ": a list without an enabled child");
        break;
    }
    case cf::ShapeKind::kMesh: {
        const uint32_t first = readU32(p), count = readU32(p + 4);
        if (count == 0 || count > cf::kMaxMeshParts || !parts_.holds(first, count))
            return fail(where + ": part range outside the mesh parts");
        for (uint32_t m = 0; m < count; ++m) {
            const uint8_t* e = parts_.at(first + m);
            const std::string at = where + " part " + std::to_string(m);
            cf::MeshPart part;
            const uint32_t vOffset = readU32(e), vCount = readU32(e + 4), stride = readU32(e + 8);
            const uint32_t tFirst = readU32(e + 12), tCount = readU32(e + 16);
            const uint32_t mFirst = readU32(e + 20), mCount = readU32(e + 24);
            if (stride != 12 && stride != 16) return fail(at + ": vertex stride not 12 or 16");
            if (vCount == 0 || vOffset % 4 ||
                uint64_t(vOffset) + uint64_t(vCount - 1) * stride + 12 > meshVertices_.span.size)
                return fail(at + ": vertices outside the mesh vertices");
            if (tCount == 0 || tCount > cf::kMaxPartTriangles || !triangles_.holds(tFirst, tCount))
                return fail(at + ": triangles outside the triangles");
            if (!materials_.holds(mFirst, mCount)) return fail(at + ": materials outside the material names");
            part.vertexStride = stride;
            part.vertices.resize(vCount);
            const uint8_t* v = meshVertices_.span.data + vOffset;
            for (uint32_t k = 0; k < vCount; ++k, v += stride) {
                part.vertices[k] = vec(v);
                if (!finiteVec(part.vertices[k], at)) return false;
            }
            part.materials.resize(mCount);
            for (uint32_t k = 0; k < mCount; ++k) {
                if (!text(readU32(materials_.at(mFirst + k)), false, &part.materials[k], at)) return false;
                const std::string& name = part.materials[k];
                std::size_t digits = 0;
                while (1 + digits < name.size() && name[1 + digits] >= '0' && name[1 + digits] <= '9') ++digits;
                if (name.empty() || name[0] != '_' || digits == 0 || digits > 9)
                    return fail(at + ": material name \"" + name + "\" is not \"_\" and digits");
            }
            part.triangles.resize(tCount);
            for (uint32_t k = 0; k < tCount; ++k) {
                const uint8_t* t = triangles_.at(tFirst + k);
                cf::Triangle& tri = part.triangles[k];
                tri = {readU32(t), readU32(t + 4), readU32(t + 8), readU32(t + 12)};
                if (tri.a >= vCount || tri.b >= vCount || tri.c >= vCount)
                    return fail(at + ": a triangle index lies past the vertices");
                if (tri.material != cf::kNoMaterial && tri.material >= mCount)
                    return fail(at + ": a triangle's material lies past the names");
            }
            shape->parts.push_back(std::move(part));
        }
        break;
    }
    }
    return true;
}

bool Reader::parse(cf::System* out)
{
    if (!readHeader()) return false;
    Records strings, shapes, bodies, constraints, phantoms, attributes, properties;
    if (!records(cf::kTagStrings, 1, &strings, "strings")) return false;
    strings_ = strings.span;
    if (!records(cf::kTagShapes, cf::kShapeRecordSize, &shapes, "shape") ||
        !records(cf::kTagVertices, cf::kVertexRecordSize, &vertices_, "vertex") ||
        !records(cf::kTagChildren, cf::kChildRecordSize, &children_, "child") ||
        !records(cf::kTagMeshParts, cf::kMeshPartRecordSize, &parts_, "mesh part") ||
        !records(cf::kTagMeshVertices, 4, &meshVertices_, "mesh vertex") ||
        !records(cf::kTagTriangles, cf::kTriangleRecordSize, &triangles_, "triangle") ||
        !records(cf::kTagMaterials, cf::kMaterialRecordSize, &materials_, "material name") ||
        !records(cf::kTagBodies, cf::kBodyRecordSize, &bodies, "body") ||
        !records(cf::kTagConstraints, cf::kConstraintRecordSize, &constraints, "constraint") ||
        !records(cf::kTagPhantoms, cf::kPhantomRecordSize, &phantoms, "phantom") ||
        !records(cf::kTagAttributes, cf::kAttributeRecordSize, &attributes, "attribute") ||
        !records(cf::kTagProperties, cf::kPropertyRecordSize, &properties, "property"))
        return false;

    out->shapes.resize(shapes.count());
    for (uint32_t i = 0; i < shapes.count(); ++i) {
        shapeRecord_ = shapes.at(i);
        if (!parseShape(i, &out->shapes[i])) return false;
    }
    out->bodies.resize(bodies.count());
    for (uint32_t i = 0; i < bodies.count(); ++i) {
        const uint8_t* r = bodies.at(i);
        const std::string where = "body " + std::to_string(i);
        cf::Body& b = out->bodies[i];
        if (!text(readU32(r), true, &b.name, where)) return false;
        b.shape = readU32(r + 4), b.motionType = readU32(r + 8), b.filterInfo = readU32(r + 12);
        if (b.shape >= shapes.count()) return fail(where + ": shape index out of range");
        if (b.motionType < 1 || b.motionType > 5) return fail(where + ": unknown motion type");
        float f[8];
        for (int k = 0; k < 8; ++k) f[k] = readF32(r + 16 + 4 * k);
        if (!finite(f, 8, where)) return false;
        if (f[0] < 0.0f) return fail(where + ": negative mass");
        b.mass = f[0], b.friction = f[1], b.restitution = f[2], b.linearDamping = f[3], b.angularDamping = f[4];
        b.gravityFactor = f[5], b.maxLinearVelocity = f[6], b.maxAngularVelocity = f[7];
        b.position = vec(r + 48), b.rotation = quat(r + 60);
        if (!finiteVec(b.position, where) || !finiteQuat(b.rotation, where)) return false;
        const uint32_t flags = readU32(r + 76);
        if (flags & ~3u) return fail(where + ": unknown flags");
        b.hasInertia = flags & 1, b.hasCenterOfMass = flags & 2;
        b.inertia = vec(r + 80), b.centerOfMass = vec(r + 92);
        if (!finiteVec(b.inertia, where) || !finiteVec(b.centerOfMass, where)) return false;
        if (b.inertia.x < 0.0f || b.inertia.y < 0.0f || b.inertia.z < 0.0f) return fail(where + ": negative inertia");
        b.userData = readU32(r + 104);
    }
    for (uint32_t i = 0; i < attributes.count(); ++i) {
        const uint8_t* r = attributes.at(i);
        const std::string where = "attribute " + std::to_string(i);
        const uint32_t body = readU32(r);
        if (body >= bodies.count()) return fail(where + ": body index out of range");
        cf::Attribute a;
        if (!text(readU32(r + 4), false, &a.name, where)) return false;
        a.value = static_cast<int32_t>(readU32(r + 8));
        out->bodies[body].attributes.push_back(std::move(a));
    }
    for (uint32_t i = 0; i < properties.count(); ++i) {
        const uint8_t* r = properties.at(i);
        const std::string where = "property " + std::to_string(i);
        const uint32_t body = readU32(r);
        if (body >= bodies.count()) return fail(where + ": body index out of range");
        cf::Property p{readU32(r + 4), uint64_t(readU32(r + 8)) | uint64_t(readU32(r + 12)) << 32};
        if (p.key < cf::kFirstPropertyKey || p.key > cf::kLastPropertyKey) return fail(where + ": key out of range");
        out->bodies[body].properties.push_back(p);
    }
    out->constraints.resize(constraints.count());
    for (uint32_t i = 0; i < constraints.count(); ++i) {
        const uint8_t* r = constraints.at(i);
        const std::string where = "constraint " + std::to_string(i);
        cf::Constraint& c = out->constraints[i];
        c.bodyA = readU32(r), c.bodyB = readU32(r + 4), c.kind = readU32(r + 8);
        const uint32_t flags = readU32(r + 12);
        if (c.bodyA >= bodies.count() || c.bodyB >= bodies.count()) return fail(where + ": body index out of range");
        if (c.bodyA == c.bodyB) return fail(where + ": joins a body to itself");
        if (c.kind > cf::kMaxConstraintKind) return fail(where + ": unknown kind");
        if (flags & ~1u) return fail(where + ": unknown flags");
        c.highPriority = flags & 1;
        c.pivotA = vec(r + 16), c.pivotB = vec(r + 28), c.axis = vec(r + 40);
        for (int k = 0; k < 8; ++k) c.params[k] = readF32(r + 52 + 4 * k);
        if (!finiteVec(c.pivotA, where) || !finiteVec(c.pivotB, where) || !finiteVec(c.axis, where) ||
            !finite(c.params, 8, where))
            return false;
    }
    out->phantoms.resize(phantoms.count());
    for (uint32_t i = 0; i < phantoms.count(); ++i) {
        const uint8_t* r = phantoms.at(i);
        const std::string where = "phantom " + std::to_string(i);
        cf::Phantom& p = out->phantoms[i];
        if (!text(readU32(r), true, &p.name, where)) return false;
        p.shape = readU32(r + 4), p.filterInfo = readU32(r + 8);
        if (p.shape >= shapes.count()) return fail(where + ": shape index out of range");
        p.position = vec(r + 16), p.rotation = quat(r + 28);
        if (!finiteVec(p.position, where) || !finiteQuat(p.rotation, where)) return false;
    }
    return true;
}

phys::Vec3 toKit(const cf::Vec3& v) { return {v.x, v.y, v.z}; }
phys::Quat toKit(const cf::Quat& q) { return {q.x, q.y, q.z, q.w}; }

// q v q*, for the centre-of-mass offset.
phys::Vec3 rotate(const cf::Quat& q, const cf::Vec3& v)
{
    const float tx = 2.0f * (q.y * v.z - q.z * v.y), ty = 2.0f * (q.z * v.x - q.x * v.z), tz = 2.0f * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

// Releases the references it holds.
struct ShapeRefs {
    std::vector<phys::Shape*> shapes;
    ~ShapeRefs()
    {
        for (phys::Shape* s : shapes)
            if (s) s->removeReference();
    }
};

phys::Shape* buildShape(const cf::Shape& d, const std::vector<phys::Shape*>& built)
{
    switch (d.kind) {
    case cf::ShapeKind::kSphere: return phys::Shape::createSphere(d.radius);
    case cf::ShapeKind::kCapsule: return phys::Shape::createCapsule(toKit(d.a), toKit(d.b), d.radius);
    case cf::ShapeKind::kCylinder: return phys::Shape::createCylinder(toKit(d.a), toKit(d.b), d.radius);
    case cf::ShapeKind::kBox: {
        // The kit's box keeps its own convex radius outside the half
        // extents; the data's outer size is kept.
        const float grow = d.radius - phys::Shape::kConvexRadius;
        return phys::Shape::createBox({std::max(d.a.x + grow, 1e-4f), std::max(d.a.y + grow, 1e-4f),
                                       std::max(d.a.z + grow, 1e-4f)});
    }
    case cf::ShapeKind::kConvexVertices: {
        std::vector<phys::Vec3> points;
        points.reserve(d.vertices.size());
        for (const cf::Vec3& v : d.vertices) points.push_back(toKit(v));
        return phys::Shape::createConvexVertices(points.data(), static_cast<uint32_t>(points.size()));
    }
    case cf::ShapeKind::kTransform:
        return phys::Shape::createTransform(built[d.child], {toKit(d.position), toKit(d.rotation)});
    case cf::ShapeKind::kList: {
        // Disabled children stay in the list (scaled copies leave them out).
        std::vector<phys::Shape*> children;
        std::unique_ptr<bool[]> enabled(new bool[d.children.size()]);
        for (std::size_t i = 0; i < d.children.size(); ++i) {
            children.push_back(built[d.children[i].shape]);
            enabled[i] = d.children[i].enabled;
        }
        return phys::Shape::createList(children.data(), static_cast<uint32_t>(children.size()), enabled.get());
    }
    case cf::ShapeKind::kMesh: {
        std::vector<phys::MeshPart> parts(d.parts.size());
        std::vector<std::vector<uint32_t>> indices(d.parts.size()), words(d.parts.size());
        std::vector<std::vector<phys::Vec3>> vertices(d.parts.size());
        for (std::size_t p = 0; p < d.parts.size(); ++p) {
            const cf::MeshPart& src = d.parts[p];
            std::vector<uint32_t> nameWords(src.materials.size());
            for (std::size_t m = 0; m < src.materials.size(); ++m) nameWords[m] = CollisionData::materialWord(src.materials[m]);
            vertices[p].reserve(src.vertices.size());
            for (const cf::Vec3& v : src.vertices) vertices[p].push_back(toKit(v));
            indices[p].reserve(src.triangles.size() * 3);
            words[p].reserve(src.triangles.size());
            for (const cf::Triangle& t : src.triangles) {
                indices[p].insert(indices[p].end(), {t.a, t.b, t.c});
                words[p].push_back(t.material == cf::kNoMaterial ? 0u : nameWords[t.material]);
            }
            parts[p].vertices = vertices[p].data();
            parts[p].vertexCount = static_cast<uint32_t>(vertices[p].size());
            parts[p].indices = indices[p].data();
            parts[p].triangleCount = static_cast<uint32_t>(src.triangles.size());
            parts[p].materials = words[p].data();
        }
        return phys::Shape::createMesh(parts.data(), static_cast<uint32_t>(parts.size()), true);
    }
    }
    return nullptr;
}

struct AttributeSource : PhysicsAttributeSource {
    const PhysicsAttributeGroup* findBodyAttributes(uintptr_t resourceId, const char* bodyName) const override
    {
        HkDataManager* manager = HkDataManager::getInstance();
        if (!manager || !bodyName) return nullptr;
        auto* resource = dynamic_cast<CollisionResource*>(manager->getResource(reinterpret_cast<const void*>(resourceId)));
        return resource ? resource->findBodyAttributes(bodyName) : nullptr;
    }
};
AttributeSource gAttributeSource;

}  // namespace

namespace CollisionData {

bool parse(const void* data, std::size_t size, cf::System* out, std::string* error)
{
    if (!data || !out) {
        if (error) *error = "no data";
        return false;
    }
    *out = {};
    Reader reader(static_cast<const uint8_t*>(data), size, error);
    return reader.parse(out);
}

uint32_t materialWord(const std::string& name)
{
    return static_cast<uint32_t>(RigidMaterialTable::parseMaterialNumber(name.c_str()));
}

}  // namespace CollisionData

CollisionResource* CollisionResource::create(const void* data, std::size_t size, std::string* error)
{
    auto* resource = new (std::nothrow) CollisionResource;
    if (!resource) return nullptr;
    if (!CollisionData::parse(data, size, &resource->description_, error) || !resource->build(error)) {
        delete resource;
        return nullptr;
    }
    return resource;
}

HkResource* CollisionResource::load(const void* data, uint32_t size)
{
    std::string error;
    CollisionResource* resource = create(data, size, &error);
    if (!resource) std::fprintf(stderr, "collision data refused: %s\n", error.c_str());
    return resource;
}

CollisionResource::~CollisionResource()
{
    for (phys::PhysicsSystem* s : systems_) s->removeReference();
}

bool CollisionResource::build(std::string* error)
{
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    const cf::System& d = description_;
    ShapeRefs shapes;
    for (std::size_t i = 0; i < d.shapes.size(); ++i) {
        phys::Shape* shape = buildShape(d.shapes[i], shapes.shapes);
        if (!shape) return fail("shape " + std::to_string(i) + " cannot be built");
        shapes.shapes.push_back(shape);
    }
    phys::PhysicsSystem* system = phys::PhysicsSystem::create();
    systems_.push_back(system);
    std::vector<phys::RigidBody*> bodies;
    for (std::size_t i = 0; i < d.bodies.size(); ++i) {
        const cf::Body& b = d.bodies[i];
        phys::RigidBodyInfo info;
        info.shape = shapes.shapes[b.shape];
        info.position = toKit(b.position);
        phys::Shape* shifted = nullptr;
        const bool offset = b.hasCenterOfMass && !(b.centerOfMass == cf::Vec3{});
        if (offset) {
            // The kit's body sits at its centre of mass: the shape moves the
            // other way.
            shifted = phys::Shape::createTransform(info.shape, {{-b.centerOfMass.x, -b.centerOfMass.y, -b.centerOfMass.z}, {}});
            if (!shifted) return fail("body " + std::to_string(i) + " cannot be built");
            info.shape = shifted;
            const phys::Vec3 c = rotate(b.rotation, b.centerOfMass);
            info.position = {b.position.x + c.x, b.position.y + c.y, b.position.z + c.z};
        }
        info.mass = b.mass;
        if (b.hasInertia) info.inertia = toKit(b.inertia);
        info.motionType = static_cast<phys::MotionType>(b.motionType);
        info.rotation = toKit(b.rotation);
        info.friction = b.friction;
        info.restitution = b.restitution;
        info.linearDamping = b.linearDamping;
        info.angularDamping = b.angularDamping;
        info.gravityFactor = b.gravityFactor;
        info.maxLinearVelocity = b.maxLinearVelocity;
        info.maxAngularVelocity = b.maxAngularVelocity;
        info.filterInfo = b.filterInfo;
        phys::RigidBody* body = phys::RigidBody::create(info);
        if (shifted) shifted->removeReference();
        if (!body) return fail("body " + std::to_string(i) + " cannot be built");
        if (!b.name.empty()) body->setName(b.name.c_str());
        body->setUserData(b.userData);
        for (const cf::Property& p : b.properties) body->setProperty(p.key, p.value);
        system->addRigidBody(body);
        body->removeReference();
        bodies.push_back(body);
    }
    for (std::size_t i = 0; i < d.phantoms.size(); ++i) {
        const cf::Phantom& p = d.phantoms[i];
        phys::Phantom* phantom =
            phys::Phantom::create(shapes.shapes[p.shape], {toKit(p.position), toKit(p.rotation)}, p.filterInfo);
        if (!phantom) return fail("phantom " + std::to_string(i) + " cannot be built");
        if (!p.name.empty()) phantom->setName(p.name.c_str());
        system->addPhantom(phantom);
        phantom->removeReference();
    }
    for (std::size_t i = 0; i < d.constraints.size(); ++i) {
        const cf::Constraint& c = d.constraints[i];
        phys::ConstraintDesc desc;
        desc.kind = static_cast<phys::ConstraintKind>(c.kind);
        desc.pivotA = toKit(c.pivotA), desc.pivotB = toKit(c.pivotB), desc.axis = toKit(c.axis);
        std::memcpy(desc.params, c.params, sizeof desc.params);
        desc.highPriority = c.highPriority;
        phys::Constraint* constraint = phys::Constraint::create(bodies[c.bodyA], bodies[c.bodyB], desc);
        if (!constraint) return fail("constraint " + std::to_string(i) + " cannot be built");
        system->addConstraint(constraint);
        constraint->removeReference();
    }
    attributes_.reserve(d.bodies.size());
    for (const cf::Body& b : d.bodies) attributes_.emplace_back(&b);
    return true;
}

const PhysicsAttributeGroup* CollisionResource::findBodyAttributes(const char* bodyName) const
{
    if (!bodyName) return nullptr;
    for (std::size_t i = 0; i < description_.bodies.size(); ++i)
        if (!description_.bodies[i].name.empty() && strcasecmp(description_.bodies[i].name.c_str(), bodyName) == 0)
            return &attributes_[i];
    return nullptr;
}

bool CollisionResource::Attributes::getInt(const char* name, int32_t* value) const
{
    if (!name) return false;
    for (const cf::Attribute& a : body_->attributes)
        if (a.name == name) {
            if (value) *value = a.value;
            return true;
        }
    return false;
}

void CollisionResource::registerLoader()
{
    HkDataManager::registerLoader(cf::kMagic, &CollisionResource::load);
    RigidBodyUtil::setAttributeSource(&gAttributeSource);
}
