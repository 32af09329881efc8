#include "animation/ControlNode.h"
#include "animation_test_support.h"

using animtest::AnimationSystem;
using CNode = Animation::Control::Node;
using Animation::Control::Unit;
using Animation::Motion::ControlNodePool;

namespace {

uint32_t controlCount() { return ControlNodePool::instance().count(); }

// A control node that counts its updates and answers queries as told.
class CountingNode : public CNode {
public:
    int updates = 0;
    float lastDt = -1.0f;
    int queries = 0;
    bool answer = false;
    void update(float dt) override
    {
        ++updates;
        lastDt = dt;
        CNode::update(dt);
    }
    bool queryChildren(uint32_t a, float b) override
    {
        ++queries;
        return CNode::queryChildren(a, b) || answer;
    }
};

CountingNode* makeCounting() { return ControlNodePool::instance().create<CountingNode>(); }

class ControlTreeTest : public AnimationSystem {
protected:
    void TearDown() override
    {
        EXPECT_EQ(controlCount(), 0u);
        AnimationSystem::TearDown();
    }
};

}  // namespace

TEST_F(ControlTreeTest, AddChildOrderAndRefusals)
{
    CNode* a = Animation::Control::createNode();
    CNode* b = Animation::Control::createNode();
    CountingNode* c1 = makeCounting();
    CountingNode* c2 = makeCounting();
    CountingNode* c3 = makeCounting();
    ASSERT_TRUE(a && b && c1 && c2 && c3);
    EXPECT_EQ(controlCount(), 5u);
    EXPECT_TRUE(a->addChild(c1, nullptr));
    EXPECT_TRUE(b->addChild(c2, nullptr));
    EXPECT_FALSE(a->addChild(c3, c2)) << "before belongs to another parent";
    EXPECT_EQ(c3->parent(), nullptr);
    EXPECT_FALSE(b->addChild(c1, nullptr)) << "already has a parent";
    EXPECT_TRUE(a->addChild(c3, c1));
    EXPECT_EQ(a->firstChild(), c3);
    EXPECT_EQ(c3->nextSibling(), c1);
    EXPECT_EQ(a->lastChild(), c1);
    // Release frees the children and their count.
    Animation::Control::destroyNode(a);
    EXPECT_EQ(controlCount(), 2u);
    Animation::Control::destroyNode(b);
    EXPECT_EQ(controlCount(), 0u);
}

TEST_F(ControlTreeTest, UpdateAndQueriesReachEveryChild)
{
    Unit unit;
    AnimationUnitContext context;
    ASSERT_TRUE(unit.createRoot(&context));
    unit.update(0.5f);  // an empty root does nothing
    EXPECT_EQ(controlCount(), 1u);
    EXPECT_EQ(unit.getRoot()->firstChild(), nullptr);
    CountingNode* first = makeCounting();
    CountingNode* second = makeCounting();
    ASSERT_TRUE(unit.getRoot()->addChild(first, nullptr));
    ASSERT_TRUE(unit.getRoot()->addChild(second, nullptr));
    unit.update(0.25f);
    EXPECT_EQ(first->updates, 1);
    EXPECT_EQ(second->lastDt, 0.25f);
    first->answer = true;
    EXPECT_TRUE(unit.getRoot()->queryChildren(1, 2.0f));
    EXPECT_EQ(second->queries, 1) << "all children are asked";
    EXPECT_FALSE(unit.getRoot()->hook7(0, 0));
    unit.destroy();
    EXPECT_EQ(unit.getRoot(), nullptr);
}

TEST_F(ControlTreeTest, SlotsFollowTheirNodes)
{
    Unit unit;
    AnimationUnitContext context;
    ASSERT_TRUE(unit.createRoot(&context));
    EXPECT_EQ(unit.getContext(), &context);
    ASSERT_TRUE(unit.addNode(2, -1, nullptr));
    CNode* inSlot = unit.getSlotNode(2);
    ASSERT_NE(inSlot, nullptr);
    EXPECT_EQ(inSlot->parent(), unit.getRoot());
    ASSERT_TRUE(unit.addNode(3, 2, nullptr)) << "under the node of slot 2";
    EXPECT_EQ(unit.getSlotNode(3)->parent(), inSlot);
    ASSERT_TRUE(unit.addNode(-1, -1, inSlot)) << "in front of slot 2's node";
    EXPECT_EQ(unit.getRoot()->firstChild()->nextSibling(), inSlot);
    EXPECT_EQ(controlCount(), 4u);
    // Refusals leave nothing behind.
    EXPECT_FALSE(unit.addNode(4, 6, nullptr)) << "empty parent slot";
    EXPECT_FALSE(unit.addNode(4, -1, unit.getSlotNode(3))) << "before of another parent";
    EXPECT_EQ(controlCount(), 4u);
    EXPECT_EQ(unit.getSlotNode(4), nullptr);
    EXPECT_EQ(unit.getSlotNode(8), nullptr);
    // Freeing slot 2's node empties slots 2 and 3.
    Animation::Control::destroyNode(inSlot);
    EXPECT_EQ(unit.getSlotNode(2), nullptr);
    EXPECT_EQ(unit.getSlotNode(3), nullptr);
    EXPECT_EQ(controlCount(), 2u);
    unit.destroy();
}

TEST_F(ControlTreeTest, SecondRootFailsAndLeavesNoRoot)
{
    Unit unit;
    AnimationUnitContext context;
    ASSERT_TRUE(unit.createRoot(&context));
    ASSERT_TRUE(unit.addNode(0, -1, nullptr));
    EXPECT_FALSE(unit.createRoot(&context));
    EXPECT_EQ(unit.getRoot(), nullptr);
    EXPECT_EQ(unit.getSlotNode(0), nullptr);
    EXPECT_EQ(controlCount(), 0u);
    // A slot that still holds a node also refuses a root.
    CNode* loose = Animation::Control::createNode();
    ASSERT_TRUE(unit.attachSlot(1, loose));
    EXPECT_FALSE(unit.createRoot(&context));
    EXPECT_EQ(unit.getSlotNode(1), nullptr);
    Animation::Control::destroyNode(loose);
}

TEST_F(ControlTreeTest, FullPoolRefusesNodes)
{
    std::vector<CNode*> filler;
    while (CNode* n = Animation::Control::createNode()) filler.push_back(n);
    EXPECT_EQ(filler.size(), ControlNodePool::kCapacity);
    Unit unit;
    AnimationUnitContext context;
    EXPECT_FALSE(unit.createRoot(&context));
    Animation::Control::destroyNode(filler.back());
    filler.pop_back();
    ASSERT_TRUE(unit.createRoot(&context));
    EXPECT_FALSE(unit.addNode(0, -1, nullptr));
    EXPECT_EQ(controlCount(), ControlNodePool::kCapacity);
    unit.destroy();
    for (CNode* n : filler) Animation::Control::destroyNode(n);
}
