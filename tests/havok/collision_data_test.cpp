// Collision data files: what the writer writes the reader gives back, every
// fault of a file is refused with a message before anything is built, and
// the data manager loads the files by their magic and answers the bodies'
// attribute queries.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "collision_fixture.h"
#include "havok/collision/CollisionData.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "physics_test_support.h"
#include "platform/physics/PhysicsConstraints.h"

using namespace coltest;
using namespace phystest;

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + i]) << (8 * i);
    return v;
}
// The file offset of a section's bytes.
size_t sectionOffset(const std::vector<uint8_t>& b, uint32_t tag)
{
    const uint32_t count = get32(b, 12), table = get32(b, 16);
    for (uint32_t i = 0; i < count; ++i)
        if (get32(b, table + i * 12) == tag) return get32(b, table + i * 12 + 4);
    ADD_FAILURE() << "no section";
    return 0;
}
size_t sectionEntry(const std::vector<uint8_t>& b, uint32_t tag)
{
    const uint32_t count = get32(b, 12), table = get32(b, 16);
    for (uint32_t i = 0; i < count; ++i)
        if (get32(b, table + i * 12) == tag) return table + i * 12;
    ADD_FAILURE() << "no section";
    return 0;
}

}  // namespace

TEST(CollisionData, WhatTheWriterWritesComesBackEqual)
{
    const cf::System system = everyKind();
    const std::vector<uint8_t> bytes = writeSystem(system);
    ASSERT_EQ(bytes.size() % 16, 0u);
    EXPECT_EQ(std::memcmp(bytes.data(), "QCOL", 4), 0);
    cf::System back;
    std::string error;
    ASSERT_TRUE(CollisionData::parse(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back, system);
}

TEST(CollisionData, TheResourceBuildsOneSystemWithEveryKindOfMember)
{
    const cf::System system = everyKind();
    const std::vector<uint8_t> bytes = writeSystem(system);
    std::string error;
    CollisionResource* resource = CollisionResource::create(bytes.data(), bytes.size(), &error);
    ASSERT_NE(resource, nullptr) << error;
    ASSERT_EQ(resource->getSystemCount(), 1u);
    const phys::PhysicsSystem* kit = resource->getSystem(0);
    ASSERT_EQ(kit->getRigidBodies().size(), system.bodies.size());
    for (size_t i = 0; i < system.bodies.size(); ++i) {
        const phys::RigidBody* body = kit->getRigidBodies()[i];
        const cf::Body& d = system.bodies[i];
        if (d.name.empty())
            EXPECT_EQ(body->getName(), nullptr);
        else
            EXPECT_STREQ(body->getName(), d.name.c_str());
        EXPECT_EQ(body->getFilterInfo(), d.filterInfo) << i;
        EXPECT_EQ(body->getMotionType(), d.mass > 0.0f || d.motionType == 4 ? phys::MotionType(d.motionType)
                                                                              : phys::MotionType::kFixed)
            << i;
        EXPECT_EQ(body->getUserData(), d.userData) << i;
        if (d.mass > 0.0f && d.motionType != 4) EXPECT_FLOAT_EQ(body->getMass(), d.mass) << i;
        for (const cf::Property& p : d.properties) {
            uint64_t value = 0;
            EXPECT_TRUE(body->getProperty(p.key, &value));
            EXPECT_EQ(value, p.value);
        }
    }
    // Damping in the kit's 16-bit form.
    EXPECT_FLOAT_EQ(kit->getRigidBodies()[1]->getLinearDamping(), phys::truncateToHalf(0.3f));
    EXPECT_FLOAT_EQ(kit->getRigidBodies()[1]->getLocalInertia().z, 0.3f);
    // The centre of mass is the kit body's origin.
    EXPECT_NEAR(kit->getRigidBodies()[1]->getPosition().y, 2.1f, 1e-6f);
    // Bodies that name the same shape share it; shapes are built once.
    const phys::Shape* capsule = kit->getRigidBodies()[0]->getShape();
    EXPECT_EQ(capsule->getKind(), phys::ShapeKind::kCapsule);
    EXPECT_FLOAT_EQ(capsule->getRadius(), 0.25f);
    EXPECT_EQ(kit->getRigidBodies()[5]->getShape(), kit->getPhantoms()[1]->getShape());
    // The mesh: bounding-volume tree, inner edges and per-triangle material
    // words from the "_NNN" names.
    const phys::Shape* mesh = kit->getRigidBodies()[4]->getShape();
    ASSERT_EQ(mesh->getKind(), phys::ShapeKind::kMesh);
    EXPECT_TRUE(mesh->hasEdgeInfo());
    EXPECT_EQ(mesh->getTriangleCount(), 3u);
    EXPECT_EQ(mesh->getMaterial(phys::Shape::makeShapeKey(0, 0)), 3u);
    EXPECT_EQ(mesh->getMaterial(phys::Shape::makeShapeKey(0, 1)), 17u);
    EXPECT_EQ(mesh->getMaterial(phys::Shape::makeShapeKey(1, 0)), 0u);
    // The list holds its enabled children only.
    EXPECT_EQ(kit->getRigidBodies()[2]->getShape()->getKind(), phys::ShapeKind::kList);
    ASSERT_EQ(kit->getConstraints().size(), 3u);
    EXPECT_EQ(kit->getConstraints()[0]->getKind(), phys::ConstraintKind::kBallSocket);
    EXPECT_EQ(kit->getConstraints()[0]->getBodyA(), kit->getRigidBodies()[1]);
    EXPECT_EQ(kit->getConstraints()[1]->getKind(), phys::ConstraintKind::kLimitedHinge);
    EXPECT_TRUE(kit->getConstraints()[1]->isHighPriority());
    EXPECT_FLOAT_EQ(kit->getConstraints()[2]->getMaxLength(), 2.5f);
    ASSERT_EQ(kit->getPhantoms().size(), 2u);
    EXPECT_STREQ(kit->getPhantoms()[0]->getName(), "sensor_Phantom");
    EXPECT_EQ(kit->getPhantoms()[0]->getFilterInfo(), 3u);
    EXPECT_FLOAT_EQ(kit->getPhantoms()[0]->getTransform().position.z, 3.0f);
    // Attributes by body name, without regard to case.
    const PhysicsAttributeGroup* group = resource->findBodyAttributes("HIP._00C");
    ASSERT_NE(group, nullptr);
    int32_t value = 0;
    EXPECT_TRUE(group->getInt("MainAttrValue", &value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(group->getInt("VersusFilter", &value));
    EXPECT_EQ(resource->findBodyAttributes("nobody"), nullptr);
    EXPECT_EQ(resource->findBodyAttributes(nullptr), nullptr);
    delete resource;
}

TEST(CollisionData, AnEmptySystemIsAFile)
{
    const std::vector<uint8_t> bytes = writeSystem({});
    cf::System back;
    std::string error;
    EXPECT_TRUE(CollisionData::parse(bytes.data(), bytes.size(), &back, &error)) << error;
    CollisionResource* resource = CollisionResource::create(bytes.data(), bytes.size(), &error);
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(resource->getSystem(0)->getRigidBodies().empty());
    delete resource;
}

TEST(CollisionData, TheWriterRefusesDescriptionsThatBreakTheFormat)
{
    struct Case {
        const char* name;
        void (*spoil)(cf::System&);
    };
    const Case cases[] = {
        {"forward child", [](cf::System& s) { CollisionWriter::addTransform(s, 50, {}); }},
        {"body shape", [](cf::System& s) { s.bodies[0].shape = 99; }},
        {"material name", [](cf::System& s) { s.shapes[7].parts[0].materials[0] = "concrete"; }},
        {"stride", [](cf::System& s) { s.shapes[7].parts[0].vertexStride = 20; }},
        {"constraint", [](cf::System& s) { s.constraints[0].bodyB = s.constraints[0].bodyA; }},
        {"property", [](cf::System& s) { s.bodies[0].properties[0].key = 0x202a; }},
    };
    for (const Case& c : cases) {
        cf::System s = everyKind();
        c.spoil(s);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(CollisionWriter::write(s, bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(CollisionData, FaultyFilesAreRefusedWithAMessage)
{
    const std::vector<uint8_t> good = writeSystem(everyKind());
    struct Case {
        const char* expected;  // a word of the message
        void (*spoil)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& b) { b[4] = 2; }},
        {"kind", [](std::vector<uint8_t>& b) { b[6] = 2; }},
        {"bytes", [](std::vector<uint8_t>& b) { b.resize(b.size() - 16); }},
        {"bytes", [](std::vector<uint8_t>& b) { put32(b, 8, get32(b, 8) + 16); }},
        {"reserved", [](std::vector<uint8_t>& b) { b[25] = 1; }},
        {"sections", [](std::vector<uint8_t>& b) { put32(b, 12, 65); }},
        {"table", [](std::vector<uint8_t>& b) { put32(b, 16, uint32_t(b.size()) - 8); }},
        {"outside", [](std::vector<uint8_t>& b) { put32(b, sectionEntry(b, cf::kTagBodies) + 8, 0x7FFFFFF0u); }},
        {"aligned", [](std::vector<uint8_t>& b) { put32(b, sectionEntry(b, cf::kTagBodies) + 4, get32(b, sectionEntry(b, cf::kTagBodies) + 4) + 4); }},
        {"records", [](std::vector<uint8_t>& b) { put32(b, sectionEntry(b, cf::kTagBodies) + 8, get32(b, sectionEntry(b, cf::kTagBodies) + 8) - 4); }},
        {"repeats", [](std::vector<uint8_t>& b) { put32(b, get32(b, 16) + 12, get32(b, get32(b, 16))); }},
        {"kind", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagShapes), 9); }},
        {"earlier", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagShapes) + 5 * 64 + 8, 5); }},
        {"radius", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagShapes) + 8, 0xBF800000u); }},
        {"finite", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagShapes) + 64 + 8, 0x7FC00000u); }},
        {"vertex range", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagShapes) + 4 * 64 + 12, 1000); }},
        {"child range", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagShapes) + 6 * 64 + 8, 0xFFFFFFFEu); }},
        {"enabled child", [](std::vector<uint8_t>& b) {
             const size_t c = sectionOffset(b, cf::kTagChildren);
             put32(b, c + 4, 0), put32(b, c + 20, 0);
         }},
        {"part range", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagShapes) + 7 * 64 + 12, 5000); }},
        {"stride", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagMeshParts) + 8, 8); }},
        {"mesh vertices", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagMeshParts) + 4, 1u << 30); }},
        {"triangles", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagMeshParts) + 16, 100); }},
        {"past the vertices", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagTriangles), 4); }},
        {"past the names", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagTriangles) + 12, 2); }},
        {"material name", [](std::vector<uint8_t>& b) {
             const uint32_t name = get32(b, sectionOffset(b, cf::kTagMaterials));
             b[sectionOffset(b, cf::kTagStrings) + name] = 'x';
         }},
        {"outside the strings", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagBodies), 1u << 20); }},
        {"runs past", [](std::vector<uint8_t>& b) {
             const size_t e = sectionEntry(b, cf::kTagStrings);
             const size_t at = get32(b, e + 4), size = get32(b, e + 8);
             for (size_t i = at; i < at + size; ++i)
                 if (!b[i]) b[i] = 'a';
         }},
        {"shape index", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagBodies) + 4, 100); }},
        {"motion type", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagBodies) + 8, 6); }},
        {"negative mass", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagBodies) + 16, 0xBF800000u); }},
        {"zero rotation", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagBodies) + 72, 0); }},
        {"flags", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagBodies) + 76, 4); }},
        {"body index", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagAttributes), 50); }},
        {"key", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagProperties) + 4, 0x2000); }},
        {"body index", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagConstraints) + 4, 6); }},
        {"itself", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagConstraints) + 4, 1); }},
        {"unknown kind", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagConstraints) + 8, 7); }},
        {"shape index", [](std::vector<uint8_t>& b) { put32(b, sectionOffset(b, cf::kTagPhantoms) + 4, 13); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        cf::System out;
        std::string error;
        EXPECT_FALSE(CollisionData::parse(bytes.data(), bytes.size(), &out, &error)) << c.expected;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.expected << ": " << error;
        EXPECT_EQ(CollisionResource::create(bytes.data(), bytes.size(), &error), nullptr) << c.expected;
    }
}

TEST(CollisionData, EveryTruncationAndRandomMutationIsRefusedOrBuiltWithoutFault)
{
    const std::vector<uint8_t> good = writeSystem(everyKind());
    std::string error;
    for (size_t n = 0; n < good.size(); ++n) {
        // The file is copied, so a read past the cut is caught by the
        // address sanitizer.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(CollisionResource::create(cut.data(), cut.size(), &error), nullptr) << n;
    }
    std::mt19937 random(45);
    std::uniform_int_distribution<size_t> at(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), flips(1, 4), kind(0, 3);
    uint32_t built = 0;
    for (int round = 0; round < 100000; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int f = flips(random); f > 0; --f) {
            const size_t i = at(random);
            switch (kind(random)) {
            case 0: bytes[i] = uint8_t(byte(random)); break;
            case 1: bytes[i] ^= uint8_t(1u << (byte(random) & 7)); break;
            case 2: bytes[i] = 0xFF; break;
            default: bytes[i] = 0; break;
            }
        }
        CollisionResource* resource = CollisionResource::create(bytes.data(), bytes.size(), &error);
        if (resource) ++built;
        delete resource;
    }
    // Mutations of floats and unused bytes still load.
    EXPECT_GT(built, 0u);
}

TEST(CollisionData, TheMaterialWordIsTheNumberOfTheName)
{
    EXPECT_EQ(CollisionData::materialWord("_001"), 1u);
    EXPECT_EQ(CollisionData::materialWord("_120_metal"), 120u);
    // Three digits at most; a name too short or without "_" has none.
    EXPECT_EQ(CollisionData::materialWord("_999999999"), 999u);
    EXPECT_EQ(CollisionData::materialWord("_12"), 0xFFFFFFFFu);
    EXPECT_EQ(CollisionData::materialWord("metal"), 0xFFFFFFFFu);
}

class CollisionDataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        HavokWorld::setHooks({});
        ASSERT_TRUE(HavokWorld::initialize());
        data = HkDataManager::getInstance();
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override { HavokWorld::finalize(); }
    HkDataManager* data = nullptr;
};

TEST_F(CollisionDataManagerTest, CollisionFilesLoadByTheirMagicAndARefusedFileMapsNothing)
{
    std::vector<uint8_t> bad = writeSystem(everyKind());
    bad[4] = 9;  // version
    std::vector<uint8_t> ragdoll = writeSystem(everyKind());
    ragdoll[6] = 2;  // another kind
    Package package({{"em0010_col.hkx", writeSystem(everyKind())}, {"bad_col.hkx", bad}, {"em0010_rag.hkx", ragdoll}});
    EXPECT_TRUE(data->registerPackage(package.view));
    EXPECT_EQ(data->getLoadedCount(), 1u);
    HkResource* resource = data->getResource(package.file(0));
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->getPhysicsData(), nullptr);
    EXPECT_EQ(resource->getContents(), resource->getPhysicsData());
    EXPECT_EQ(resource->getPhysicsData()->getSystem(0)->getRigidBodies().size(), everyKind().bodies.size());
    EXPECT_EQ(data->getResource(package.file(1)), nullptr);
    EXPECT_EQ(data->getResource(package.file(2)), nullptr);
    data->unregisterPackage(package.view);
    EXPECT_EQ(data->getLoadedCount(), 0u);
}

TEST_F(CollisionDataManagerTest, ABodysExportedAttributesReachItsRecord)
{
    ListenerScope listeners;
    Package package({{"em0010_col.hkx", writeSystem(everyKind())}});
    data->registerPackage(package.view);
    const HkPhysicsData* physics = data->getResource(package.file(0))->getPhysicsData();
    phys::PhysicsSystem* clone = physics->getSystem(0)->clone();
    ASSERT_NE(clone, nullptr);
    phys::RigidBody* hip = clone->getRigidBodies()[0];
    phys::RigidBody* leg = clone->getRigidBodies()[1];
    RigidBodyUserData* hipRecord = attachRecord(hip);
    RigidBodyUserData* legRecord = attachRecord(leg);
    ASSERT_TRUE(hipRecord && legRecord);
    const auto id = reinterpret_cast<uintptr_t>(package.file(0));
    RigidBodyUtil::readAttributes(hip, id);
    RigidBodyUtil::readAttributes(leg, id);
    EXPECT_EQ(hipRecord->getField(RigidBodyUserData::kMainAttrValue), 7u);
    EXPECT_EQ(hipRecord->getField(RigidBodyUserData::kFlagValue), 0x200u | RigidBodyUserData::kFlagValueMovePass);
    EXPECT_EQ(legRecord->getField(RigidBodyUserData::kVersusFilter), 0x44u);
    EXPECT_TRUE(legRecord->getField(RigidBodyUserData::kFlags) & RigidBodyUserData::kFlagVersusOn);
    clone->removeReference();
}
