// The rigid material and preset tables, the impact-effect table and the
// contact impact hook.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "havok/collision/EffectCollisionMaterial.h"
#include "havok/collision/RigidMaterialTable.h"
#include "havok/collision/RigidBodyManager.h"
#include "lib/qtxtools/BrdWriter.h"
#include "lib/xml/XmlTree.h"
#include "physics_test_support.h"
#include "system/flags/GameFlags.h"

using namespace phystest;
using namespace qtxtools;
using UD = RigidBodyUserData;

namespace {

std::vector<uint8_t> materialsOf(std::vector<BrdMaterial> m, float version = 1.0f)
{
    return BrdWriter::writeMaterials(m, version);
}

BrdMaterial mat(uint32_t id, float mass, float friction)
{
    BrdMaterial m;
    m.id = id, m.massFactor = mass, m.friction = friction;
    m.restitution = 0.25f, m.linearDamping = 0.1f, m.angularDamping = 0.2f;
    m.maxLinearVelocity = 50.0f, m.maxAngularVelocity = 30.0f;
    return m;
}

}  // namespace

TEST(RigidMaterialTable, FilesAreByteExact)
{
    auto bytes = materialsOf({mat(7, 2.0f, 0.5f)});
    ASSERT_EQ(bytes.size(), RigidMaterialTable::kHeaderSize + RigidMaterialTable::kMaterialSize);
    float version;
    std::memcpy(&version, &bytes[4], 4);
    EXPECT_EQ(version, 1.0f);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[16], 7);
    EXPECT_EQ(bytes[16 + 32], 0x80);  // debug colour red
    auto presets = BrdWriter::writePresets(BrdWriter::defaultPresets());
    EXPECT_EQ(presets.size(), RigidMaterialTable::kHeaderSize + 3 * RigidMaterialTable::kPresetSize);
}

TEST(RigidMaterialTable, LookupsVersionsAndCounts)
{
    auto m = materialsOf({mat(3, 2.0f, 0.7f), mat(3, 9.0f, 0.1f), mat(4, 1.0f, 0.2f)});
    std::vector<BrdPreset> p(2);
    p[0].id = 10, p[0].value = 111;
    p[1].id = 10, p[1].value = 222;
    auto pb = BrdWriter::writePresets(p);
    RigidMaterialTable::loadFromMemory(m.data(), m.size(), pb.data(), pb.size());
    EXPECT_EQ(RigidMaterialTable::getMaterialCount(), 3u);
    phys::RigidBodyInfo info;
    info.gravityFactor = 0.5f;
    ASSERT_TRUE(RigidMaterialTable::applyMaterial(3, 1.5f, info));
    EXPECT_FLOAT_EQ(info.mass, 3.0f);  // the first entry of the id wins
    EXPECT_FLOAT_EQ(info.friction, 0.7f);
    EXPECT_FLOAT_EQ(info.restitution, 0.25f);
    EXPECT_FLOAT_EQ(info.linearDamping, 0.1f);
    EXPECT_FLOAT_EQ(info.angularDamping, 0.2f);
    EXPECT_FLOAT_EQ(info.gravityFactor, 1.0f);
    EXPECT_FLOAT_EQ(info.maxLinearVelocity, 50.0f);
    EXPECT_FLOAT_EQ(info.maxAngularVelocity, 30.0f);
    phys::RigidBodyInfo untouched;
    EXPECT_FALSE(RigidMaterialTable::applyMaterial(99, 1.0f, untouched));
    EXPECT_EQ(untouched.mass, phys::RigidBodyInfo{}.mass);
    uint32_t value = 0;
    ASSERT_TRUE(RigidMaterialTable::getPresetValue(10, &value));
    EXPECT_EQ(value, 111u);
    EXPECT_FALSE(RigidMaterialTable::getPresetValue(11, &value));

    // Version 2.0 empties that half only.
    auto m2 = materialsOf({mat(3, 2.0f, 0.7f)}, 2.0f);
    RigidMaterialTable::loadFromMemory(m2.data(), m2.size(), pb.data(), pb.size());
    EXPECT_EQ(RigidMaterialTable::getMaterialCount(), 0u);
    EXPECT_EQ(RigidMaterialTable::getPresetCount(), 2u);
    EXPECT_FALSE(RigidMaterialTable::applyMaterial(3, 1.0f, info));

    // A count that does not fit the file is refused.
    struct Case {
        uint32_t count;
        size_t size;
        uint32_t expected;
    };
    for (Case c : {Case{3, m.size(), 3}, Case{4, m.size(), 0}, Case{0xFFFFFFFFu, m.size(), 0}, Case{3, m.size() - 1, 0},
                   Case{1, 15, 0}, Case{0, 16, 0}}) {
        std::vector<uint8_t> bad = m;
        std::memcpy(&bad[8], &c.count, 4);
        RigidMaterialTable::loadFromMemory(bad.data(), c.size, nullptr, 0);
        EXPECT_EQ(RigidMaterialTable::getMaterialCount(), c.expected) << c.count << " " << c.size;
    }
    RigidMaterialTable::clear();
}

TEST(RigidMaterialTable, DamagedFilesNeverReadPastTheirBytes)
{
    auto m = materialsOf(BrdWriter::defaultMaterials());
    uint32_t seed = 1;
    for (int round = 0; round < 500; ++round) {
        seed = seed * 1664525u + 1013904223u;
        const size_t size = (seed >> 8) % (m.size() + 1);
        std::vector<uint8_t> bad(m.begin(), m.begin() + size);
        if (size >= 12) bad[8 + (seed >> 4) % 4] ^= uint8_t(seed >> 20);
        RigidMaterialTable::loadFromMemory(bad.data(), bad.size(), bad.data(), bad.size());
        phys::RigidBodyInfo info;
        uint32_t v;
        for (uint32_t id = 0; id < 8; ++id) {
            (void)RigidMaterialTable::applyMaterial(id, 1.0f, info);
            (void)RigidMaterialTable::getPresetValue(id, &v);
        }
    }
    RigidMaterialTable::clear();
}

TEST(RigidMaterialTable, ParseMaterialNumber)
{
    struct Case {
        const char* name;
        int32_t expected;
    };
    for (Case c : {Case{"_12", -1}, Case{"_012x", 12}, Case{"_7ab", 7}, Case{"_0", -1}, Case{"_007abc", 7},
                   Case{"metal", -1}, Case{"_abc", 0}, Case{"_123456", 123}, Case{"", -1}})
        EXPECT_EQ(RigidMaterialTable::parseMaterialNumber(c.name), c.expected) << c.name;
    EXPECT_EQ(RigidMaterialTable::parseMaterialNumber(nullptr), -1);
}

// ------------------------------------------------------- effect table --

namespace {

EffectCollisionTable sampleTable()
{
    EffectCollisionTable t;
    // mostsmall, small, middle, large, mostlarge, zero
    const float th[6] = {1.0f, 5.0f, 20.0f, 100.0f, 500.0f, 0.1f};
    std::memcpy(t.thresholds, th, sizeof th);
    EffectCollisionUnit fallback;
    fallback.material = -1;
    for (uint32_t i = 0; i < 6; ++i) fallback.effects[i] = 0x100 + i;
    EffectCollisionUnit stone;
    stone.material = 3;
    for (uint32_t i = 0; i < 6; ++i) stone.effects[i] = 0x300 + i;
    stone.effects[2] = 0x00120034;
    stone.others = {{0x20010, 0xABCD}};
    t.units = {stone, fallback};
    return t;
}

}  // namespace

TEST(EffectCollisionMaterial, SizeClassesExceptionsAndFallback)
{
    ensureHeaps();
    auto image = writeEffectCollisionBxm(sampleTable());
    EffectCollisionMaterialImplement table;
    ASSERT_TRUE(table.load(image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(table.getMaterials().countOf, 2);
    struct Case {
        float size;
        uint32_t low;
    };
    // zero, mostsmall, small, middle (split), large, mostlarge
    for (Case c : {Case{0.1f, 0x305}, Case{1.0f, 0x300}, Case{1.5f, 0x301}, Case{20.0f, 0x34}, Case{100.0f, 0x303},
                   Case{100.5f, 0x304}}) {
        uint32_t high = 9, low = 9;
        ASSERT_EQ(table.findEffect(&high, &low, 3, c.size, 0x20020, false), 1u) << c.size;
        EXPECT_EQ(low, c.low) << c.size;
        EXPECT_EQ(high, c.size == 20.0f ? 0x00120000u : 0u) << c.size;
    }
    uint32_t high = 0, low = 0;
    ASSERT_EQ(table.findEffect(&high, &low, 3, 50.0f, 0x20010, false), 1u);
    EXPECT_EQ(low, 0xABCDu);  // the exception wins over the size class
    EXPECT_EQ(table.findEffect(&high, &low, 8, 50.0f, 0, false), 0u);
    ASSERT_EQ(table.findEffect(&high, &low, 8, 50.0f, 0, true), 1u);
    EXPECT_EQ(low, 0x103u);
}

TEST(EffectCollisionMaterial, CountsAreClampedToTheNodesAndDamageIsRefused)
{
    ensureHeaps();
    auto t = sampleTable();
    auto image = writeEffectCollisionBxm(t);
    {
        // Counts far above the nodes present: only the present ones.
        cXmlTree tree;
        int32_t top = tree.addChild(tree.addChild(0, "root"), "effectCollision");
        tree.setNodeValue(tree.addChild(top, "countOf"), "100000000");
        int32_t unit = tree.addChild(top, "unit");
        tree.setNodeValue(tree.addChild(unit, "material"), "4");
        tree.setNodeValue(tree.addChild(unit, "countOfOthers"), "99999");
        std::vector<uint8_t> bytes;
        tree.writeBinary(bytes);
        EffectCollisionMaterialImplement table;
        ASSERT_TRUE(table.load(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(table.getMaterials().countOf, 1);
        EXPECT_EQ(table.getMaterials().units->getCapacity(), 1u);
        EXPECT_EQ((*table.getMaterials().units)[0]->others, nullptr);
    }
    uint32_t seed = 7;
    for (int round = 0; round < 300; ++round) {
        seed = seed * 1664525u + 1013904223u;
        std::vector<uint8_t> bad = image;
        bad.resize((seed >> 8) % (image.size() + 1));
        if (!bad.empty()) bad[(seed >> 3) % bad.size()] ^= uint8_t(seed >> 24);
        EffectCollisionMaterialImplement table;
        (void)table.load(bad.data(), static_cast<uint32_t>(bad.size()));
        uint32_t h, l;
        (void)table.findEffect(&h, &l, 3, 2.0f, 0, true);
    }
}

TEST(EffectCollisionMaterial, CreateWithoutAPackageGivesAnEmptyTable)
{
    ensureHeaps();
    ASSERT_TRUE(EffectCollisionMaterial::create(nullptr));
    ASSERT_NE(EffectCollisionMaterial::getInstance(), nullptr);
    uint32_t h, l;
    EXPECT_EQ(EffectCollisionMaterial::getInstance()->findEffect(&h, &l, -1, 1.0f, 0, true), 0u);
    EffectCollisionMaterial::destroy();
    EXPECT_EQ(EffectCollisionMaterial::getInstance(), nullptr);
}

TEST(EffectCollisionMaterial, MaterialOfMeshTrianglesAndBodies)
{
    ensureHeaps();
    const phys::Vec3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const uint32_t idx[3] = {0, 1, 2};
    const uint32_t words[1] = {7};
    phys::MeshPart part;
    part.vertices = v, part.vertexCount = 3, part.indices = idx, part.triangleCount = 1, part.materials = words;
    phys::Shape* mesh = phys::Shape::createMesh(&part, 1);
    EXPECT_EQ(EffectCollisionMaterial::materialOfShapeKey(phys::Shape::makeShapeKey(0, 0), mesh), 7);
    EXPECT_EQ(EffectCollisionMaterial::materialOfShapeKey(phys::Shape::makeShapeKey(0, 5), mesh), -1);
    phys::Shape* box = phys::Shape::createBox({1, 1, 1});
    EXPECT_EQ(EffectCollisionMaterial::materialOfShapeKey(0, box), -1);
    ASSERT_TRUE(UserData::createListeners());
    phys::RigidBody* body = makeBody(1);
    EXPECT_EQ(EffectCollisionMaterial::materialOfContact(body, 0), 0);  // no record
    attachRecord(body)->setField(UD::kMainAttrValue, 5);
    EXPECT_EQ(EffectCollisionMaterial::materialOfContact(body, 0), 5);
    body->removeReference();
    UserData::destroyListeners();
    mesh->removeReference();
    box->removeReference();
}

// ---------------------------------------------------------- contact hook --

namespace {

struct Recorded {
    std::vector<PhysicsOwner::ImpactSoundRecord> sounds;
    std::vector<std::pair<uint32_t, uint32_t>> effects;
    Hw::cVec4 lastAt{};
};
Recorded& rec()
{
    static Recorded r;
    return r;
}

class ContactHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        rec() = Recorded{};
        PhysicsOwner::Services s = PhysicsOwner::services();
        s.postImpactSounds = [](const PhysicsOwner::ImpactSoundRecord& r) { rec().sounds.push_back(r); };
        s.requestEffectAtPosition = [](uint32_t high, uint32_t low, const Hw::cVec4& at) {
            rec().effects.push_back({high, low});
            rec().lastAt = at;
        };
        PhysicsOwner::setServices(s);
        auto image = writeEffectCollisionBxm(sampleTable());
        ASSERT_TRUE(EffectCollisionMaterial::createFromImage(image.data(), static_cast<uint32_t>(image.size())));
        clearGameFlagA(25);
        ASSERT_TRUE(UserData::createListeners());
    }
    void TearDown() override
    {
        EffectCollisionMaterial::destroy();
        for (phys::RigidBody* b : bodies) b->removeReference();
        UserData::destroyListeners();
        clearGameFlagA(25);
    }
    phys::RigidBody* body(Entity* owner, uint32_t attribute, float mass)
    {
        phys::RigidBody* b = makeBody(1, 1.0f);
        RigidBodyUserData* r = attachRecord(b);
        r->setField(UD::kMainAttrValue, attribute);
        r->setFloat(UD::kMass, mass);
        r->setField(6, 0x66);
        r->setFloat(34, 3.5f);
        if (owner) RigidBodyUtil::setOwnerBehavior(b, owner);
        bodies.push_back(b);
        return b;
    }
    FakeEntities entities{8};
    std::vector<phys::RigidBody*> bodies;
};

}  // namespace

TEST_F(ContactHook, ActorBodyHittingTheStageStartsOneEffect)
{
    Entity* actor = entities.spawn(0x20010);
    phys::RigidBody* a = body(actor, 0, 20.0f);
    phys::RigidBody* stage = body(nullptr, 3, 0.0f);
    onRigidBodyContact(a, stage, {1, 2, 3}, 0);
    ASSERT_EQ(rec().sounds.size(), 1u);
    const auto& s = rec().sounds[0];
    EXPECT_EQ(s.sides[0].entity, actor);
    EXPECT_EQ(s.sides[1].entity, nullptr);
    EXPECT_EQ(s.sides[1].attribute, 3u);
    EXPECT_EQ(s.sides[0].word6, 0x66u);
    EXPECT_FLOAT_EQ(s.sides[0].mass, 20.0f);
    EXPECT_FLOAT_EQ(s.sides[0].value34, 3.5f);
    // Material 3 with the actor's exception id.
    ASSERT_EQ(rec().effects.size(), 1u);
    EXPECT_EQ(rec().effects[0].second, 0xABCDu);
    EXPECT_FLOAT_EQ(rec().lastAt.y, 2.0f);
    EXPECT_EQ(RigidBodyUtil::getUserData(a)->getField(UD::kImpactEffect), 1u);
    // The second impact: sound, no effect.
    onRigidBodyContact(a, stage, {1, 2, 3}, 0);
    EXPECT_EQ(rec().sounds.size(), 2u);
    EXPECT_EQ(rec().effects.size(), 1u);
}

TEST_F(ContactHook, SkipRules)
{
    Entity* actor = entities.spawn(0x20020);
    Entity* twin = entities.spawn(0x20020);
    Entity* other = entities.spawn(0x20030);
    struct Case {
        const char* what;
        size_t sounds;
        size_t effects;
    };
    auto run = [&](phys::WorldObject* a, phys::WorldObject* b, uint32_t skip, Case c) {
        rec() = Recorded{};
        onRigidBodyContact(a, b, {0, 0, 0}, skip);
        EXPECT_EQ(rec().sounds.size(), c.sounds) << c.what;
        EXPECT_EQ(rec().effects.size(), c.effects) << c.what;
    };
    run(body(actor, 0, 1.0f), body(nullptr, 3, 0), 1, {"skip word", 0, 0});
    phys::RigidBody* flagged = body(actor, 0, 1.0f);
    RigidBodyUtil::getUserData(flagged)->orField(UD::kFlags, 0x8);
    run(flagged, body(nullptr, 3, 0), 0, {"bit 8 on A", 0, 0});
    phys::RigidBody* flaggedStage = body(nullptr, 3, 0);
    RigidBodyUtil::getUserData(flaggedStage)->orField(UD::kFlags, 0x4);
    run(body(actor, 0, 1.0f), flaggedStage, 0, {"bit 4 on B", 0, 0});
    run(body(actor, 0, 1.0f), body(twin, 0, 1.0f), 0, {"same object id", 0, 0});
    run(body(actor, 0, 1.0f), body(other, 0, 1.0f), 0, {"B has an owner", 1, 0});
    run(body(nullptr, 3, 0), body(nullptr, 3, 0), 0, {"stage on stage", 1, 0});
    run(body(nullptr, 3, 0), body(actor, 0, 1.0f), 0, {"A without owner", 1, 0});
    setGameFlagA(25);
    run(body(actor, 0, 1.0f), body(nullptr, 3, 0), 0, {"flag A25", 1, 0});
    clearGameFlagA(25);
    run(body(actor, 0, 1.0f), body(nullptr, 8, 0), 0, {"unknown material falls back", 1, 1});
    run(body(actor, 0, 1.0f), nullptr, 0, {"B missing", 1, 1});
}
