#pragma once
// The collision data format ("_col.hkx" files): constants and the plain
// description of one physics system that the reader produces and the
// writer in tools/ consumes. The byte layout is documented in
// docs/formats/collision-data.md. Header-only, with no dependency beyond
// the standard library, so the data tools can share it.
#include <cstdint>
#include <string>
#include <vector>

namespace CollisionFormat {

constexpr char kMagic[4] = {'Q', 'C', 'O', 'L'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kKindCollisionSystem = 1;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kSectionEntrySize = 12;
constexpr uint32_t kSectionAlignment = 16;
constexpr uint32_t kMaxSections = 64;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;

constexpr uint32_t makeTag(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
// Section tags and the size of one record of each.
constexpr uint32_t kTagStrings = makeTag('S', 'T', 'R', 'S');     // bytes
constexpr uint32_t kTagShapes = makeTag('S', 'H', 'A', 'P');      // 64
constexpr uint32_t kTagVertices = makeTag('V', 'E', 'R', 'T');    // 12
constexpr uint32_t kTagChildren = makeTag('C', 'H', 'L', 'D');    // 8
constexpr uint32_t kTagMeshParts = makeTag('M', 'P', 'R', 'T');   // 32
constexpr uint32_t kTagMeshVertices = makeTag('M', 'V', 'T', 'X');  // bytes, multiple of 4
constexpr uint32_t kTagTriangles = makeTag('M', 'T', 'R', 'I');   // 16
constexpr uint32_t kTagMaterials = makeTag('M', 'A', 'T', 'N');   // 4
constexpr uint32_t kTagBodies = makeTag('B', 'O', 'D', 'Y');      // 112
constexpr uint32_t kTagConstraints = makeTag('C', 'O', 'N', 'S'); // 96
constexpr uint32_t kTagPhantoms = makeTag('P', 'H', 'A', 'N');    // 48
constexpr uint32_t kTagAttributes = makeTag('A', 'T', 'T', 'R');  // 12
constexpr uint32_t kTagProperties = makeTag('P', 'R', 'O', 'P');  // 16

constexpr uint32_t kShapeRecordSize = 64;
constexpr uint32_t kVertexRecordSize = 12;
constexpr uint32_t kChildRecordSize = 8;
constexpr uint32_t kMeshPartRecordSize = 32;
constexpr uint32_t kTriangleRecordSize = 16;
constexpr uint32_t kMaterialRecordSize = 4;
constexpr uint32_t kBodyRecordSize = 112;
constexpr uint32_t kConstraintRecordSize = 96;
constexpr uint32_t kPhantomRecordSize = 48;
constexpr uint32_t kAttributeRecordSize = 12;
constexpr uint32_t kPropertyRecordSize = 16;

// Keys of the body properties that carry user-data fields: 0x2001 + k is
// field k.
constexpr uint32_t kFirstPropertyKey = 0x2001;
constexpr uint32_t kLastPropertyKey = 0x2029;
// The one attribute group a body carries.
constexpr const char* kAttributeGroup = "hkAttr";

// Most triangles of one mesh part, and most parts of one mesh.
constexpr uint32_t kMaxPartTriangles = (1u << 21) - 1;
constexpr uint32_t kMaxMeshParts = 1024;

enum class ShapeKind : uint32_t {
    kSphere = 1,
    kCapsule = 2,
    kCylinder = 3,
    kBox = 4,
    kConvexVertices = 5,
    kTransform = 6,
    kList = 7,
    kMesh = 8,
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool operator==(const Vec3&) const = default;
};
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    bool operator==(const Quat&) const = default;
};

struct ListChild {
    uint32_t shape = 0;
    bool enabled = true;
    bool operator==(const ListChild&) const = default;
};

struct Triangle {
    uint32_t a = 0, b = 0, c = 0;
    uint32_t material = kNoMaterial;  // index into the part's material names
    bool operator==(const Triangle&) const = default;
};

struct MeshPart {
    // 12: x y z; 16: x y z and a fourth float the reader ignores.
    uint32_t vertexStride = 12;
    std::vector<Vec3> vertices;
    std::vector<Triangle> triangles;
    // "_NNN..." names; the triangle's material word is the number NNN.
    std::vector<std::string> materials;
    bool operator==(const MeshPart&) const = default;
};

// One node of a shape tree. Children are indices of earlier shapes.
struct Shape {
    ShapeKind kind = ShapeKind::kSphere;
    float radius = 0.0f;        // sphere, capsule, cylinder; the box's convex radius
    Vec3 a, b;                  // capsule and cylinder end points; box half extents in `a`
    std::vector<Vec3> vertices;  // convex vertices
    uint32_t child = 0;          // transform
    Vec3 position;               // transform
    Quat rotation;               // transform
    std::vector<ListChild> children;  // list
    std::vector<MeshPart> parts;      // mesh
    bool operator==(const Shape&) const = default;
};

struct Attribute {
    std::string name;
    int32_t value = 0;
    bool operator==(const Attribute&) const = default;
};

struct Property {
    uint32_t key = 0;
    uint64_t value = 0;
    bool operator==(const Property&) const = default;
};

// Motion types as the kit numbers them: 1 dynamic, 2 sphere inertia, 3 box
// inertia, 4 keyframed, 5 fixed.
struct Body {
    std::string name;  // empty: no name
    uint32_t shape = 0;
    uint32_t motionType = 1;
    uint32_t filterInfo = 0;
    float mass = 1.0f;
    float friction = 0.5f;
    float restitution = 0.4f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float gravityFactor = 1.0f;
    float maxLinearVelocity = 200.0f;
    float maxAngularVelocity = 200.0f;
    Vec3 position;
    Quat rotation;
    bool hasInertia = false;
    Vec3 inertia;  // diagonal, in the body's frame
    bool hasCenterOfMass = false;
    Vec3 centerOfMass;  // in the body's frame
    uint32_t userData = 0;  // the user-data word the body carries in the data
    std::vector<Attribute> attributes;  // the "hkAttr" group
    std::vector<Property> properties;
    bool operator==(const Body&) const = default;
};

// Constraint kinds as the kit numbers them (0 fixed, 1 ball socket, 2 stiff
// spring, 3 powered chain, 4 hinge, 5 limited hinge, 6 rope); the fields
// read by each kind are those of `phys::ConstraintDesc`.
struct Constraint {
    uint32_t bodyA = 0;
    uint32_t bodyB = 0;
    uint32_t kind = 0;
    bool highPriority = false;
    Vec3 pivotA, pivotB, axis;
    float params[8] = {};
    bool operator==(const Constraint&) const = default;
};
constexpr uint32_t kMaxConstraintKind = 6;

struct Phantom {
    std::string name;
    uint32_t shape = 0;
    uint32_t filterInfo = 0;
    Vec3 position;
    Quat rotation;
    bool operator==(const Phantom&) const = default;
};

struct System {
    std::vector<Shape> shapes;
    std::vector<Body> bodies;
    std::vector<Constraint> constraints;
    std::vector<Phantom> phantoms;
    bool operator==(const System&) const = default;
};

}  // namespace CollisionFormat
