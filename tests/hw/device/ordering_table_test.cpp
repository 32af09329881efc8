#include "hw/device/OtManager.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/HeapPhysical.h"
#include "system/mem/HeapVariable.h"
#include "system/thread/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

Hw::cHeap* testHeap()
{
    Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
    return &global;
}

// A table whose masked cells the test chooses.
class Table : public Hw::cOtManagerBase {
public:
    uint32_t isLayerMasked(uint32_t layer, uint32_t subLayer) override
    {
        return masked.count({layer, subLayer}) ? 1u : 0u;
    }
    std::set<std::pair<uint32_t, uint32_t>> masked;
};

// What one callback saw.
struct Seen {
    int id;
    uint32_t layer, subLayer, priority;
    bool operator==(const Seen&) const = default;
};

// A registered item: its id and where its callback writes.
struct Item {
    std::vector<Seen>* log;
    int id;
};

void record(Hw::_OT_INFO* info, void* argument)
{
    auto* item = static_cast<Item*>(argument);
    item->log->push_back({item->id, info->layer, info->subLayer, info->priority});
}

std::vector<int> ids(const std::vector<Seen>& seen)
{
    std::vector<int> out;
    for (const Seen& s : seen) out.push_back(s.id);
    return out;
}

// The draw list as slots, walked without drawing.
std::vector<uint32_t> listSlots(const Hw::cOtManagerBase& table)
{
    std::vector<uint32_t> out;
    for (const Hw::_OT_ENTRY* e = table.drawList(); e; e = e->next) out.push_back(e->sequence);
    return out;
}

// The building buffer's slots in (key, slot) order: the order one sort on
// one thread gives.
std::vector<uint32_t> referenceOrder(const Hw::cOtManagerBase& table)
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    const Hw::_OT_ENTRY* entries = table.buildingEntries();
    for (uint32_t i = 0; i < table.buildingCount(); ++i) pairs.push_back({entries[i].key, entries[i].sequence});
    std::sort(pairs.begin(), pairs.end());
    std::vector<uint32_t> out;
    for (const auto& p : pairs) out.push_back(p.second);
    return out;
}

constexpr Hw::_OT_DESC kScene{1, 4096, 2, 108};

// A group of five job workers for the sort.
struct Workers {
    Workers()
    {
        ok = Hw::ThreadEnvironment::initialize(16) &&
             Hw::JobManager::initialize(&group, 5, nullptr, testHeap(), nullptr, nullptr, nullptr, nullptr);
    }
    ~Workers()
    {
        group.terminate();
        Hw::ThreadEnvironment::terminate();
    }
    bool ok = false;
    Hw::WorkerGroup group;
};

class OrderingTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(table.create(&kScene, testHeap()));
        table.swapBuffer();
    }

    bool add(int id, uint32_t layer, uint32_t subLayer, uint32_t pass, uint32_t priority)
    {
        items.push_back(std::make_unique<Item>(Item{&log, id}));
        return table.OtAddWork(layer, subLayer, pass, priority, &record, items.back().get());
    }

    // Sorts on the calling thread and draws.
    std::vector<int> sortAndDraw(Hw::WorkerGroup* group = nullptr, int32_t workers = 0)
    {
        log.clear();
        table.sortWork(group, workers);
        table.draw();
        return ids(log);
    }

    Table table;
    std::vector<Seen> log;
    std::vector<std::unique_ptr<Item>> items;
};

}  // namespace

TEST_F(OrderingTable, LayerThenSubLayerThenPassThenPriorityDecide)
{
    struct Case {
        uint32_t layer, subLayer, pass, priority;
    };
    // In draw order.
    const Case cases[] = {
        {0, 4, 2, 0xFFFFE},  // sub-layer dominates pass and priority
        {0, 5, 0, 0xFFFFE},  // pass dominates priority
        {0, 5, 1, 0},
        {0, 5, 1, 7},
        {0, 5, 2, 0},
        {0, 107, 0, 0},  // layer dominates sub-layer
        {1, 0, 0, 0},
        {1, 0, 0, 0xFFFFE},
        {1, 107, 2, 0xFFFFE},
    };
    const int n = int(std::size(cases));
    for (int i = n - 1; i >= 0; --i) {
        const Case& c = cases[i];
        ASSERT_TRUE(add(i, c.layer, c.subLayer, c.pass, c.priority)) << i;
    }
    std::vector<int> order = sortAndDraw();
    std::vector<int> expected;
    for (int i = 0; i < n; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    // The callback gets layer, sub-layer and priority; not the pass.
    EXPECT_EQ(log[0], (Seen{0, 0, 4, 0xFFFFE}));
    EXPECT_EQ(log[5], (Seen{5, 0, 107, 0}));
    EXPECT_EQ(log[8], (Seen{8, 1, 107, 0xFFFFE}));
}

TEST_F(OrderingTable, OutOfRangeRegistrationsAreRefusedAndRecordNothing)
{
    struct Case {
        uint32_t layer, subLayer, pass, priority;
        bool accepted;
    };
    const Case cases[] = {
        {0, 0, 0, 0xFFFFE, true}, {0, 0, 0, 0xFFFFF, false}, {0, 0, 0, 0xFFFFFFFF, false},
        {0, 0, 2, 0, true},       {0, 0, 3, 0, false},       {1, 107, 0, 0, true},
        {2, 0, 0, 0, false},      {0, 108, 0, 0, false},     {256, 0, 0, 0, false},
    };
    uint32_t held = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(add(0, c.layer, c.subLayer, c.pass, c.priority), c.accepted)
            << c.layer << " " << c.subLayer << " " << c.pass << " " << c.priority;
        if (c.accepted) ++held;
        EXPECT_EQ(table.buildingCount(), held);
    }
    EXPECT_FALSE(table.OtAddWork(0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(table.buildingCount(), held);
}

TEST_F(OrderingTable, NothingRegistersWithoutATableOrBeforeTheFirstSwap)
{
    Table fresh;
    EXPECT_FALSE(fresh.OtAddWork(0, 0, 0, 0, &record, nullptr));
    EXPECT_FALSE(fresh.updateLayerMask());
    fresh.swapBuffer();
    fresh.sortWork(nullptr, 0);
    fresh.draw();
    EXPECT_EQ(fresh.drawList(), nullptr);
    ASSERT_TRUE(fresh.create(&kScene, testHeap()));
    EXPECT_FALSE(fresh.OtAddWork(0, 0, 0, 0, &record, nullptr));  // no building buffer yet
    fresh.swapBuffer();
    EXPECT_TRUE(fresh.OtAddWork(0, 0, 0, 0, &record, nullptr));
    fresh.release();
    EXPECT_FALSE(fresh.isCreated());
    EXPECT_FALSE(fresh.OtAddWork(0, 0, 0, 0, &record, nullptr));
}

TEST(OrderingTableCreate, RefusesDescriptorsTheKeyCannotHoldAndFailedAllocations)
{
    Table table;
    const Hw::_OT_DESC tooManySubLayers{1, 16, 2, 128};
    const Hw::_OT_DESC tooManyLayers{1, 16, 5, 10};
    const Hw::_OT_DESC hugeCapacity{1, 0x80000000u, 2, 10};
    EXPECT_FALSE(table.create(&tooManySubLayers, testHeap()));
    EXPECT_FALSE(table.create(&tooManyLayers, testHeap()));
    EXPECT_FALSE(table.create(&hugeCapacity, testHeap()));
    EXPECT_FALSE(table.create(&kScene, nullptr));
    EXPECT_FALSE(table.create(nullptr, testHeap()));
    EXPECT_FALSE(table.isCreated());

    // A heap too small for the second buffer: whatever was taken goes back.
    Hw::cHeapPhysical small;
    ASSERT_TRUE(small.create(std::size_t(256) << 10, testHeap(), "OT TEST"));
    const std::size_t empty = small.getUsedSize();
    const Hw::_OT_DESC big{1, 5000, 2, 108};  // 160,000 bytes of entries per buffer
    EXPECT_FALSE(table.create(&big, &small));
    EXPECT_FALSE(table.isCreated());
    EXPECT_EQ(small.getUsedSize(), empty);
    const Hw::_OT_DESC fits{1, 1000, 2, 108};
    EXPECT_TRUE(table.create(&fits, &small));
    table.release();
    EXPECT_EQ(small.getUsedSize(), empty);
    small.destroy();
}

TEST(OrderingTableCapacity, ATableOfCapacityCHoldsCMinusOnePerFrame)
{
    Table table;
    const Hw::_OT_DESC desc{1, 5, 1, 4};
    ASSERT_TRUE(table.create(&desc, testHeap()));
    for (int frame = 0; frame < 2; ++frame) {
        table.swapBuffer();
        for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(table.OtAddWork(0, i, 0, 0, &record, nullptr)) << i;
        EXPECT_FALSE(table.OtAddWork(0, 0, 0, 0, &record, nullptr));
        EXPECT_EQ(table.buildingCount(), 4u);
        table.sortWork(nullptr, 0);
        EXPECT_EQ(listSlots(table), (std::vector<uint32_t>{0, 1, 2, 3}));
    }
}

TEST_F(OrderingTable, AMaskedCellAnswersTrueAndDrawsNothingUntilTheMaskIsRead)
{
    table.masked.insert({1, 7});
    ASSERT_TRUE(add(1, 1, 7, 1, 0));  // the mask table is only read by updateLayerMask
    ASSERT_TRUE(table.updateLayerMask());
    EXPECT_TRUE(add(2, 1, 7, 1, 0));
    EXPECT_TRUE(add(3, 1, 6, 1, 0));
    EXPECT_TRUE(add(4, 0, 7, 1, 0));
    EXPECT_EQ(table.buildingCount(), 3u);
    EXPECT_EQ(sortAndDraw(), (std::vector<int>{4, 3, 1}));

    table.masked.clear();
    table.swapBuffer();
    EXPECT_TRUE(add(5, 1, 7, 1, 0));
    EXPECT_EQ(table.buildingCount(), 0u);  // still masked: the table was not read again
    ASSERT_TRUE(table.updateLayerMask());
    EXPECT_TRUE(add(6, 1, 7, 1, 0));
    EXPECT_EQ(sortAndDraw(), (std::vector<int>{6}));
}

TEST_F(OrderingTable, EqualKeysDrawInSlotOrderAndSevenEntriesSortAsOneChunkWould)
{
    // Seven entries: chunks of two, up to six buckets.
    const uint32_t subLayers[7] = {9, 3, 9, 3, 50, 3, 9};
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(add(i, 0, subLayers[i], 1, 5));
    std::vector<int> alone = sortAndDraw();
    EXPECT_EQ(table.chunkCount(), 4u);
    EXPECT_GE(table.bucketCount(), 2u);
    EXPECT_LE(table.bucketCount(), 6u);
    EXPECT_EQ(alone, (std::vector<int>{1, 3, 5, 0, 2, 6, 4}));

    Workers workers;
    ASSERT_TRUE(workers.ok);
    Hw::WorkerGroup& group = workers.group;
    EXPECT_EQ(sortAndDraw(&group, 5), alone);
    // More workers than the group has, or a group that is not set up, still sort.
    EXPECT_EQ(sortAndDraw(&group, 9), alone);
    Hw::WorkerGroup idle;
    EXPECT_EQ(sortAndDraw(&idle, 5), alone);
}

TEST_F(OrderingTable, ManyEntriesOverWorkersDrawTheOneThreadOrder)
{
    // Few distinct keys, so that most ties are settled by slot.
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1664525u + 1013904223u;
        ASSERT_TRUE(add(i, x >> 31, (x >> 20) % 108, (x >> 10) % 3, (x >> 4) % 4));
    }
    const std::vector<uint32_t> expected = referenceOrder(table);
    Workers workers;
    ASSERT_TRUE(workers.ok);
    Hw::WorkerGroup& group = workers.group;
    for (int32_t n : {0, 1, 2, 5}) {
        table.sortWork(&group, n);
        EXPECT_EQ(listSlots(table), expected) << n;
        EXPECT_EQ(table.chunkCount(), 6u);
        EXPECT_EQ(table.bucketCount(), 6u);
    }
}

TEST_F(OrderingTable, AnEmptyFrameDrawsNothing)
{
    EXPECT_TRUE(sortAndDraw().empty());
    EXPECT_EQ(table.drawList(), nullptr);
}

TEST_F(OrderingTable, WhatFrameNRegistersIsDrawnDuringFrameNPlusOne)
{
    // Frame 1.
    ASSERT_TRUE(add(1, 0, 0, 1, 0));
    table.draw();
    EXPECT_TRUE(log.empty());
    table.sortWork(nullptr, 0);
    // Frame 2 draws frame 1 while registering into the other buffer.
    table.swapBuffer();
    ASSERT_TRUE(add(2, 0, 0, 1, 0));
    table.draw();
    EXPECT_EQ(ids(log), (std::vector<int>{1}));
    table.sortWork(nullptr, 0);
    // Frame 3.
    table.swapBuffer();
    log.clear();
    table.draw();
    EXPECT_EQ(ids(log), (std::vector<int>{2}));
    // A frame that ends without a sort leaves nothing to draw once its
    // buffer is refilled, rather than a list into that buffer.
    table.swapBuffer();
    log.clear();
    table.draw();
    EXPECT_TRUE(log.empty());
}

TEST(DrawPhase, TheFlagIsSetBetweenBeginAndEnd)
{
    EXPECT_FALSE(Hw::isDrawPhase());
    Hw::beginDrawPhase();
    EXPECT_TRUE(Hw::isDrawPhase());
    EXPECT_EQ(Hw::endDrawPhase(), 1u);
    EXPECT_FALSE(Hw::isDrawPhase());
}

namespace {
struct CountingWork : Hw::cOtWork {
    void draw(Hw::_OT_INFO* info) override
    {
        ++draws;
        subLayer = info->subLayer;
    }
    int draws = 0;
    uint32_t subLayer = 0;
};
}  // namespace

TEST(DrawOtWork, DrawsTheWorkWithTheInfoAndSkipsNull)
{
    CountingWork work;
    Hw::_OT_INFO info{1, 42, 3};
    Hw::drawOtWork(&info, static_cast<Hw::cOtWork*>(&work));
    Hw::drawOtWork(&info, nullptr);
    EXPECT_EQ(work.draws, 1);
    EXPECT_EQ(work.subLayer, 42u);
}

// The draw list's arguments are thread << 16 | index tags: every item is
// drawn once, and one thread's items of one key in its registration order.
static void expectEachOnceInThreadOrder(const Hw::cOtManagerBase& table, int threads, size_t items)
{
    std::vector<int> lastIndex(threads, -1);
    std::set<uint32_t> seen;
    uint32_t lastKey = 0;
    for (const Hw::_OT_ENTRY* e = table.drawList(); e; e = e->next) {
        const uint32_t tag = *static_cast<uint32_t*>(e->argument);
        EXPECT_TRUE(seen.insert(tag).second);
        if (e->key != lastKey) std::fill(lastIndex.begin(), lastIndex.end(), -1);
        lastKey = e->key;
        int& last = lastIndex[tag >> 16];
        EXPECT_GT(int(tag & 0xFFFF), last);
        last = int(tag & 0xFFFF);
    }
    EXPECT_EQ(seen.size(), items);
}

// Six threads register at once; the draw is the (key, slot) order and every
// item is drawn once, each thread's equal keys in its own order.
TEST(OrderingTableThreads, SixThreadsOfTenThousandDrawTheOneThreadOrder)
{
    constexpr int kThreads = 6;
    constexpr int kPerThread = 10000;
    Table table;
    const Hw::_OT_DESC desc{1, kThreads * kPerThread + 1, 2, 108};
    ASSERT_TRUE(table.create(&desc, testHeap()));
    table.swapBuffer();
    std::vector<std::vector<uint32_t>> tags(kThreads, std::vector<uint32_t>(kPerThread));
    std::vector<std::thread> threads;
    std::vector<int> refused(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            uint32_t x = 77u + uint32_t(t);
            for (int i = 0; i < kPerThread; ++i) {
                x = x * 1664525u + 1013904223u;
                uint32_t& tag = tags[t][i];
                tag = uint32_t(t) << 16 | uint32_t(i);
                if (!table.OtAddWork(x >> 31, (x >> 24) % 108, (x >> 12) % 3, (x >> 4) % 8,
                                     [](Hw::_OT_INFO*, void*) {}, &tag))
                    ++refused[t];
            }
        });
    for (auto& th : threads) th.join();
    for (int r : refused) EXPECT_EQ(r, 0);
    ASSERT_EQ(table.buildingCount(), uint32_t(kThreads * kPerThread));

    const std::vector<uint32_t> expected = referenceOrder(table);
    Workers workers;
    ASSERT_TRUE(workers.ok);
    Hw::WorkerGroup& group = workers.group;
    table.sortWork(&group, 5);
    EXPECT_EQ(listSlots(table), expected);
    table.sortWork(nullptr, 0);
    EXPECT_EQ(listSlots(table), expected);

    // Every item once; one thread's items of one key in its registration order.
    expectEachOnceInThreadOrder(table, kThreads, size_t(kThreads * kPerThread));
}

// Threads fill blocks of slots of their own; what a block leaves unused is
// closed up, in slot order, before the buffer is read.
TEST(OrderingTableThreads, SlotsABlockLeftUnusedAreClosedUpInRegistrationOrder)
{
    Table table;
    const Hw::_OT_DESC desc{1, 4096, 2, 108};
    ASSERT_TRUE(table.create(&desc, testHeap()));
    table.swapBuffer();
    int tags[13];
    for (int i = 0; i < 13; ++i) tags[i] = i;
    auto add = [&](int i) { return table.OtAddWork(0, 3, 0, 9, [](Hw::_OT_INFO*, void*) {}, &tags[i]); };
    // One item from a thread that then stops, leaving the rest of its block
    // unused, then items of this thread over several blocks.
    std::thread([&] { EXPECT_TRUE(add(0)); }).join();
    for (int i = 1; i < 12; ++i) EXPECT_TRUE(add(i));
    ASSERT_EQ(table.buildingCount(), 12u);
    const Hw::_OT_ENTRY* entries = table.buildingEntries();
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(entries[i].sequence, i);
        EXPECT_EQ(*static_cast<int*>(entries[i].argument), int(i));
    }
    // Registering goes on after the buffer was read.
    EXPECT_TRUE(add(12));
    EXPECT_EQ(table.buildingCount(), 13u);
    table.sortWork(nullptr, 0);
    int expected = 0;
    for (const Hw::_OT_ENTRY* e = table.drawList(); e; e = e->next) EXPECT_EQ(*static_cast<int*>(e->argument), expected++);
    EXPECT_EQ(expected, 13);
}

// More registrations than room, from six threads at once: exactly
// capacity - 1 are held, whichever thread's block had room left, and each
// thread's entries still draw in its own order.
TEST(OrderingTableThreads, AFullBufferRefusesExactlyTheRegistrationsBeyondItsRoom)
{
    constexpr int kThreads = 6;
    constexpr int kPerThread = 4000;
    constexpr uint32_t kCapacity = 15001;
    for (int round = 0; round < 4; ++round) {
        Table table;
        const Hw::_OT_DESC desc{1, kCapacity, 2, 108};
        ASSERT_TRUE(table.create(&desc, testHeap()));
        table.swapBuffer();
        std::vector<std::vector<uint32_t>> tags(kThreads, std::vector<uint32_t>(kPerThread));
        std::vector<int> accepted(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    uint32_t& tag = tags[t][i];
                    tag = uint32_t(t) << 16 | uint32_t(i);
                    // Uneven paces, so that some threads run dry while
                    // others still hold room.
                    if (t % 3 == 0 && i % 64 == 0) std::this_thread::yield();
                    if (table.OtAddWork(0, uint32_t(i % 2), 0, 1, [](Hw::_OT_INFO*, void*) {}, &tag)) ++accepted[t];
                }
            });
        for (auto& th : threads) th.join();
        int total = 0;
        for (int a : accepted) total += a;
        EXPECT_EQ(total, int(kCapacity - 1));
        ASSERT_EQ(table.buildingCount(), kCapacity - 1);
        const std::vector<uint32_t> expected = referenceOrder(table);
        table.sortWork(nullptr, 0);
        EXPECT_EQ(listSlots(table), expected);
        expectEachOnceInThreadOrder(table, kThreads, kCapacity - 1);
    }
}

// A sort that finds gaps in place passes them by: its list is the order the
// closed-up buffer gives, with the sequences of the closed-up buffer.
TEST(OrderingTableThreads, ASortOverUnusedSlotsDrawsTheClosedUpOrder)
{
    constexpr int kThreads = 5;
    Table table;
    const Hw::_OT_DESC desc{1, 40000, 2, 108};
    ASSERT_TRUE(table.create(&desc, testHeap()));
    Workers workers;
    ASSERT_TRUE(workers.ok);
    for (int32_t n : {0, 5}) {
        table.swapBuffer();
        // Counts that leave every thread's last block part-used, some early.
        const int counts[kThreads] = {1, 3001, 77, 6000, 2999};
        std::vector<std::vector<uint32_t>> tags(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) tags[t].resize(counts[t]);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                uint32_t x = 5u + uint32_t(t);
                for (int i = 0; i < counts[t]; ++i) {
                    x = x * 1664525u + 1013904223u;
                    tags[t][i] = uint32_t(t) << 16 | uint32_t(i);
                    EXPECT_TRUE(table.OtAddWork(x >> 31, (x >> 24) % 108, (x >> 12) % 3, (x >> 4) % 8,
                                                [](Hw::_OT_INFO*, void*) {}, &tags[t][i]));
                }
            });
        for (auto& th : threads) th.join();
        table.sortWork(&workers.group, n);
        std::vector<std::pair<uint32_t, void*>> drawn;
        for (const Hw::_OT_ENTRY* e = table.drawList(); e; e = e->next) drawn.push_back({e->sequence, e->argument});

        // The closed-up buffer: its (key, sequence) order, sequence by sequence
        // the same arguments.
        ASSERT_EQ(table.buildingCount(), 1u + 3001 + 77 + 6000 + 2999);
        const Hw::_OT_ENTRY* entries = table.buildingEntries();
        const std::vector<uint32_t> expected = referenceOrder(table);
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(drawn[i].first, expected[i]) << i;
            EXPECT_EQ(drawn[i].second, entries[expected[i]].argument) << i;
        }
        EXPECT_EQ(listSlots(table), expected);
    }
}

// Sorting again after more registrations, with new threads leaving unused
// slots each time, keeps every entry in registration order.
TEST(OrderingTableThreads, RepeatedSortsBetweenRegistrationsKeepEveryEntryInOrder)
{
    Table table;
    const Hw::_OT_DESC desc{1, 40000, 2, 108};
    ASSERT_TRUE(table.create(&desc, testHeap()));
    table.swapBuffer();
    int tags[100];
    for (int round = 0; round < 100; ++round) {
        tags[round] = round;
        std::thread([&] { EXPECT_TRUE(table.OtAddWork(1, 2, 0, 3, [](Hw::_OT_INFO*, void*) {}, &tags[round])); })
            .join();
        table.sortWork(nullptr, 0);
        int expected = 0;
        for (const Hw::_OT_ENTRY* e = table.drawList(); e; e = e->next)
            ASSERT_EQ(*static_cast<int*>(e->argument), expected++) << round;
        ASSERT_EQ(expected, round + 1);
    }
    EXPECT_EQ(table.buildingCount(), 100u);
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(*static_cast<int*>(table.buildingEntries()[i].argument), int(i));
}
