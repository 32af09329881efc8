// The generic state machine: requests and their priorities, when
// replacements happen, release order, searches and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behavior/StateMachine.h"
#include "behavior_test_support.h"

namespace {

using behaviortest::ensureHeaps;

std::vector<std::string> gLog;

// A state that logs its exit and, when asked, requests another state in
// its enter.
class LogNode : public StateMachineNode {
public:
    LogNode(int32_t id, int32_t requestOnEnter = -1) : StateMachineNode(id), requestOnEnter_(requestOnEnter) {}
    bool enter(StateMachineContext& c) override
    {
        StateMachineNode::enter(c);
        gLog.push_back("enter" + std::to_string(id));
        if (requestOnEnter_ >= 0) requestNext(requestOnEnter_, 0);
        return true;
    }
    bool onPhase7(StateMachineContext& c) override
    {
        StateMachineNode::onPhase7(c);
        gLog.push_back("exit" + std::to_string(id));
        return true;
    }

private:
    int32_t requestOnEnter_;
};

// Ids 1-49 make plain states; 50-99 make states that request id - 50 in
// their enter; other ids make nothing.
class Factory : public StateMachineFactory {
public:
    StateMachineNode* create(int32_t id) override
    {
        ++made;
        if (id >= 1 && id < 50) return new LogNode(id);
        if (id >= 50 && id < 100) return new LogNode(id, id - 50);
        return nullptr;
    }
    int made = 0;
};

class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        gLog.clear();
        machine_ = StateMachine::create();
        ASSERT_NE(machine_, nullptr);
        context_.factory = &factory_;
        context_.frameTime = 0.5f;
    }
    void TearDown() override
    {
        machine_->releaseAll(context_);
        StateMachine::destroy(machine_);
    }
    // Root 1 with children 2 and 3; 2 has child 4.
    void buildTree(StateMachineNode** root, StateMachineNode** a, StateMachineNode** b)
    {
        *root = new LogNode(1);
        machine_->addRoot(*root, context_);
        *a = new LogNode(2);
        *b = new LogNode(3);
        machine_->addChild(*root, *a, context_);
        machine_->addChild(*root, *b, context_);
        machine_->addChild(*a, new LogNode(4), context_);
    }
    StateMachine* machine_ = nullptr;
    StateMachineContext context_;
    Factory factory_;
};

TEST_F(StateMachineTest, HigherPriorityWinsAndAnEqualOneReplaces)
{
    struct Case {
        int32_t firstId, firstPriority, secondId, secondPriority, expected;
    } cases[] = {{3, 3, 2, 2, 3}, {3, 2, 2, 2, 2}, {4, -1, 5, -1, 5}};
    for (const Case& c : cases) {
        StateMachineNode node(1);
        node.requestNext(c.firstId, c.firstPriority);
        node.requestNext(c.secondId, c.secondPriority);
        EXPECT_EQ(node.nextId, c.expected);
    }
    auto* root = new LogNode(1);
    machine_->addRoot(root, context_);
    root->requestNext(3, 3);
    root->requestNext(2, 2);
    machine_->preStep(context_);
    EXPECT_EQ(machine_->root(0)->id, 3);
    EXPECT_EQ(machine_->root(0)->previousId, 1);
}

TEST_F(StateMachineTest, ElapsedCountsFrameTimeFromEnter)
{
    auto* root = new LogNode(1);
    machine_->addRoot(root, context_);
    EXPECT_EQ(root->phase, StateMachineNode::kPhaseEnter);
    EXPECT_EQ(root->elapsed, 0.0f);
    machine_->step(context_);
    EXPECT_EQ(root->phase, StateMachineNode::kPhaseUpdate);
    context_.frameTime = 0.25f;
    machine_->step(context_);
    EXPECT_EQ(root->elapsed, 0.75f);
    machine_->postStep(context_);
    EXPECT_EQ(root->phase, StateMachineNode::kPhase4);
}

TEST_F(StateMachineTest, RootRequestInEnterResolvesInTheSameStepChildNextFrame)
{
    auto* root = new LogNode(1);
    machine_->addRoot(root, context_);
    root->requestNext(52, 0);  // 52 requests 2 in its enter
    machine_->preStep(context_);
    EXPECT_EQ(machine_->root(0)->id, 2) << "replaced twice in one step";

    auto* child = new LogNode(10);
    machine_->addChild(machine_->root(0), child, context_);
    child->requestNext(61, 0);  // 61 requests 11 in its enter
    machine_->preStep(context_);
    EXPECT_EQ(machine_->root(0)->firstChild->id, 61);
    machine_->preStep(context_);
    EXPECT_EQ(machine_->root(0)->firstChild->id, 11) << "the child's own request waits a frame";
}

TEST_F(StateMachineTest, ReleaseAllExitsLaterSiblingsFirstAndChildrenBeforeParents)
{
    StateMachineNode *root, *a, *b;
    buildTree(&root, &a, &b);
    gLog.clear();
    machine_->releaseAll(context_);
    EXPECT_EQ(gLog, (std::vector<std::string>{"exit3", "exit4", "exit2", "exit1"}));
    EXPECT_EQ(machine_->rootCount(), 0u);
}

TEST_F(StateMachineTest, ContainsStateSearchesTheWholeTree)
{
    auto* root = new LogNode(1);
    machine_->addRoot(root, context_);
    auto* first = new LogNode(2);
    machine_->addChild(root, first, context_);
    machine_->addChild(first, new LogNode(5), context_);
    machine_->addChild(first, new LogNode(6), context_);
    EXPECT_TRUE(machine_->containsState(6)) << "second child of the root's first child";
    EXPECT_TRUE(machine_->containsState(1));
    EXPECT_FALSE(machine_->containsState(7));
}

TEST_F(StateMachineTest, FactoryWithoutANodeKeepsTheOldOne)
{
    auto* root = new LogNode(1);
    machine_->addRoot(root, context_);
    root->requestNext(500, 9);
    machine_->preStep(context_);
    EXPECT_EQ(machine_->root(0), root);
    EXPECT_EQ(root->nextId, -1) << "the request is dropped";
    EXPECT_EQ(root->nextPriority, -1);
    context_.factory = nullptr;
    root->requestNext(2, 0);
    machine_->preStep(context_);
    EXPECT_EQ(machine_->root(0), root);
}

TEST_F(StateMachineTest, AReplacedChildKeepsItsSiblingsAndDropsItsSubtree)
{
    StateMachineNode *root, *a, *b;
    buildTree(&root, &a, &b);
    a->requestNext(7, 0);
    gLog.clear();
    machine_->preStep(context_);
    StateMachineNode* replaced = root->firstChild;
    ASSERT_EQ(replaced->id, 7);
    EXPECT_EQ(replaced->nextSibling, b) << "the sibling stays";
    EXPECT_EQ(replaced->firstChild, nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"exit4", "exit2", "enter7"})) << "only the old subtree exits";
    EXPECT_TRUE(machine_->containsState(3));
    EXPECT_FALSE(machine_->containsState(4));
}

TEST_F(StateMachineTest, ThirtyThirdRootIsRefusedBeforeEnter)
{
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(machine_->addRoot(new LogNode(1), context_));
    gLog.clear();
    LogNode* extra = new LogNode(9);
    EXPECT_FALSE(machine_->addRoot(extra, context_));
    EXPECT_TRUE(gLog.empty()) << "not entered";
    EXPECT_EQ(extra->entered, 0u);
    delete extra;
}

}  // namespace
