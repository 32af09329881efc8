#include "animation_test_support.h"

#include <set>
#include <vector>

#include "animation/SequenceData.h"
#include "system/mem/HeapFixed.h"

using namespace animtest;
using Animation::Motion::ControlNodePool;
using Animation::Motion::NodeHandleTable;
using Animation::Motion::NodeParallel;

namespace {

class HandleTable : public ::testing::Test {
protected:
    NodeHandleTable table;
    TestLeaf a, b;  // never freed through the table; only their addresses count
    void SetUp() override { ASSERT_TRUE(table.create(gameHeap())); }
    void TearDown() override { table.destroy(); }
};

}  // namespace

TEST_F(HandleTable, EveryHandleOfAFullTableIsAtLeast16AndNeverMinusOneOrReserved)
{
    std::set<int32_t> seen;
    for (uint32_t i = 0; i < NodeHandleTable::kSize; ++i) {
        const int32_t h = table.registerNode(&a);
        ASSERT_NE(h, -1) << i;
        EXPECT_GE(static_cast<uint32_t>(h), 16u);
        EXPECT_LT(static_cast<uint32_t>(h), 0xFFFFFF00u);
        EXPECT_EQ(h & 0xFF, 0);
        EXPECT_TRUE(seen.insert(h).second);
        EXPECT_EQ(table.find(h), &a);
    }
    EXPECT_EQ(table.used(), NodeHandleTable::kSize);
    // The 1537th registration fails and changes nothing.
    EXPECT_EQ(table.registerNode(&b), -1);
    EXPECT_EQ(table.used(), NodeHandleTable::kSize);
}

TEST_F(HandleTable, TheFirstRegistrationSkipsTheHandleZero)
{
    // Index 0 with serial 0 would give 0, which reads as slot 0.
    const int32_t h = table.registerNode(&a);
    EXPECT_EQ(static_cast<uint32_t>(h), 0x01000000u);
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.find(h), &a);
}

TEST_F(HandleTable, AStaleHandleStaysDeadWhenItsEntryIsReused)
{
    const int32_t old = table.registerNode(&a);
    table.releaseHandle(old);
    EXPECT_EQ(table.find(old), nullptr);
    // Fill the rest so that the search wraps back to the freed entry.
    std::vector<int32_t> others;
    for (uint32_t i = 1; i < NodeHandleTable::kSize; ++i) others.push_back(table.registerNode(&a));
    const int32_t reused = table.registerNode(&b);
    ASSERT_NE(reused, -1);
    EXPECT_EQ(reused & 0x00FFFF00, old & 0x00FFFF00) << "the same entry";
    EXPECT_NE(reused, old);
    EXPECT_EQ(table.find(old), nullptr);
    EXPECT_EQ(table.find(reused), &b);
    // Releasing the stale handle leaves the live entry alone.
    table.releaseHandle(old);
    EXPECT_EQ(table.find(reused), &b);
    EXPECT_EQ(table.used(), NodeHandleTable::kSize);
}

TEST_F(HandleTable, LookupsOfValuesThatWereNeverHandles)
{
    const int32_t h = table.registerNode(&a);
    struct Case {
        int32_t id;
        const char* what;
    } cases[] = {
        {-1, "none"},
        {0, "slot value"},
        {15, "slot value"},
        {16, "just above the slots"},
        {h | 0x01, "low byte set"},
        {h + (1 << 24), "other serial"},
        {static_cast<int32_t>(NodeHandleTable::kSize << 8), "index past the table"},
        {static_cast<int32_t>(0xFFFFFF00u), "reserved"},
    };
    for (const Case& c : cases) {
        if (c.id == h) continue;
        // A low byte is ignored by the comparison; everything else must miss.
        Node* found = table.find(c.id);
        if ((c.id & ~0xFF) == (h & ~0xFF))
            EXPECT_EQ(found, &a) << c.what;
        else
            EXPECT_EQ(found, nullptr) << c.what;
    }
}

TEST_F(HandleTable, HandlesOfSerial128AndAboveAreNegativeAndStillResolve)
{
    table.setCursorForTest(5, 200);
    const int32_t h = table.registerNode(&a);
    EXPECT_LT(h, 0);
    EXPECT_EQ(static_cast<uint32_t>(h) >> 24, 200u);
    EXPECT_EQ(table.find(h), &a);
}

TEST_F(AnimationSystem, StartUpBuildsThePoolsAndTheSequenceHeapOnce)
{
    EXPECT_EQ(pool().heap(), gameHeap());
    EXPECT_EQ(pool().capacity(), 1024u);
    EXPECT_TRUE(pool().handles().exists());
    EXPECT_EQ(pool().handles().size(), 1536u);
    EXPECT_EQ(ControlNodePool::instance().capacity(), 1024u);
    Hw::cHeapFixed& seq = Animation::sequenceDataHeap();
    ASSERT_TRUE(seq.isCreated());
    EXPECT_STREQ(seq.getName(), "FactoryFixed");
    EXPECT_EQ(seq.getBlockCount(), 1024u);
    EXPECT_TRUE(seq.canAllocate(Animation::kSequenceDataBlockSize, 1024));
    EXPECT_FALSE(seq.canAllocate(Animation::kSequenceDataBlockSize + 1, 1));
    // A second start-up changes nothing.
    EXPECT_TRUE(initializeAnimationSystem(gameHeap()));
    EXPECT_EQ(Animation::sequenceDataHeap().getBlockCount(), 1024u);
}

TEST(AnimationSystemLifetime, EndingTheSystemFreesWhatItTookAndNoNodeComesAfter)
{
    const std::size_t before = gameHeap()->getFreeSize();
    ASSERT_TRUE(initializeAnimationSystem(gameHeap()));
    EXPECT_LT(gameHeap()->getFreeSize(), before);
    ASSERT_NE(Animation::SequenceData::create(), nullptr) << "a live sequence object goes with the system";
    finalizeAnimationSystem();
    EXPECT_EQ(gameHeap()->getFreeSize(), before);
    EXPECT_EQ(NodePool::instance().heap(), nullptr);
    EXPECT_FALSE(Animation::sequenceDataHeap().isCreated());
    EXPECT_EQ(NodePool::instance().create<TestLeaf>(), nullptr);
    EXPECT_FALSE(initializeAnimationSystem(nullptr));
}

TEST_F(AnimationSystem, The1025thLiveNodeFailsWithCountsUnchanged)
{
    std::vector<TestLeaf*> nodes;
    for (uint32_t i = 0; i < NodePool::kCapacity; ++i) {
        TestLeaf* n = pool().create<TestLeaf>();
        ASSERT_NE(n, nullptr) << i;
        EXPECT_EQ(pool().handles().find(n->getHandle()), n);
        nodes.push_back(n);
    }
    EXPECT_EQ(pool().count(), 1024u);
    EXPECT_EQ(pool().create<NodeParallel>(), nullptr);
    EXPECT_EQ(pool().count(), 1024u);
    EXPECT_EQ(pool().handles().used(), 1024u);
    const int32_t freed = nodes.back()->getHandle();
    pool().destroy(nodes.back());
    nodes.pop_back();
    EXPECT_EQ(pool().handles().find(freed), nullptr);
    TestLeaf* again = pool().create<TestLeaf>();
    ASSERT_NE(again, nullptr);
    nodes.push_back(again);
    for (TestLeaf* n : nodes) pool().destroy(n);
}

TEST_F(AnimationSystem, FreeingANodeFreesItsSubtree)
{
    NodeParallel* top = pool().create<NodeParallel>();
    ASSERT_NE(top, nullptr);
    top->setup(-1, "top", 0, nullptr);
    NodeParallel* mid = pool().create<NodeParallel>();
    mid->setup(-1, "mid", 0, nullptr);
    top->appendChild(mid);
    const int32_t leaf = makeLeaf(mid)->getHandle();
    makeLeaf(top);
    EXPECT_EQ(pool().count(), 4u);
    pool().destroy(top);
    EXPECT_EQ(pool().count(), 0u);
    EXPECT_EQ(pool().handles().find(leaf), nullptr);
}

TEST_F(AnimationSystem, ControlNodePoolCountsAndLimits)
{
    struct ControlNode {
        int value = 7;
    };
    ControlNodePool& cp = ControlNodePool::instance();
    std::vector<ControlNode*> nodes;
    for (uint32_t i = 0; i < ControlNodePool::kCapacity; ++i) {
        ControlNode* n = cp.create<ControlNode>();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->value, 7);
        nodes.push_back(n);
    }
    EXPECT_EQ(cp.create<ControlNode>(), nullptr);
    EXPECT_EQ(cp.count(), 1024u);
    for (ControlNode* n : nodes) cp.destroy(n);
    EXPECT_EQ(cp.count(), 0u);
}
