#include "model/SceneModelSystem.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <vector>

#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model_test_support.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heap.h"
#include "system/thread/Thread.h"

namespace {

Entity* entityNo(uintptr_t n) { return reinterpret_cast<Entity*>(n * 16); }

class SceneModelSystemTest : public ::testing::Test {
protected:
    void SetUp() override { system.initialize(); }
    void TearDown() override
    {
        system.finalize();
        setModelHooks(ModelHooks{});
    }
    cObj& named(uint32_t hash, uint32_t id, uintptr_t entity)
    {
        objects.push_back(std::make_unique<cObj>());
        cObj& o = *objects.back();
        o.sceneNameHash = hash;
        o.objectId = id;
        o.entity = entityNo(entity);
        system.addNamedObject(&o);
        return o;
    }
    SceneModelSystem system{SceneModelSystem::kPoolSize, modeltest::modelHeap()};
    std::vector<std::unique_ptr<cObj>> objects;
};

TEST_F(SceneModelSystemTest, FindsTheFirstRegisteredOfOneNameAndMatchesTheId)
{
    named(0xAB, 0x20010, 1);
    named(0xAB, 0x20020, 2);
    named(0xCD, 0x20010, 3);
    EXPECT_EQ(system.findEntityByName(0xAB), entityNo(1));
    EXPECT_EQ(system.findEntityByNameAndObjId(0xAB, 0x20020), entityNo(2));
    EXPECT_EQ(system.findEntityByNameAndObjId(0xCD, 0x20020), nullptr);  // the name, another id
    EXPECT_EQ(system.findEntityByName(0xEF), nullptr);
}

TEST_F(SceneModelSystemTest, CollectStopsWhenTheListIsFull)
{
    for (uintptr_t i = 1; i <= 3; ++i) named(0x77, 0x20010, i);
    Entity* room[2] = {};
    SceneEntityList list{2, 0, room};
    system.collectByName(list, 0x77);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(room[0], entityNo(1));
    EXPECT_EQ(room[1], entityNo(2));
    Entity* more[4] = {};
    SceneEntityList all{4, 0, more};
    system.collectByNameAndObjId(all, 0x77, 0x20010);
    EXPECT_EQ(all.count, 3u);
}

TEST_F(SceneModelSystemTest, RemovingAnObjectRegisteredTwiceRemovesBothAndKeepsTheOrder)
{
    cObj& a = named(1, 0, 1);
    named(2, 0, 2);
    system.addNamedObject(&a);
    named(3, 0, 3);
    ASSERT_EQ(system.namedCount(), 4u);
    system.removeNamedObject(&a);
    EXPECT_EQ(system.namedCount(), 2u);
    EXPECT_EQ(system.findEntityByName(1), nullptr);
    EXPECT_EQ(system.findEntityByName(2), entityNo(2));
    EXPECT_EQ(system.findEntityByName(3), entityNo(3));
}

TEST_F(SceneModelSystemTest, TheLimitsHoldAndNothingHappensUninitialised)
{
    for (uint32_t i = 0; i < SceneModelSystem::kRegistryCapacity + 1; ++i) named(i + 1, 0, i + 1);
    EXPECT_EQ(system.namedCount(), SceneModelSystem::kRegistryCapacity);
    EXPECT_EQ(system.findEntityByName(SceneModelSystem::kRegistryCapacity + 1), nullptr);

    SceneModelSystem small(2, modeltest::modelHeap());
    cObj a, b, c;
    EXPECT_FALSE(small.registerModel(&a));  // no pool yet
    small.initialize();
    EXPECT_TRUE(small.registerModel(&a));
    EXPECT_TRUE(small.registerModel(&b));
    EXPECT_FALSE(small.registerModel(&c));
    EXPECT_EQ(c.modelPoolEntry, -1);
    EXPECT_EQ(small.head()->model, &a);
    EXPECT_EQ(small.tail()->model, &b);
    EXPECT_EQ(small.entryOf(&b), small.tail());
    small.finalize();
    small.addNamedObject(&a);
    EXPECT_EQ(small.namedCount(), 0u);
    EXPECT_EQ(small.findEntityByName(0), nullptr);
}

// The update hook of the test: counts updates and releases a chosen object.
std::atomic<uint32_t> gUpdates{0};
cObj* gReleaseOnUpdate = nullptr;

TEST_F(SceneModelSystemTest, AnObjectReleasedInTheUpdatePassIsSkippedByTheDrawPassAndFreedLater)
{
    ModelHooks hooks;
    hooks.updateModel = [](cObj* obj, cObj*) {
        gUpdates.fetch_add(1);
        if (gReleaseOnUpdate && obj != gReleaseOnUpdate) gReleaseOnUpdate->releaseFlags |= cObj::kReleaseRequested;
    };
    setModelHooks(hooks);
    gUpdates = 0;
    cObj a, b, c;
    gReleaseOnUpdate = &b;
    ASSERT_TRUE(system.registerModel(&a));
    ASSERT_TRUE(system.registerModel(&b));
    ASSERT_TRUE(system.registerModel(&c));
    const uint32_t freeBefore = system.freeEntries();
    system.setWorkers(nullptr);  // one job in list order: a releases b before b is taken
    system.runFrame(1, true);
    gReleaseOnUpdate = nullptr;
    EXPECT_EQ(gUpdates.load(), 2u);  // b is not updated
    EXPECT_EQ(system.lastDrawCount(), 2u);
    EXPECT_EQ(system.pendingReleases(), 1u);
    EXPECT_EQ(system.freeEntries(), freeBefore);  // not yet back in the pool
    // The next frame skips it too; freeing unlinks it and returns the entry.
    system.runFrame(1, true);
    EXPECT_EQ(system.lastDrawCount(), 2u);
    system.freeReleased();
    EXPECT_EQ(system.freeEntries(), freeBefore + 1);
    EXPECT_EQ(system.pendingReleases(), 0u);
    EXPECT_EQ(b.modelPoolEntry, -1);
    EXPECT_EQ(system.head()->model, &a);
    EXPECT_EQ(system.head()->next->model, &c);
    EXPECT_EQ(system.tail()->previous->model, &a);
    // Releasing the head and the tail fixes both ends.
    a.releaseFlags |= cObj::kReleaseDone;
    c.releaseFlags |= cObj::kReleaseDone;
    system.runFrame(1, false);
    system.freeReleased();
    EXPECT_EQ(system.head(), nullptr);
    EXPECT_EQ(system.tail(), nullptr);
}

TEST_F(SceneModelSystemTest, PassesOnFiveWorkersTakeEveryModelOnce)
{
    Hw::WorkerGroup group;
    Hw::ThreadEnvironment::initialize(16);
    ASSERT_TRUE(Hw::JobManager::initialize(&group, 5, nullptr, &Hw::cHeapGlobal::GetInstance(), nullptr, nullptr, nullptr,
                                           nullptr));
    ModelHooks hooks;
    hooks.updateModel = [](cObj* obj, cObj*) {
        gUpdates.fetch_add(1);
        obj->timer += 1.0f;  // each model belongs to one job at a time
    };
    setModelHooks(hooks);
    gUpdates = 0;
    std::vector<std::unique_ptr<cObj>> models;
    for (int i = 0; i < 600; ++i) {
        models.push_back(std::make_unique<cObj>());
        ASSERT_TRUE(system.registerModel(models.back().get()));
    }
    system.setWorkers(&group);
    for (int frame = 0; frame < 20; ++frame) {
        if (frame == 10) models[3]->releaseFlags |= cObj::kReleaseRequested;
        system.runFrame(SceneModelSystem::kJobCount, true);
        system.freeReleased();
    }
    EXPECT_EQ(gUpdates.load(), 600u * 10 + 599u * 10);
    EXPECT_EQ(system.lastDrawCount(), 599u);
    for (int i = 0; i < 600; ++i) EXPECT_EQ(models[i]->timer, i == 3 ? 10.0f : 20.0f) << i;
    group.terminate();
}

TEST(SceneModelSystemSwitches, DisplaySwitchesHideByObjectIdClass)
{
    struct Case {
        uint32_t id, sw;
    };
    for (const Case& c : std::vector<Case>{{0x10001, 1},
                                           {0x20001, 2},
                                           {0x50001, 4},
                                           {0x300FF, 11},
                                           {0x30100, 2},
                                           {0x40001, 3},
                                           {0xD0001, 12},
                                           {0xF0001, 13}}) {
        EXPECT_FALSE(SceneModelSystem::hiddenByDisplaySwitch(c.id)) << std::hex << c.id;
        SceneModelSystem::setDisplaySwitch(c.sw, true);
        EXPECT_TRUE(SceneModelSystem::hiddenByDisplaySwitch(c.id)) << std::hex << c.id;
        SceneModelSystem::setDisplaySwitch(c.sw, false);
    }
    SceneModelSystem::setDisplaySwitch(5, true);
    EXPECT_TRUE(SceneModelSystem::hiddenByDisplaySwitch(0xD0001));
    EXPECT_TRUE(SceneModelSystem::hiddenByDisplaySwitch(0xF0001));
    EXPECT_FALSE(SceneModelSystem::hiddenByDisplaySwitch(0x40001));
    SceneModelSystem::setDisplaySwitch(5, false);
}

TEST(SceneModelSystemFlags, FrameFlagsWord)
{
    SceneModelSystem s(4, nullptr);
    s.rebuildFrameFlags(true, false, true, false, 0);
    EXPECT_EQ(s.frameFlags(), 0xA0000000u);
    s.rebuildFrameFlags(false, true, false, false, 0x400);
    EXPECT_EQ(s.frameFlags(), 0x50000000u);
    s.rebuildFrameFlags(false, false, false, true, 0);
    EXPECT_EQ(s.frameFlags(), 0x10000000u);
    s.clearFrameFlags();
    EXPECT_EQ(s.frameFlags(), 0u);
}

}  // namespace
