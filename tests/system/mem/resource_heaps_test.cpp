#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "heap_test_support.h"
#include "system/mem/ResourceHeaps.h"

using namespace heaptest;

namespace {

class ResourceHeapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Hw::cHeapGlobal::GetInstance().destroy();
        ASSERT_TRUE(App::createResourceHeaps());
    }
    void TearDown() override
    {
        destroyWorkHeaps();
        App::destroyResourceHeaps();
        Hw::cHeapGlobal::GetInstance().destroy();
    }
    static Hw::cHeapGlobal& global() { return Hw::cHeapGlobal::GetInstance(); }
};

TEST_F(ResourceHeapsTest, CreatesEveryNamedHeapInOrderWithItsSize)
{
    EXPECT_TRUE(global().isCreated());
    EXPECT_STREQ(global().getName(), "ALL RESOURCE");
    EXPECT_EQ(global().getTotalSize(), App::kGlobalHeapSize);

    std::size_t count = 0;
    const App::ResourceHeapEntry* table = App::resourceHeapTable(&count);
    ASSERT_EQ(count, 39u);
    const char* const names[] = {
        "CORE_V", "PL_V", "PL_SKIN_V", "PL_WEP1_V", "PL_WEP2_V", "PL_WEP3_V", "PL_BULLET_V", "ENEMY_BG_V",
        "EFFECT_V", "UI_V", "UI_CODEC_V", "UI_MESSAGE_V", "GLOBAL", "HAVOK", "HAVOKUD", "HAVOKSMALL", "SOUND",
        "UI", "SIGNAL", "MODELRESOURCE", "THREADWORK", "THREADWORK", "THREADWORK", "THREADWORK", "THREADWORK",
        "CORE FILE", "PL FILE", "PL SKIN FILE", "PL WEP1 FILE", "PL WEP2 FILE", "PL WEP3 FILE", "EM BG FILE",
        "EM WP FILE", "UI FILE", "UI CODEC FILE", "UI MESS FILE", "SHADER FILE", "CUT DATA", "SAVE DATA"};
    const std::size_t sizes[] = {
        2621440, 7340032, 16777216, 2097152, 1572864, 1048576, 3145728, 89128960, 37748736, 13631488,
        17825792, 5242880, 26214400, 20971520, 314572, 14680064, 10485760, 4194304, 104857, 1048576,
        102400, 102400, 102400, 102400, 102400, 11534336, 14680064, 2097152, 734003, 1363148,
        838860, 52428800, 2936012, 5242880, 6291456, 2097152, 6291456, 31457280, 10485760};
    // The global heap's child list is in creation order.
    const Hw::cHeap* child = global().getFirstChildHeap();
    std::size_t physicalBytes = 0, variableBytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_EQ(table[i].size, sizes[i]);
        EXPECT_TRUE(table[i].heap->isCreated());
        EXPECT_EQ(table[i].heap->getTotalSize(), sizes[i]);
        EXPECT_STREQ(table[i].heap->getName(), names[i]);
        EXPECT_EQ(table[i].heap->getParentHeap(), &global());
        EXPECT_EQ(child, table[i].heap);
        child = child ? child->getNextSiblingHeap() : nullptr;
        const bool physical = dynamic_cast<Hw::cHeapPhysical*>(table[i].heap) != nullptr;
        EXPECT_EQ(physical, table[i].physical);
        (physical ? physicalBytes : variableBytes) += sizes[i];
    }
    EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(g_CutDataHeap.sizeBinsEnabled());
    EXPECT_FALSE(g_SaveDataHeap.sizeBinsEnabled());
    EXPECT_EQ(g_SoundHeap.getFallbackHeap(), &g_GlobalHeap);
    EXPECT_EQ(App::findHeap("PL SKIN FILE"), &g_PlSkinFileHeap);
    EXPECT_EQ(App::findHeap("NOPE"), nullptr);
    // Variable heaps are counted at their size, physical areas with their
    // page alignment and header.
    EXPECT_EQ(global().getChildHeapsSize(), variableBytes);
    EXPECT_GT(global().getUsedSize(), physicalBytes + variableBytes);
}

TEST_F(ResourceHeapsTest, CleanUpDestroysEveryHeapAndGivesAllMemoryBack)
{
    App::destroyResourceHeaps();
    std::size_t count = 0;
    const App::ResourceHeapEntry* table = App::resourceHeapTable(&count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_FALSE(table[i].heap->isCreated()) << table[i].name;
    EXPECT_EQ(global().getFirstChildHeap(), nullptr);
    EXPECT_EQ(global().getUsedSize(), 0u);
    EXPECT_EQ(global().getFreeSize(), App::kGlobalHeapSize);
    EXPECT_TRUE(global().isCreated());  // the global heap lives on to exit
}

TEST_F(ResourceHeapsTest, SecondCreateFailsOnTheGlobalHeap)
{
    EXPECT_FALSE(App::createResourceHeaps());
}

TEST_F(ResourceHeapsTest, HundredSceneCyclesLeaveTheGlobalHeapUnchanged)
{
    const std::size_t freeBefore = global().getFreeSize();
    const std::size_t usedBefore = global().getUsedSize();
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_TRUE(createWorkHeaps());
        ASSERT_TRUE(g_CutWorkHeap.isCreated() && g_SceneWorkHeap.isCreated() && g_EspWorkHeap.isCreated() &&
                    g_BattleWorkHeap.isCreated() && g_NinjaRunWorkHeap.isCreated());
        // Scene systems leave blocks behind; they go with the heaps.
        for (Hw::cHeap* h : {static_cast<Hw::cHeap*>(&g_CutWorkHeap), static_cast<Hw::cHeap*>(&g_SceneWorkHeap),
                             static_cast<Hw::cHeap*>(&g_EspWorkHeap), static_cast<Hw::cHeap*>(&g_BattleWorkHeap),
                             static_cast<Hw::cHeap*>(&g_NinjaRunWorkHeap)})
            ASSERT_NE(h->allocate(1000 + cycle, 32), nullptr);
        EXPECT_LT(global().getFreeSize(), freeBefore);
        destroyWorkHeaps();
    }
    EXPECT_EQ(global().getFreeSize(), freeBefore);
    EXPECT_EQ(global().getUsedSize(), usedBefore);
}

TEST_F(ResourceHeapsTest, WorkHeapsHaveTheirSizesAndOrder)
{
    ASSERT_TRUE(createWorkHeaps());
    const Hw::cHeap* child = global().getFirstChildHeap();
    while (child && child->getNextSiblingHeap() && child != &g_CutWorkHeap) child = child->getNextSiblingHeap();
    const Hw::cHeapVariable* expected[] = {&g_CutWorkHeap, &g_SceneWorkHeap, &g_EspWorkHeap, &g_BattleWorkHeap,
                                           &g_NinjaRunWorkHeap};
    for (const Hw::cHeapVariable* h : expected) {
        EXPECT_EQ(child, h);
        child = child ? child->getNextSiblingHeap() : nullptr;
    }
    EXPECT_EQ(g_CutWorkHeap.getTotalSize(), 31457280u);
    EXPECT_EQ(g_SceneWorkHeap.getTotalSize(), 26214400u);
    EXPECT_EQ(g_EspWorkHeap.getTotalSize(), 26738688u);
    EXPECT_EQ(g_BattleWorkHeap.getTotalSize(), 1048576u);
    EXPECT_EQ(g_NinjaRunWorkHeap.getTotalSize(), 10485u);
    EXPECT_STREQ(g_EspWorkHeap.getName(), "EFFECT");
    EXPECT_EQ(App::findHeap("NINJARUN"), &g_NinjaRunWorkHeap);
}

TEST_F(ResourceHeapsTest, WorkHeapThatCannotBeCreatedIsReported)
{
    ErrorCapture errors;
    ASSERT_TRUE(g_SceneWorkHeap.create(100, &global(), "SCENE"));  // already there: its create fails
    EXPECT_TRUE(createWorkHeaps());
    ASSERT_EQ(ErrorCapture::messages().size(), 1u);
    EXPECT_EQ(ErrorCapture::messages()[0].rfind(
                  "ASSERT:g_SceneWorkHeap.create( SCENE_WORK_HEAP_SIZE, cHeapGlobal::GetInstance(), \"SCENE\" )", 0),
              0u);
    EXPECT_TRUE(g_CutWorkHeap.isCreated());
    EXPECT_TRUE(g_NinjaRunWorkHeap.isCreated());
}

TEST(WorkHeaps, WithoutAGlobalHeapEveryOneIsReportedAndStaysEmpty)
{
    Hw::cHeapGlobal::GetInstance().destroy();
    ErrorCapture errors;
    EXPECT_TRUE(createWorkHeaps());
    EXPECT_EQ(ErrorCapture::messages().size(), 5u);
    EXPECT_FALSE(g_BattleWorkHeap.isCreated());
    EXPECT_EQ(new (&g_BattleWorkHeap) int(3), nullptr);
    destroyWorkHeaps();
}

TEST_F(ResourceHeapsTest, AllocationHookUsesSaveDataOnceItExists)
{
    ASSERT_NE(App::getAllocationHook(), nullptr);
    ASSERT_NE(App::getFreeHook(), nullptr);
    void* p = App::getAllocationHook()(100);
    EXPECT_EQ(Hw::getBlockOwner(p), &g_SaveDataHeap);
    EXPECT_TRUE(isAligned(p, 32));
    App::getFreeHook()(p);
    App::getFreeHook()(nullptr);
    EXPECT_EQ(g_SaveDataHeap.getUsedSize(), Hw::cHeapPhysical::kAnchorSize);

    g_SaveDataHeap.destroy();
    void* q = App::hookAllocate(100);
    EXPECT_EQ(Hw::getBlockOwner(q), &global());
    App::hookFree(q);
}

TEST_F(ResourceHeapsTest, SoundFallsBackToGlobal)
{
    // The nominal size does not limit a variable heap: a block larger than
    // the free space of "SOUND" is served.
    void* big = g_SoundHeap.allocate(12 << 20, 32);
    ASSERT_NE(big, nullptr);
    Hw::deallocate(big);
    // What "SOUND" refuses, "GLOBAL" is asked for.
    g_SoundHeap.destroy();
    void* p = g_SoundHeap.allocate(1000, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Hw::getBlockOwner(p), &g_GlobalHeap);
    Hw::deallocate(p);
}

TEST_F(ResourceHeapsTest, MovieMemoryComesFromHavokOrGlobal)
{
    void* a = App::movieAllocate(1, 10000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Hw::getBlockOwner(a), &g_HavokHeap);
    EXPECT_TRUE(isAligned(a, 4096));
    void* b = App::movieAllocate(0, 100);
    void* c = App::movieAllocate(7, 100);
    EXPECT_EQ(Hw::getBlockOwner(b), &g_GlobalHeap);
    EXPECT_EQ(Hw::getBlockOwner(c), &g_GlobalHeap);
    EXPECT_TRUE(isAligned(b, 32));
    App::movieFree(0, a);
    App::movieFree(1, b);
    App::movieFree(1, c);
    EXPECT_EQ(g_HavokHeap.getUsedSize(), 0u);
    EXPECT_EQ(g_GlobalHeap.getUsedSize(), 0u);
}

TEST_F(ResourceHeapsTest, EachWorkerGetsItsOwnThreadWorkHeap)
{
    EXPECT_EQ(getCurrentThreadWork(), &g_ThreadWorkHeap[0]);
    Hw::cHeap* seen[kThreadWorkHeapCount] = {};
    std::vector<std::thread> workers;
    for (int i = 1; i < kThreadWorkHeapCount; ++i)
        workers.emplace_back([&seen, i] {
            EXPECT_EQ(getCurrentThreadWork(), &g_ThreadWorkHeap[0]);
            EXPECT_TRUE(setCurrentThreadWorkIndex(i));
            seen[i] = getCurrentThreadWork();
        });
    for (auto& w : workers) w.join();
    for (int i = 1; i < kThreadWorkHeapCount; ++i) EXPECT_EQ(seen[i], &g_ThreadWorkHeap[i]);
    EXPECT_EQ(getCurrentThreadWork(), &g_ThreadWorkHeap[0]);
    EXPECT_FALSE(setCurrentThreadWorkIndex(5));
    EXPECT_FALSE(setCurrentThreadWorkIndex(-1));
    EXPECT_EQ(getCurrentThreadWorkIndex(), 0);
    EXPECT_STREQ(getCurrentThreadWork()->getName(), "THREADWORK");
}

}  // namespace
