// The record behind every kit object: defaults and presence bits, its
// release with the object, the flag and owner operations, the attribute
// reader, the impact history and the overlap list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <strings.h>

#include "havok/PhysicsLock.h"
#include "physics_test_support.h"

using namespace phystest;

namespace {

class UserDataTest : public ::testing::Test {
protected:
    void SetUp() override { ensureHeaps(); }
    ListenerScope listeners;
};

TEST_F(UserDataTest, DefaultsGiveEveryFieldButTheProxyAndDataWordsWithPresence)
{
    Ref<phys::RigidBody> body(makeBody(11));
    ASSERT_EQ(RigidBodyUtil::attachUserData(body.get()), 1u);
    RigidBodyUserData* r = RigidBodyUtil::getUserData(body.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getPresenceMask(), 0u);
    EXPECT_EQ(r->getOwnerHandle(), 0u);

    r->setField(9, 77);  // present before the defaults: kept
    r->initDefaults();
    EXPECT_EQ(r->getInt(14), -1);
    EXPECT_EQ(r->getInt(15), -1);
    EXPECT_EQ(r->getField(9), 77u);
    for (uint32_t k = 0; k < RigidBodyUserData::kFieldCount; ++k) {
        bool unset = k == 7 || k == 8 || k == 16;
        EXPECT_EQ(r->hasField(k), !unset) << "field " << k;
        if (k != 9 && k != 14 && k != 15) {
            EXPECT_EQ(r->getField(k), 0u) << "field " << k;
        }
        if (RigidBodyUserData::isPointerField(k)) {
            EXPECT_EQ(r->getPointer(k), nullptr);
        }
    }
    EXPECT_EQ(r->getPresenceMask(), ((uint64_t(1) << 41) - 1) & ~((1ull << 7) | (1ull << 8) | (1ull << 16)));
}

TEST_F(UserDataTest, FieldIndexOutsideTheRecordIsIgnoredAndReadsZero)
{
    Ref<phys::RigidBody> body(makeBody(11));
    RigidBodyUserData* r = attachRecord(body.get());
    ASSERT_NE(r, nullptr);
    uint64_t before = r->getPresenceMask();
    r->setField(41, 0xdead);
    r->setField(0xffffffffu, 1);
    r->setPointer(12, r);  // not a pointer field
    EXPECT_EQ(r->getField(41), 0u);
    EXPECT_EQ(r->getField(1000), 0u);
    EXPECT_FALSE(r->hasField(41));
    EXPECT_EQ(r->getPointer(12), nullptr);
    EXPECT_EQ(r->getPresenceMask(), before);
    // The high presence word holds fields 32 to 40.
    r->setFloat(35, 2.5f);
    EXPECT_FLOAT_EQ(r->getFloat(35), 2.5f);
    EXPECT_TRUE(r->hasField(40));
}

TEST_F(UserDataTest, FlagValueOperations)
{
    Ref<phys::RigidBody> body(makeBody(11));
    ASSERT_EQ(RigidBodyUtil::attachUserData(body.get()), 1u);
    RigidBodyUserData* r = RigidBodyUtil::getUserData(body.get());
    // Off on an absent field still marks it present.
    RigidBodyUtil::changeFlagValue(body.get(), 0x4, false);
    EXPECT_TRUE(r->hasField(10));
    EXPECT_EQ(RigidBodyUtil::getFlagValue(body.get()), 0u);
    RigidBodyUtil::setFlagValue(body.get(), 0xf0);
    RigidBodyUtil::changeFlagValue(body.get(), 0x30, false);
    EXPECT_EQ(RigidBodyUtil::getFlagValueUnlocked(body.get()), 0xc0u);
    RigidBodyUtil::changeFlagValue(body.get(), 0x1, true);
    uint32_t out = 0;
    RigidBodyUtil::getFlagValue(body.get(), out);
    EXPECT_EQ(out, 0xc1u);
    EXPECT_TRUE(RigidBodyUtil::hasFlagValue(body.get(), 0x41));
    EXPECT_FALSE(RigidBodyUtil::hasFlagValueUnlocked(body.get(), 0x2));

    // Missing links read nothing and write nothing.
    Ref<phys::RigidBody> bare(makeBody(11));
    RigidBodyUtil::setFlagValue(bare.get(), 5);
    RigidBodyUtil::setFlagValue(nullptr, 5);
    EXPECT_EQ(RigidBodyUtil::getFlagValue(bare.get()), 0u);
    EXPECT_EQ(RigidBodyUtil::getFlagValue(nullptr), 0u);
    EXPECT_FALSE(RigidBodyUtil::hasFlagValueUnlocked(nullptr, ~0u));
    EXPECT_EQ(RigidBodyUtil::getVersusFilter(bare.get()), 0u);
    // No lock is left held.
    EXPECT_FALSE(PhysicsLock::isHeldByThisThread());
}

TEST_F(UserDataTest, OwnerResolvesThroughTheHooksAndAStaleOwnerIsNull)
{
    FakeEntities entities;
    Entity* owner = entities.spawn();
    Ref<phys::Phantom> phantom(makePhantom(5));
    ASSERT_NE(attachRecord(phantom.get()), nullptr);
    EXPECT_EQ(RigidBodyUtil::getOwnerEntity(phantom.get()), nullptr);
    RigidBodyUtil::setOwnerBehavior(phantom.get(), owner);
    EXPECT_EQ(RigidBodyUtil::getOwnerEntity(phantom.get()), owner);
    EXPECT_EQ(RigidBodyUtil::getOwnerBehavior(phantom.get()), FakeEntities::behaviorOf(owner));
    EXPECT_EQ(PhysicsOwner::objOfEntity(owner) != nullptr, true);

    entities.destroy(owner);
    Entity* reused = entities.spawn();  // the same slot, a new generation
    EXPECT_EQ(reused, owner);
    EXPECT_EQ(RigidBodyUtil::getOwnerEntity(phantom.get()), nullptr);
    EXPECT_EQ(RigidBodyUtil::getOwnerBehavior(phantom.get()), nullptr);
}

TEST_F(UserDataTest, UnsetHooksGiveTheLeastAnswer)
{
    PhysicsOwner::setServices({});
    EXPECT_EQ(PhysicsOwner::entityFromHandle(0x10001), nullptr);
    EXPECT_EQ(PhysicsOwner::handleOfEntity(reinterpret_cast<Entity*>(this)), 0u);
    EXPECT_EQ(PhysicsOwner::behaviorOfEntity(reinterpret_cast<Entity*>(this)), nullptr);
    EXPECT_EQ(PhysicsOwner::objOfEntity(reinterpret_cast<Entity*>(this)), nullptr);
}

TEST_F(UserDataTest, NoRecordWithoutTheListenersThatReleaseIt)
{
    UserData::destroyListeners();
    std::size_t used = g_HavokUdHeap.getUsedSize();
    Ref<phys::RigidBody> body(makeBody(11));
    EXPECT_EQ(RigidBodyUtil::attachUserData(body.get()), 0u);
    EXPECT_EQ(RigidBodyUtil::attachUserData(nullptr), 0u);
    EXPECT_EQ(RigidBodyUtil::getUserData(body.get()), nullptr);
    EXPECT_EQ(g_HavokUdHeap.getUsedSize(), used);
    EXPECT_TRUE(UserData::createListeners());
}

// Attribute source of the tests: bodies by name, compared without case.
class MemoryAttributes : public PhysicsAttributeSource {
public:
    struct Group : PhysicsAttributeGroup {
        std::map<std::string, int32_t> ints;
        bool getInt(const char* name, int32_t* value) const override
        {
            auto it = ints.find(name);
            if (it == ints.end()) return false;
            *value = it->second;
            return true;
        }
    };
    const PhysicsAttributeGroup* findBodyAttributes(uintptr_t resourceId, const char* bodyName) const override
    {
        if (resourceId != 7) return nullptr;
        for (const auto& [name, group] : bodies)
            if (strcasecmp(name.c_str(), bodyName) == 0) return &group;
        return nullptr;
    }
    std::map<std::string, Group> bodies;
};

TEST_F(UserDataTest, ReadAttributesCopiesTheExportedValues)
{
    MemoryAttributes source;
    source.bodies["Wall._001"].ints = {{"MainAttrValue", 8}, {"FlagValue", 5}, {"EmMovePass", 1}};
    source.bodies["Door._002"].ints = {{"FlagValue", 5}, {"EmMovePass", 0}, {"VersusFilter", 6}};
    source.bodies["Empty._003"];
    RigidBodyUtil::setAttributeSource(&source);

    struct Case {
        const char* name;
        uint32_t resource;
        uint32_t flagValue, mainAttr, versus, flags;
        bool flagValuePresent;
    } cases[] = {
        {"wall._001", 7, 5, 8, 0, 0, true},
        {"Door._002", 7, 0x85, 0, 6, 0x40, true},
        {"Empty._003", 7, 0, 0, 0, 0, false},
        {"Missing", 7, 0, 0, 0, 0, false},
        {"Door._002", 8, 0, 0, 0, 0, false},  // no such resource
    };
    for (const Case& c : cases) {
        Ref<phys::RigidBody> body(makeBody(11));
        body->setName(c.name);
        ASSERT_EQ(RigidBodyUtil::attachUserData(body.get()), 1u);
        RigidBodyUserData* r = RigidBodyUtil::getUserData(body.get());
        RigidBodyUtil::readAttributes(body.get(), c.resource);
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.resource));
        EXPECT_EQ(r->getField(10), c.flagValue);
        EXPECT_EQ(r->getField(9), c.mainAttr);
        EXPECT_EQ(r->getField(2), c.versus);
        EXPECT_EQ(r->getField(0), c.flags);
        EXPECT_EQ(r->hasField(10), c.flagValuePresent);
    }
    // A body without a name, and no source at all, read nothing.
    Ref<phys::RigidBody> unnamed(makeBody(11));
    ASSERT_NE(attachRecord(unnamed.get()), nullptr);
    RigidBodyUtil::readAttributes(unnamed.get(), 7);
    RigidBodyUtil::setAttributeSource(nullptr);
    Ref<phys::RigidBody> named(makeBody(11));
    named->setName("Door._002");
    ASSERT_NE(attachRecord(named.get()), nullptr);
    RigidBodyUtil::readAttributes(named.get(), 7);
    EXPECT_EQ(RigidBodyUtil::getFlagValue(named.get()), 0u);
    EXPECT_FALSE(PhysicsLock::isHeldByThisThread());
}

TEST_F(UserDataTest, ImpactHistoryKeepsTheNewest64)
{
    ImpactHistory* history = ImpactHistory::create(&g_HavokHeap);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->contains(1));
    for (uint32_t id = 1; id <= 64; ++id) history->add(id);
    EXPECT_EQ(history->getCount(), 64u);
    EXPECT_EQ(history->getAt(0), 64u);
    EXPECT_EQ(history->getAt(63), 1u);
    EXPECT_TRUE(history->contains(1));
    history->add(65);
    EXPECT_EQ(history->getCount(), 64u);
    EXPECT_FALSE(history->contains(1));
    EXPECT_TRUE(history->contains(2));
    EXPECT_EQ(history->getAt(0), 65u);
    EXPECT_EQ(history->getAt(63), 2u);
    delete history;
}

TEST_F(UserDataTest, OverlapListHoldsSixteenDistinctEntitiesInArrivalOrder)
{
    FakeEntities entities;
    OverlapEntityList* list = OverlapEntityList::create();
    ASSERT_NE(list, nullptr);
    std::vector<Entity*> e;
    for (int i = 0; i < 17; ++i) e.push_back(entities.spawn());
    for (int i = 0; i < 16; ++i) list->add(e[i]);
    list->add(e[3]);  // already held
    list->add(e[16]);  // the 17th
    EXPECT_EQ(list->getCount(), 16u);
    EXPECT_EQ(list->getEntityAt(0), e[0]);
    EXPECT_EQ(list->getEntityAt(15), e[15]);
    EXPECT_EQ(list->getEntityAt(16), nullptr);

    list->remove(e[3]);
    EXPECT_EQ(list->getCount(), 15u);
    EXPECT_EQ(list->getEntityAt(3), e[4]);
    EXPECT_EQ(list->getEntityAt(14), e[15]);

    list->freeze();
    list->add(e[16]);
    list->remove(e[0]);
    EXPECT_EQ(list->getCount(), 15u);
    list->unfreeze();
    list->add(e[16]);
    EXPECT_EQ(list->getEntityAt(15), e[16]);

    entities.destroy(e[0]);
    EXPECT_EQ(list->getEntityAt(0), nullptr);  // stale
    list->clear();
    EXPECT_EQ(list->getCount(), 0u);
    delete list;
}

TEST_F(UserDataTest, DeletingTheObjectReleasesTheRecordAndWhatItOwns)
{
    std::size_t udBefore = g_HavokUdHeap.getUsedSize();
    std::size_t havokBefore = g_HavokHeap.getUsedSize();
    for (int i = 0; i < 10000; ++i) {
        phys::WorldObject* object = (i & 1) ? static_cast<phys::WorldObject*>(makeBody(11)) : makePhantom(5);
        RigidBodyUserData* r = attachRecord(object);
        ASSERT_NE(r, nullptr);
        r->setPointer(RigidBodyUserData::kImpactHistory, ImpactHistory::create(&g_HavokHeap));
        r->setPointer(RigidBodyUserData::kOverlapList, OverlapEntityList::create());
        if (object->isEntity()) r->setPointer(RigidBodyUserData::kCollisionListener, new RigidBodyCollisionListener(static_cast<phys::RigidBody*>(object)));
        object->removeReference();
    }
    EXPECT_EQ(g_HavokUdHeap.getUsedSize(), udBefore);
    EXPECT_EQ(g_HavokHeap.getUsedSize(), havokBefore);
}

TEST_F(UserDataTest, RemovalFromTheWorldKeepsTheRecord)
{
    phys::World* world = phys::World::create();
    Ref<phys::RigidBody> body(makeBody(11));
    RigidBodyUserData* r = attachRecord(body.get());
    ASSERT_TRUE(world->addEntity(body.get()));
    ASSERT_TRUE(world->removeEntity(body.get()));
    EXPECT_EQ(RigidBodyUtil::getUserData(body.get()), r);
    phys::World::destroy(world);
}

TEST(LayerFromFlagValue, FirstMatchInOrder)
{
    struct Case {
        uint32_t flags;
        int32_t layer;
    } cases[] = {
        {0, -1},         {0x200, 2},        {0x200 | 0x10, 2}, {0x2000000, 27}, {0x800, 27},     {0x800 | 0x10, 27},
        {0x10, 20},      {0x10 | 0x400000, 20}, {0x400000, 27}, {0x4000, 22},  {0x4000 | 0x20000, 22},
        {0x40000, 27},   {0x20000, 27},     {0x1 | 0x8, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(RigidBodyUtil::layerFromFlagValue(c.flags), c.layer) << std::hex << c.flags;
}

}  // namespace
