// Small actor helpers and the walk over waypoints: the step-limited
// approaches, paths of the enemy-set table, the instruction list, the
// part-group masks, the "findnode" wall test and the navigator's updates.
#include <gtest/gtest.h>

#include <cmath>

#include "behavior/Behavior.h"
#include "behavior/StateMachine.h"
#include "behavior_physics_support.h"
#include "managers/triggermanager/EnemySetTable.h"
#include "model/ModelData.h"
#include "phase/PhaseManager.h"
#include "stage/WaypointNavigation.h"

namespace {

using behaviortest::p4;

TEST(ApproachHelpers, ValueStepsAreLimitedAndSnapBelowTheMinimum)
{
    struct Case {
        float current, target, rate, minStep, maxStep;
        float out;
        bool arrived;
    };
    const Case cases[] = {
        {0, 10, 0.5f, 1, 3, 3, false},     {9.5f, 10, 0.5f, 1, 3, 10, true},
        {10, 0, 0.5f, 1, 3, 7, false},     {0, 4, 0.5f, 1, 3, 2, false},
        {5, 5, 0.5f, 1, 3, 5, true},       {0, 10, 0.5f, 0, 0, 0, false},  // s = 5 > 0: clamped to +0
    };
    for (const Case& c : cases) {
        float out = -99.0f;
        EXPECT_EQ(Behavior::approachValue(&out, c.current, c.target, c.rate, c.minStep, c.maxStep), c.arrived)
            << c.current << " -> " << c.target;
        EXPECT_FLOAT_EQ(out, c.out) << c.current << " -> " << c.target;
    }
}

TEST(ApproachHelpers, PointStepsInTheHorizontalPlane)
{
    Hw::cVec4 out = p4(0, 7, 0);
    // Already there.
    EXPECT_TRUE(Behavior::approachPointXZ(&out, p4(1, 0, 1), p4(1, 5, 1), 0.5f, 0.1f, 1.0f));
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 7.0f) << "y is not written";
    // Limited to maxStep.
    EXPECT_FALSE(Behavior::approachPointXZ(&out, p4(0, 0, 0), p4(10, 0, 0), 0.5f, 0.1f, 2.0f));
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    // Enlarged to minStep.
    EXPECT_FALSE(Behavior::approachPointXZ(&out, p4(0, 0, 0), p4(0, 0, 1), 0.1f, 0.5f, 2.0f));
    EXPECT_FLOAT_EQ(out.z, 0.5f);
    // Closer than minStep: arrives.
    EXPECT_TRUE(Behavior::approachPointXZ(&out, p4(0, 0, 0), p4(0.3f, 0, 0), 0.1f, 0.5f, 2.0f));
    EXPECT_FLOAT_EQ(out.x, 0.3f);
}

TEST(Paths, StepWhenStrictlyWithinTheRadiusFlatOrNot)
{
    EnemySetTable::clearPaths();
    PathPointCursor::Path path;
    path.points = {p4(0, 0, 0), p4(10, 0, 0), p4(20, 0, 0)};
    ASSERT_TRUE(EnemySetTable::setPath(2, 4, path));
    PhaseManager::setCurrentRoomNo(2);
    Behavior b;
    EXPECT_FALSE(b.stepPathIfReached(2.0f, true)) << "no cursor";
    EXPECT_FALSE(b.setPath(-1, -1));
    EXPECT_FALSE(b.setPath(5, -1)) << "no such path";
    EXPECT_FALSE(b.setPath(4, 3)) << "not in that room";
    ASSERT_TRUE(b.setPath(4, -1));
    b.position = p4(1.5f, 5.0f, 0.0f);
    EXPECT_FALSE(b.stepPathIfReached(2.0f, false)) << "5 above the point";
    EXPECT_TRUE(b.stepPathIfReached(2.0f, true));
    EXPECT_EQ(static_cast<PathPointCursor*>(b.pathCursor)->getIndex(), 1u);
    // Exactly at the radius is not within it.
    b.position = p4(8.0f, 0.0f, 0.0f);
    EXPECT_FALSE(b.stepPathIfReached(2.0f, true));
    b.position = p4(8.01f, 0.0f, 0.0f);
    EXPECT_TRUE(b.stepPathIfReached(2.0f, true));
    b.clearPath();
    EXPECT_EQ(b.pathCursor, nullptr);
    EXPECT_FALSE(b.stepPathIfReached(2.0f, true));
    EnemySetTable::clearPaths();
    PhaseManager::setCurrentRoomNo(0);
}

TEST(Instructions, EntriesWithinTheCapacityOnly)
{
    behaviortest::ensureHeaps();
    Behavior b;
    EXPECT_EQ(b.getInstruction(0), nullptr) << "no list";
    ASSERT_TRUE(b.createInstructionList());
    const uint32_t words[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(b.pushInstruction(words));
    Behavior::InstructionContainer* first = b.getInstruction(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->words[6], 7u);
    EXPECT_EQ(first->timer, 0.0f);
    EXPECT_NE(b.getInstruction(Behavior::kInstructionCapacity - 1), nullptr);
    EXPECT_EQ(b.getInstruction(Behavior::kInstructionCapacity), nullptr);
    EXPECT_EQ(b.getInstruction(0xFFFFFFFFu), nullptr);
    for (uint32_t i = 1; i < Behavior::kInstructionCapacity; ++i) EXPECT_TRUE(b.pushInstruction(words));
    EXPECT_FALSE(b.pushInstruction(words)) << "full";
    b.releaseInstructionList();
    EXPECT_EQ(b.instructionList, nullptr);
    EXPECT_EQ(b.instructionLock, nullptr);
    b.releaseInstructionList();  // twice: nothing
}

TEST(StateMachineRelease, DeletesAllThreeAndClears)
{
    static int factoryDeletes, contextDeletes;
    factoryDeletes = contextDeletes = 0;
    struct Factory : StateMachineFactory {
        StateMachineNode* create(int32_t) override { return nullptr; }
        ~Factory() override { ++factoryDeletes; }
    };
    struct Context : StateMachineContext {
        ~Context() override { ++contextDeletes; }
    };
    Behavior b;
    b.stateMachine = StateMachine::create();
    ASSERT_NE(b.stateMachine, nullptr);
    b.stateContext = new Context;
    b.thirdStateObject = static_cast<StateMachineFactory*>(new Factory);
    b.releaseStateMachine();
    EXPECT_EQ(factoryDeletes, 1);
    EXPECT_EQ(contextDeletes, 1);
    EXPECT_EQ(b.stateMachine, nullptr);
    EXPECT_EQ(b.stateContext, nullptr);
    EXPECT_EQ(b.thirdStateObject, nullptr);
    b.releaseStateMachine();
}

TEST(PartGroupMasks, MostSignificantBitFirst)
{
    uint32_t out[6] = {9, 9, 9, 9, 9, 9};
    Behavior::buildPartGroupMasks(out, nullptr);
    const uint32_t noGroups[6] = {~0u, ~0u, ~0u, ~0u, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], noGroups[i]) << i;

    cModelData data;
    Behavior::buildPartGroupMasks(out, &data);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], noGroups[i]) << i;

    // Groups 0 (value 1), 1 (value 2), 33 (value 0) and 63 (value 5).
    CutInfoBox boxes[4] = {};
    uint32_t values[4] = {1, 2, 0, 5};
    const int32_t ids[4] = {0, 1, 33, 63};
    for (int i = 0; i < 4; ++i) boxes[i].index = ids[i];
    data.cutInfo.boxes = boxes;
    data.cutInfo.boxValues = values;
    data.cutInfo.boxCount = 4;
    Behavior::buildPartGroupMasks(out, &data);
    EXPECT_EQ(out[4], 0xC0000000u);                   // C: groups 0 and 1
    EXPECT_EQ(out[5], 0x40000001u);                   // C: groups 33 and 63
    EXPECT_EQ(out[0], 0x3FFFFFFFu);                   // A: not 1 or 2
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
    EXPECT_EQ(out[2], 0x7FFFFFFFu);                   // B: value 2 or missing
    EXPECT_EQ(out[3], 0xBFFFFFFEu);
    data.cutInfo.boxes = nullptr;
    data.cutInfo.boxValues = nullptr;
    data.cutInfo.boxCount = 0;
}

// The navigator over a graph and the wall test against a physics scene.
class Navigation : public behaviortest::PhysicsScene {
protected:
    void SetUp() override
    {
        PhysicsScene::SetUp();
        const WaypointNode nodes[3] = {{p4(0, 0, 10), 1.0f, 0}, {p4(0, 0, -4), 1.5f, 0}, {p4(20, 0, 20), 1.0f, 0}};
        WaypointGraph::setNodes(nodes, 3);
    }
    void TearDown() override
    {
        actor.releaseWaypointNavigator();
        WaypointGraph::setNodes(nullptr, 0);
        PhysicsScene::TearDown();
    }

    // A slope facing the actor (-z) whose normal has the given y, across
    // the way from the actor to the first node.
    void addSlope(float normalY)
    {
        const float nz = -std::sqrt(1.0f - normalY * normalY);
        // Plane through (0, 0, 5) with normal (0, normalY, nz).
        const float halfWidth = 10.0f, halfLength = 10.0f;
        const float tz = normalY, ty = -nz;  // along the slope
        const phys::Vec3 v[4] = {{-halfWidth, -ty * halfLength, 5 - tz * halfLength},
                                 {halfWidth, -ty * halfLength, 5 - tz * halfLength},
                                 {halfWidth, ty * halfLength, 5 + tz * halfLength},
                                 {-halfWidth, ty * halfLength, 5 + tz * halfLength}};
        const uint32_t idx[6] = {0, 2, 1, 0, 3, 2};
        phys::MeshPart part{v, 4, idx, 2, nullptr};
        phys::RigidBodyInfo info;
        info.shape = phys::Shape::createMesh(&part, 1);
        info.mass = 0.0f;
        phys::RigidBody* body = phys::RigidBody::create(info);
        info.shape->removeReference();
        ASSERT_TRUE(world->addEntity(body));
        body->removeReference();
    }

    Behavior actor;
};

TEST_F(Navigation, FindNodeKeepsTheNearestUnlessAWallHidesIt)
{
    EXPECT_EQ(actor.findReachableWaypointNode(p4(0, 0, 9)), nullptr) << "no navigator";
    ASSERT_TRUE(actor.createWaypointNavigator(-1));
    const WaypointNode* first = WaypointGraph::findNearestNode(p4(0, 0, 9), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(actor.findReachableWaypointNode(p4(0, 0, 9)), first) << "open ground";
    addSlope(0.86f);
    EXPECT_EQ(actor.findReachableWaypointNode(p4(0, 0, 9)), first) << "exactly 0.86 counts as floor";
}

TEST_F(Navigation, ASteepHitAsksForANodeAroundTheWall)
{
    ASSERT_TRUE(actor.createWaypointNavigator(-1));
    addSlope(0.5f);
    const WaypointNode* found = actor.findReachableWaypointNode(p4(0, 0, 0));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->position.z, -4.0f) << "the node on this side of the wall";
}

TEST_F(Navigation, UpdatePlansWhenArrivedAndReplansEveryTenthCall)
{
    EXPECT_FALSE(actor.updateWaypointNavigator(p4(20, 0, 20), 1.0f, true)) << "no navigator";
    EXPECT_EQ(actor.waypointGoal.x, 20.0f);
    ASSERT_TRUE(actor.createWaypointNavigator(-1));
    EXPECT_TRUE(actor.isWaypointNavigatorActive());
    WaypointNavigator& n = *actor.waypointNavigator;
    const WaypointNode* home = WaypointGraph::findNearestNode(p4(0, 0, -4), 0);
    const WaypointNode* far = WaypointGraph::findNearestNode(p4(20, 0, 20), 0);
    ASSERT_TRUE(n.planRoute(home, home));
    n.pendingMove = 0;
    actor.position = p4(0, 0, -4);
    // Arrived at the target: a route to the node nearest the goal.
    EXPECT_TRUE(actor.updateWaypointNavigator(p4(20, 0, 20), -1.0f, true));
    EXPECT_EQ(n.targetNode, far);
    EXPECT_EQ(n.goalNode, far);
    Hw::cVec4 goal{};
    EXPECT_TRUE(actor.getWaypointGoal(&goal));
    EXPECT_EQ(goal.x, 20.0f);
    // Far from the target and nothing pending: not arrived.
    n.pendingMove = 0;
    actor.replanCounter = 0;
    EXPECT_FALSE(actor.updateWaypointNavigator(p4(20, 0, 20), 1.0f, true));
    EXPECT_EQ(actor.replanCounter, 1);
    // Busy: false.
    n.busy = 1;
    EXPECT_FALSE(actor.updateWaypointNavigator(p4(20, 0, 20), 1.0f, true));
    n.busy = 0;
    // The tenth call checks the start node. Standing by a node that is
    // neither the current node nor the target, the route restarts there.
    const WaypointNode* side = WaypointGraph::findNearestNode(p4(0, 0, 10), 0);
    actor.position = p4(0, 0, 9);
    actor.replanCounter = 9;
    EXPECT_TRUE(actor.updateWaypointNavigator(p4(20, 0, 20), 1.0f, true));
    EXPECT_EQ(actor.replanCounter, 0);
    EXPECT_EQ(n.currentNode, side);
    EXPECT_EQ(n.targetNode, far);
    // Standing by the current node, the route steps on instead.
    actor.replanCounter = 9;
    n.pendingMove = 0;
    EXPECT_FALSE(actor.updateWaypointNavigator(p4(20, 0, 20), 1.0f, true));
    EXPECT_EQ(n.currentNode, far);
    EXPECT_EQ(n.targetNode, nullptr);
    n.active = 0;
    EXPECT_FALSE(actor.isWaypointNavigatorActive());
    EXPECT_FALSE(actor.updateWaypointNavigator(p4(20, 0, 20), 1.0f, true));
}

}  // namespace
