#pragma once
// Collision data fixtures of the physics tests: systems written by the data
// tools' writer, and a package that holds them for the data manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "havok/collision/CollisionFormat.h"
#include "lib/qtxtools/CollisionWriter.h"
#include "lib/qtxtools/PackageWriter.h"
#include "system/file/FilePackage.h"

namespace coltest {

namespace cf = CollisionFormat;
using qtxtools::CollisionWriter;

inline std::vector<uint8_t> writeSystem(const cf::System& system)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CollisionWriter::write(system, bytes, &error)) << error;
    return bytes;
}

// A system with every shape kind, named bodies with attributes and
// properties, constraints of several kinds and two phantoms.
inline cf::System everyKind()
{
    cf::System s;
    const uint32_t sphere = CollisionWriter::addSphere(s, 0.5f);
    const uint32_t capsule = CollisionWriter::addCapsule(s, {0, -0.5f, 0}, {0, 0.5f, 0}, 0.25f);
    const uint32_t cylinder = CollisionWriter::addCylinder(s, {-0.5f, 0, 0}, {0.5f, 0, 0}, 0.3f);
    const uint32_t box = CollisionWriter::addBox(s, {0.4f, 0.2f, 0.1f}, 0.02f);
    const uint32_t convex = CollisionWriter::addConvex(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const uint32_t moved = CollisionWriter::addTransform(s, box, {0, 1, 0}, {0, 0.70710677f, 0, 0.70710677f});
    const uint32_t list = CollisionWriter::addList(s, {{sphere, true}, {moved, false}, {convex, true}});
    cf::MeshPart a;
    a.vertexStride = 12;
    a.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    a.triangles = {{0, 2, 1, 0}, {1, 2, 3, 1}};
    a.materials = {"_003_concrete", "_017"};
    cf::MeshPart b;
    b.vertexStride = 16;
    b.vertices = {{2, 0, 0}, {3, 0, 0}, {2, 0, 1}};
    b.triangles = {{0, 2, 1, cf::kNoMaterial}};
    const uint32_t mesh = CollisionWriter::addMesh(s, {a, b});

    const uint32_t body0 = CollisionWriter::addActorBody(s, "hip", 0x00c, capsule, 2.0f, {0, 1, 0});
    s.bodies[body0].attributes = {{"MainAttrValue", 7}, {"FlagValue", 0x200}, {"EmMovePass", 0}};
    s.bodies[body0].properties = {{0x2001, 0x0000000500000010ull}, {0x2004, 3}};
    s.bodies[body0].filterInfo = 11 | (5u << 16);
    s.bodies[body0].userData = 0x1234;
    const uint32_t body1 = CollisionWriter::addActorBody(s, "leg1", 0x01a, cylinder, 1.0f, {0, 2, 0});
    s.bodies[body1].hasInertia = true;
    s.bodies[body1].inertia = {0.1f, 0.2f, 0.3f};
    s.bodies[body1].hasCenterOfMass = true;
    s.bodies[body1].centerOfMass = {0, 0.1f, 0};
    s.bodies[body1].linearDamping = 0.3f;
    s.bodies[body1].attributes = {{"VersusFilter", 0x44}};
    CollisionWriter::addActorBody(s, "legs", 0xfff, list, 3.0f, {0, 3, 0});
    CollisionWriter::addActorBody(s, "gear.hvk", 0, moved, 1.0f, {2, 0, 0});
    CollisionWriter::addStageMesh(s, "floor._fff", 2, 2, 1.0f, {"_001", "_002"}, 16);
    s.bodies.back().shape = mesh;
    cf::Body unnamed;
    unnamed.shape = sphere;
    unnamed.motionType = 4;
    s.bodies.push_back(unnamed);

    cf::Constraint ball;
    ball.bodyA = 1, ball.bodyB = 0, ball.kind = 1;
    ball.pivotA = {0, -0.5f, 0}, ball.pivotB = {0, 0.5f, 0};
    cf::Constraint hinge;
    hinge.bodyA = 2, hinge.bodyB = 1, hinge.kind = 5, hinge.highPriority = true;
    hinge.pivotA = {0, 2.5f, 0}, hinge.axis = {1, 0, 0};
    hinge.params[0] = -0.5f, hinge.params[1] = 1.0f, hinge.params[2] = 1.0f;
    cf::Constraint rope;
    rope.bodyA = 3, rope.bodyB = 0, rope.kind = 6, rope.params[0] = 2.5f;
    s.constraints = {ball, hinge, rope};

    cf::Phantom p0;
    p0.name = "sensor_Phantom";
    p0.shape = box;
    p0.filterInfo = 3;
    p0.position = {1, 2, 3};
    cf::Phantom p1;
    p1.shape = sphere;
    s.phantoms = {p0, p1};
    return s;
}

// A package holding files of the given names and images.
struct Package {
    std::vector<uint8_t> bytes;
    Hw::cFilePackage view;
    explicit Package(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
    {
        qtxtools::PackageWriter writer;
        for (const auto& f : files)
            EXPECT_TRUE(writer.addWithExtension(f.first, "hkx", std::string(f.second.begin(), f.second.end())));
        EXPECT_TRUE(writer.build(bytes));
        EXPECT_TRUE(view.setArchive(0, bytes.data(), bytes.size()));
    }
    const void* file(uint32_t i) const { return view.getFileData(Hw::cFilePackage::makeIndex(0, i)); }
};

}  // namespace coltest
