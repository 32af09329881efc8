#include "animation_test_support.h"

#include <cmath>

using namespace animtest;
using Animation::Motion::NodeBlend;
using Animation::Motion::NodeGridBlend;
using Animation::Motion::NodeRingBlend;
using Animation::Motion::RootMovement;
using Animation::Motion::Unit;

namespace {

const char kMotion[] = "motion";  // any non-null motion data

class MotionUnit : public AnimationSystem {
protected:
    Unit unit;
    Unit::Context context;

    void SetUp() override
    {
        AnimationSystem::SetUp();
        ASSERT_TRUE(unit.createRoot(nullptr));
    }
    void TearDown() override
    {
        unit.release();
        AnimationSystem::TearDown();
    }
    int32_t play(int32_t slot, const char* name = "play", float blend = 0.0f, uint32_t flags = 0,
                 const void* motion = kMotion)
    {
        return unit.startPlay<TestLeaf>(context, slot, motion, name, blend, 1.0f, flags, 0.0f, 1.0f);
    }
    TestLeaf* leaf(int32_t id) { return static_cast<TestLeaf*>(unit.getNode(id)); }
};

}  // namespace

TEST_F(MotionUnit, TheRootIsAParallelNodeNamedRootNode)
{
    Node* root = unit.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(exactCast<Animation::Motion::NodeParallel>(root), root);
    EXPECT_STREQ(root->getName(), "RootNode");
    EXPECT_EQ(root->getId(), -2);
    EXPECT_FALSE(unit.createRoot(nullptr)) << "a root exists";
    EXPECT_EQ(pool().count(), 1u);
}

TEST_F(MotionUnit, AStartReturnsTheSlotOrAHandle)
{
    EXPECT_EQ(play(3), 3);
    EXPECT_EQ(unit.getSlotNode(3), unit.getNode(3));
    const int32_t h = play(-1, "free");
    EXPECT_GT(h, 15);
    ASSERT_NE(unit.getNode(h), nullptr);
    EXPECT_STREQ(unit.getNodeName(h), "free");
    EXPECT_EQ(unit.getNode(h)->getId(), -1);
    EXPECT_EQ(unit.getNode(h)->parent(), unit.getRoot());
    EXPECT_EQ(pool().count(), 3u);
}

TEST_F(MotionUnit, BadStartsLeaveNothingBehind)
{
    ASSERT_EQ(play(2), 2);
    const uint32_t nodes = pool().count(), handles = pool().handles().used();
    const int32_t live = unit.getNode(2)->getHandle();
    struct Case {
        int32_t slot;
        const void* motion;
        const char* what;
    } cases[] = {
        {16, kMotion, "slot 16"},
        {-2, kMotion, "slot -2"},
        {live, kMotion, "a live handle as slot"},
        {5, nullptr, "refused attach"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.slot, "bad", 0.0f, 0, c.motion), -1) << c.what;
        EXPECT_EQ(pool().count(), nodes) << c.what;
        EXPECT_EQ(pool().handles().used(), handles) << c.what;
        EXPECT_EQ(unit.getSlotNode(5), nullptr) << c.what;
    }
    EXPECT_FALSE(unit.getNode(2)->isStopped()) << "a bad slot value stops nothing";
    // No root: the start fails too.
    Unit bare;
    EXPECT_EQ(bare.startPlay<TestLeaf>(context, 0, kMotion, "x", 0, 1, 0, 0, 1), -1);
    EXPECT_EQ(pool().count(), nodes);
}

TEST_F(MotionUnit, ANewStartTakesTheSlotWhileTheOldNodeFades)
{
    ASSERT_EQ(play(0, "old"), 0);
    TestLeaf* old = leaf(0);
    const int32_t oldHandle = old->getHandle();
    ASSERT_EQ(play(0, "new", 0.5f), 0);
    TestLeaf* fresh = leaf(0);
    EXPECT_NE(fresh, old);
    EXPECT_STREQ(fresh->getName(), "new");
    EXPECT_TRUE(old->isStopped());
    EXPECT_EQ(old->fader.state, Animation::WeightFader::kFadingOut);
    EXPECT_EQ(unit.getNode(oldHandle), old) << "still reachable by its handle";
    // The fade runs out; the next update frees the old node.
    for (int i = 0; i < 3; ++i) unit.update(0.25f);
    EXPECT_EQ(unit.getNode(oldHandle), nullptr);
    EXPECT_EQ(leaf(0), fresh);
    EXPECT_EQ(pool().count(), 2u);
}

TEST_F(MotionUnit, StopFreesAtOnceOrEmptiesTheSlotAndFades)
{
    ASSERT_EQ(play(1), 1);
    const int32_t h1 = unit.getNode(1)->getHandle();
    unit.stop(context, 1, 0.0f);
    EXPECT_EQ(unit.getNode(1), nullptr);
    EXPECT_EQ(unit.getNode(h1), nullptr);
    EXPECT_EQ(pool().count(), 1u);

    ASSERT_EQ(play(1), 1);
    TestLeaf* fading = leaf(1);
    unit.stop(context, 1, 1.0f);
    EXPECT_EQ(unit.getNode(1), nullptr) << "the slot lets go at once";
    EXPECT_EQ(unit.getNode(fading->getHandle()), fading);
    unit.stop(context, -1, 0.0f);  // nothing
    EXPECT_EQ(pool().count(), 2u);
    const int32_t h = play(-1);
    unit.stop(context, h, 0.0f);
    EXPECT_EQ(unit.getNode(h), nullptr);
}

TEST_F(MotionUnit, StopWhereFlagsEmptiesTheSlotsOfStoppedNodes)
{
    ASSERT_EQ(play(0, "a", 0, 0x4), 0);
    ASSERT_EQ(play(1, "b", 0, 0x0), 1);
    unit.stopWhereFlags(context, 1.0f, 0x4);
    EXPECT_EQ(unit.getSlotNode(0), nullptr);
    EXPECT_NE(unit.getSlotNode(1), nullptr);
}

TEST_F(MotionUnit, SlotZeroStartsStopReplaceableNodes)
{
    const int32_t h = play(-1, "replaceable", 0.0f, 0x30);
    ASSERT_EQ(play(0), 0);
    EXPECT_TRUE(unit.getNode(h)->isStopped());
    const int32_t kept = play(-1, "kept", 0.0f, 0x30);
    ASSERT_EQ(play(4), 4);
    EXPECT_FALSE(unit.getNode(kept)->isStopped()) << "only slot 0 replaces";
}

TEST_F(MotionUnit, FindNodeByNamePrefersASlot)
{
    const int32_t h = play(-1, "walk");
    EXPECT_EQ(unit.findNodeByName("walk"), h);
    ASSERT_EQ(play(6, "walk"), 6);
    EXPECT_EQ(unit.findNodeByName("walk"), 6);
    EXPECT_EQ(unit.findNodeByName("RootNode"), unit.getRoot()->getHandle());
    EXPECT_EQ(unit.findNodeByName("Walk"), -1) << "case-sensitive";
    EXPECT_EQ(unit.findNodeByName(nullptr), -1);
}

TEST_F(MotionUnit, QueriesAnswerNoneForMinusOneAndMissingNodes)
{
    for (int32_t id : {-1, 7, 0x12345600}) {
        EXPECT_EQ(unit.getNode(id), nullptr);
        EXPECT_STREQ(unit.getNodeName(id), "");
        EXPECT_TRUE(unit.isEnd(id));
        EXPECT_EQ(unit.getFrameCount(id), -1.0f);
        EXPECT_EQ(unit.getRate(id), 0.0f);
        EXPECT_FALSE(unit.setSpeed(id, 2.0f));
        EXPECT_FALSE(unit.setRate(id, 2.0f));
        EXPECT_FALSE(unit.setWeight(id, 2.0f));
        EXPECT_FALSE(unit.setNodeFlags(id, 1, true));
        EXPECT_FALSE(unit.testNodeFlag(id, ~0u));
        EXPECT_FALSE(unit.setBlendParameter(id, 1, 2, 3));
    }
    EXPECT_EQ(unit.getFrame(-1), -1.0f);
}

TEST_F(MotionUnit, SetFrameOfMinusOneSetsTheRoot)
{
    ASSERT_EQ(play(0), 0);
    const int32_t h = play(-1);
    unit.setFrame(-1, 0.75f);
    EXPECT_FLOAT_EQ(leaf(0)->time, 0.75f);
    EXPECT_FLOAT_EQ(leaf(h)->time, 0.75f);
    unit.setFrame(0, 0.25f);
    EXPECT_FLOAT_EQ(unit.getFrame(0), 0.25f);
    unit.setFrameKeepPrevious(-1, 0.5f);
    EXPECT_FLOAT_EQ(leaf(h)->time, 0.5f);
}

TEST_F(MotionUnit, IsEndIsTrueWhileNoSlotHoldsANode)
{
    const int32_t h = play(-1);
    EXPECT_FALSE(leaf(h)->isEnd());
    EXPECT_TRUE(unit.isEnd(h));
    ASSERT_EQ(play(9), 9);
    EXPECT_FALSE(unit.isEnd(h));
    EXPECT_FALSE(unit.isEnd(9));
    leaf(9)->time = 2.0f;
    EXPECT_TRUE(unit.isEnd(9));
}

TEST_F(MotionUnit, SettersAndBlendEntries)
{
    ASSERT_EQ(play(2), 2);
    EXPECT_TRUE(unit.setSpeed(2, 2.0f));
    EXPECT_TRUE(unit.setRate(2, 1.5f));
    EXPECT_FLOAT_EQ(unit.getRate(2), 3.0f);
    EXPECT_TRUE(unit.setWeight(2, 0.5f));
    EXPECT_FLOAT_EQ(unit.getNode(2)->getAccumulatedWeight(), 0.5f);
    EXPECT_TRUE(unit.setNodeFlags(2, 0x40, true));
    EXPECT_TRUE(unit.testNodeFlag(2, 0x40));

    ASSERT_EQ(unit.startBlend<NodeBlend>(context, 0, "blend", -1, 0.0f, 0), 0);
    const int32_t e1 = unit.startBlendEntry<TestLeaf>(context, -1, 0, 0, 0, 0, kMotion, "e1", 0.0f, 0);
    const int32_t e2 = unit.startBlendEntry<TestLeaf>(context, 5, 0, 1, 0, 0, kMotion, "e2", 0.0f, 0);
    ASSERT_GT(e1, 15);
    ASSERT_EQ(e2, 5);
    auto* blend = static_cast<NodeBlend*>(unit.getNode(0));
    EXPECT_EQ(blend->getCount(), 2);
    EXPECT_EQ(unit.getNode(e1)->parent(), blend);
    // Entries belong to their blend: the unit may not change them.
    EXPECT_FALSE(unit.setWeight(e1, 0.2f));
    EXPECT_FALSE(unit.setSpeed(5, 0.2f));
    EXPECT_FALSE(unit.setRate(5, 0.2f));
    EXPECT_TRUE(unit.setBlendParameter(0, 0.5f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(blend->getParameter().x, 0.5f);
    EXPECT_FALSE(unit.setBlendParameter(e1, 1, 1, 1)) << "not a blend";
    // A blend id that is no blend, or none, refuses the entry.
    EXPECT_EQ(unit.startBlendEntry<TestLeaf>(context, -1, 2, 0, 0, 0, kMotion, "x", 0.0f, 0), -1);
    EXPECT_EQ(unit.startBlendEntry<TestLeaf>(context, -1, -1, 0, 0, 0, kMotion, "x", 0.0f, 0), -1);
    // A full fixed table refuses and frees the new node.
    ASSERT_EQ(unit.startBlend<NodeBlend>(context, 7, "small", 1, 0.0f, 0), 7);
    EXPECT_GT(unit.startBlendEntry<TestLeaf>(context, -1, 7, 0, 0, 0, kMotion, "x", 0.0f, 0), 15);
    const uint32_t nodes = pool().count();
    EXPECT_EQ(unit.startBlendEntry<TestLeaf>(context, -1, 7, 1, 0, 0, kMotion, "y", 0.0f, 0), -1);
    EXPECT_EQ(pool().count(), nodes);
    EXPECT_EQ(unit.startBlend<NodeBlend>(context, 8, "bad", 0, 0.0f, 0), -1);
    EXPECT_EQ(pool().count(), nodes);
    ASSERT_EQ(unit.startGridBlend(context, 9, "grid", 4, 0.0f, 0), 9);
    EXPECT_NE(kindCast<NodeGridBlend>(unit.getNode(9)), nullptr);
    ASSERT_EQ(unit.startRingBlend(context, 10, "ring", -1, 0.0f, 0), 10);
    EXPECT_NE(kindCast<NodeRingBlend>(unit.getNode(10)), nullptr);
    EXPECT_GT(unit.startBlendEntry<TestLeaf>(context, -1, 10, 2, 90, 0, kMotion, "r", 0.0f, 0), 15);
}

TEST_F(MotionUnit, TheFirstActiveNodeStaysActiveUntilItStops)
{
    ASSERT_EQ(play(0, "a", 0.0f, Node::kFlagActive), 0);
    Node* a = unit.getNode(0);
    EXPECT_EQ(unit.getActiveNode(), a);
    ASSERT_EQ(play(1, "b", 0.0f, Node::kFlagActive), 1);
    EXPECT_EQ(unit.getActiveNode(), a);
    // A start in the active node's slot stops it: the new node takes over.
    ASSERT_EQ(play(0, "c", 0.5f, Node::kFlagActive), 0);
    EXPECT_EQ(unit.getActiveNode(), unit.getNode(0));
}

TEST_F(MotionUnit, UpdateFreesFinishedChildrenAndStepsTheRest)
{
    ASSERT_EQ(play(0), 0);
    const int32_t h = play(-1);
    unit.stop(context, h, 0.5f);
    unit.update(0.25f);
    EXPECT_NE(unit.getNode(h), nullptr);
    unit.update(0.25f);
    EXPECT_NE(unit.getNode(h), nullptr) << "finished now, freed at the next update";
    unit.update(0.25f);
    EXPECT_EQ(unit.getNode(h), nullptr);
    EXPECT_FLOAT_EQ(leaf(0)->time, 0.75f);
    EXPECT_EQ(leaf(0)->lastSync, -1.0f);
}

TEST_F(MotionUnit, RootMotionQueries)
{
    ASSERT_EQ(play(0, "a", 0.0f, Node::kFlagActive), 0);
    TestLeaf* a = leaf(0);
    // Without samples: zeroes, and the slot-0 transform is the identity.
    PartSample part = makeSample(7, 7, 7, 7);
    unit.getPartTransform(&part, 0);
    EXPECT_EQ(part.position.x, 0.0f);
    EXPECT_EQ(part.weight, 7.0f) << "only position and rotation are cleared";
    PartSample root = makeSample(7, 7, 7, 7);
    root.scale = {{5, 5, 5}, 5};
    unit.getRootTransform(&root, nullptr);
    EXPECT_EQ(root.position.y, 0.0f);
    EXPECT_EQ(root.scale.x, 1.0f);
    a->hasSample = true;
    a->sample = makeSample(1, 2, 3, 1.0f);
    unit.getPartTransform(&part, 0);
    EXPECT_EQ(part.position.y, 2.0f);
    unit.getRootTransform(&root, nullptr);
    EXPECT_EQ(root.position.z, 3.0f);
    // The step's movement seen from the previous root frame: a step along
    // x by a root turned a quarter about y is a step along z.
    a->hasRoot = true;
    a->rootCurrent = makeSample(1, 0, 0, 1.0f);
    a->rootPrevious = makeSample(0, 0, 0, 1.0f);
    a->rootPrevious.rotation.y = 1.5707964f;
    a->rootCurrent.rotation.y = 1.5707964f + 0.25f;
    RootMovement m{};
    unit.getRootMotionByDifference(&m, nullptr);
    EXPECT_NEAR(m.position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.position.z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.rotation.y, 0.25f);
}

TEST_F(MotionUnit, TheEffectHolderMovesToTheNextNodeOrIsDeleted)
{
    static int stops = 0;
    struct Holder : Animation::SequenceEffectHolder {
        void stopAll() override { ++stops; }
    };
    ASSERT_EQ(play(0), 0);
    auto* h = new Holder;
    unit.getEffectHolders()[0] = h;
    ASSERT_TRUE(unit.getNode(0)->giveEffectHolder(h));
    ASSERT_EQ(play(0, "next", 0.5f, Unit::kFlagTakeEffectHolder), 0);
    EXPECT_EQ(unit.getNode(0)->getEffectHolder(), h);
    EXPECT_EQ(stops, 0);
    // A failing start with the flag deletes the holder it took.
    EXPECT_EQ(play(0, "fails", 0.5f, Unit::kFlagTakeEffectHolder, nullptr), -1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(unit.getEffectHolders()[0], nullptr);
}

TEST_F(MotionUnit, ReleaseFreesEveryNodeAndEmptiesTheSlots)
{
    for (int i = 0; i < 16; ++i) ASSERT_EQ(play(i), i);
    play(-1);
    unit.release();
    EXPECT_EQ(pool().count(), 0u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(unit.getSlotNode(i), nullptr);
    EXPECT_EQ(unit.getRoot(), nullptr);
    EXPECT_TRUE(unit.createRoot(nullptr));
}
