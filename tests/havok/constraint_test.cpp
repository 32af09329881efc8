// Joints made for an owner, their registry and the frame's sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/constraint/Constraint.h"
#include "havok/world/HavokWorld.h"
#include "physics_test_support.h"

using namespace phystest;

namespace {

float distance(const phys::Vec3& a, const phys::Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

struct Line {
    Hw::cVec4 from, to;
    uint32_t color;
};
std::vector<Line> gLines;

class ConstraintTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(Constraint::hasRegistry());
        owner = entities.spawn(1);
        other = entities.spawn(2);
        gLines.clear();
        Constraint::setDebugLine([](const Hw::cVec4& a, const Hw::cVec4& b, uint32_t c) { gLines.push_back({a, b, c}); });
    }
    void TearDown() override
    {
        Constraint::setDebugLine(nullptr);
        SceneTest::TearDown();
        EXPECT_FALSE(Constraint::hasRegistry());
    }
    // A small box; mass 0 makes it FIXED. Each body is in a group of its own
    // layer that collides with nothing, so only the joints act.
    phys::RigidBody* body(phys::Vec3 at, float mass)
    {
        phys::Shape* shape = phys::Shape::createBox({0.1f, 0.1f, 0.1f});
        phys::RigidBodyInfo info;
        info.shape = shape;
        info.mass = mass;
        info.position = at;
        info.filterInfo = 31;  // layer 31 collides with nothing
        phys::RigidBody* b = phys::RigidBody::create(info);
        shape->removeReference();
        GlobalLockScope lock;
        EXPECT_TRUE(world->addEntity(b));
        b->removeReference();
        return b;
    }
    void run(int steps, Constraint::WorkBase* perFrame = nullptr, void (*check)(void*) = nullptr, void* ctx = nullptr)
    {
        for (int i = 0; i < steps; ++i) {
            if (perFrame) perFrame->create();
            {
                GlobalLockScope lock;
                world->step(1.0f / 60.0f);
            }
            if (check) check(ctx);
        }
    }
    FakeEntities entities;
    Entity* owner = nullptr;
    Entity* other = nullptr;
};

TEST_F(ConstraintTest, HingeKindFollowsTheAngles)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({1, 5, 0}, 1.0f);
    struct Case {
        float maxAngle, minAngle;
        uint32_t kind;
        phys::ConstraintKind kit;
    } cases[] = {
        {0.0f, 0.0f, Constraint::Hinge::kPlain, phys::ConstraintKind::kHinge},
        {0.5f, -0.5f, Constraint::Hinge::kLimited, phys::ConstraintKind::kLimitedHinge},
    };
    for (const Case& c : cases) {
        Constraint::Request r;
        r.bodyA = a, r.bodyB = b, r.maxAngle = c.maxAngle, r.minAngle = c.minAngle;
        r.first = point4(0.5f, 5, 0), r.second = point4(0, 0, 1);
        Constraint::Hinge* hinge = Constraint::createHinge(owner, r);
        ASSERT_NE(hinge, nullptr);
        EXPECT_EQ(hinge->getKind(), c.kind);
        ASSERT_NE(hinge->getInstance(), nullptr);
        EXPECT_EQ(hinge->getInstance()->getKind(), c.kit);
        EXPECT_EQ(hinge->getInstance()->getWorld(), world);
        EXPECT_TRUE(hinge->getInstance()->isHighPriority());
    }
    EXPECT_EQ(Constraint::getCount(), 2u);
}

TEST_F(ConstraintTest, CreationFailsWithoutRegistryWorldOrBody)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({1, 5, 0}, 1.0f);
    EXPECT_EQ(Constraint::createFixed(owner, a, nullptr), nullptr);
    EXPECT_EQ(Constraint::createSimple(owner, nullptr, b), nullptr);
    EXPECT_EQ(Constraint::getCount(), 0u);
    Constraint::destroyRegistry();
    EXPECT_EQ(Constraint::createFixed(owner, a, b), nullptr);
    EXPECT_EQ(Constraint::createStiffSpring(owner, a, b, 1.0f, point4(0, 0, 0), point4(0, 0, 0)), nullptr);
    EXPECT_EQ(Constraint::createRegistry(), 1u);
    EXPECT_NE(Constraint::createFixed(owner, a, b), nullptr);
}

TEST_F(ConstraintTest, SweepRemovesTheMarkedEntriesOnly)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({1, 5, 0}, 1.0f);
    phys::RigidBody* c = body({2, 5, 0}, 1.0f);
    Constraint::WorkBase* mine1 = Constraint::createFixed(owner, a, b);
    Constraint::WorkBase* theirs = Constraint::createSimple(other, b, c);
    Constraint::WorkBase* mine2 = Constraint::createStiffSpring(owner, a, c, 2.0f, point4(0, 0, 0), point4(0, 0, 0));
    ASSERT_TRUE(mine1 && theirs && mine2);
    phys::Constraint* kept = theirs->getInstance();
    kept->addReference();
    phys::Constraint* gone = mine2->getInstance();
    gone->addReference();
    Constraint::markEntityForRemoval(owner);
    EXPECT_EQ(Constraint::getCount(), 3u);  // marked, not yet swept
    EXPECT_EQ(Constraint::find(mine1)->flags, Constraint::kAdded | Constraint::kMarkedForRemoval);
    EXPECT_EQ(Constraint::find(theirs)->flags, Constraint::kAdded);
    Constraint::sweep();
    ASSERT_EQ(Constraint::getCount(), 1u);
    EXPECT_EQ(Constraint::getEntry(0)->work, theirs);
    EXPECT_EQ(Constraint::find(theirs)->owner, PhysicsOwner::handleOfEntity(other));
    EXPECT_EQ(kept->getWorld(), world);
    EXPECT_EQ(gone->getWorld(), nullptr);
    gone->removeReference();
    kept->removeReference();
    // One work by itself.
    Constraint::markForRemoval(theirs);
    Constraint::sweep();
    EXPECT_EQ(Constraint::getCount(), 0u);
}

// Each joint under gravity for two seconds of steps.
TEST_F(ConstraintTest, FixedPairKeepsItsRelativePose)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({0.25f, 5.05f, 0}, 2.0f);
    ASSERT_NE(Constraint::createFixed(owner, a, b), nullptr);
    const phys::Vec3 start = b->getPosition();
    const phys::Quat q0 = b->getRotation();
    run(120);
    EXPECT_LT(distance(b->getPosition(), start), 0.001f) << b->getPosition().y - start.y;
    const phys::Quat q = b->getRotation();
    EXPECT_GT(std::fabs(q.x * q0.x + q.y * q0.y + q.z * q0.z + q.w * q0.w), 0.99999f);
}

TEST_F(ConstraintTest, StiffSpringKeepsItsLength)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({1.0f, 5, 0}, 1.0f);
    ASSERT_NE(Constraint::createStiffSpring(owner, a, b, 1.0f, point4(0, 0, 0), point4(0, 0, 0)), nullptr);
    struct Ctx {
        phys::RigidBody *a, *b;
        float worst;
    } ctx{a, b, 0.0f};
    run(120, nullptr, [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        c->worst = std::max(c->worst, std::fabs(distance(c->a->getPosition(), c->b->getPosition()) - 1.0f));
    }, &ctx);
    EXPECT_LT(ctx.worst, 0.02f);
    EXPECT_LT(b->getPosition().y, 4.5f);  // it swung down
}

TEST_F(ConstraintTest, LimitedHingeStaysWithinItsLimits)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({1.0f, 5, 0}, 1.0f);
    Constraint::Request r;
    r.bodyA = a, r.bodyB = b, r.maxAngle = 0.5f, r.minAngle = -0.5f;
    r.first = point4(0, 5, 0), r.second = point4(0, 0, 1);
    ASSERT_NE(Constraint::createHinge(owner, r), nullptr);
    struct Ctx {
        phys::RigidBody* b;
        float lowest;
    } ctx{b, 0.0f};
    run(120, nullptr, [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        const phys::Quat q = c->b->getRotation();
        c->lowest = std::min(c->lowest, 2.0f * std::atan2(q.z, q.w));
    }, &ctx);
    EXPECT_GT(ctx.lowest, -0.5f - 0.02f);
    EXPECT_LT(ctx.lowest, -0.4f);  // it reached the limit
}

TEST_F(ConstraintTest, RopeNeverStretchesPastItsLength)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({0.5f, 5, 0}, 1.0f);
    Constraint::ConstructionKit* kit = Constraint::createConstructionKit(owner, a, b, 1.5f, point4(0, 5, 0), point4(0.5f, 5, 0));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getInstance()->getKind(), phys::ConstraintKind::kRope);
    struct Ctx {
        phys::RigidBody *a, *b;
        float longest;
    } ctx{a, b, 0.0f};
    run(120, kit, [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        c->longest = std::max(c->longest, distance(c->a->getPosition(), c->b->getPosition()));
    }, &ctx);
    EXPECT_LT(ctx.longest, 1.5f * 1.01f);
    EXPECT_GT(ctx.longest, 1.4f);  // it fell until the rope held it
    // The debug line: slack while short, red once past the maximum.
    ASSERT_FALSE(gLines.empty());
    EXPECT_EQ(gLines.front().color, Constraint::ConstructionKit::kColorSlack);
    EXPECT_NEAR(gLines.front().from.y, 5.0f, 1e-4f);
    {
        GlobalLockScope lock;
        b->setPosition({3.0f, 5.0f, 0.0f});
    }
    gLines.clear();
    kit->create();
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0].color, Constraint::ConstructionKit::kColorStretched);
}

TEST_F(ConstraintTest, PoweredChainHoldsThePivotsTogether)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({0.5f, 5, 0}, 1.0f);
    Constraint::Request r;
    r.bodyA = a, r.bodyB = b;
    r.first = point4(0.25f, 0, 0), r.second = point4(-0.25f, 0, 0);
    r.tuning[0] = 0.8f, r.tuning[1] = 0.0f;
    Constraint::PoweredChain* chain = Constraint::createPoweredChain(owner, r);
    ASSERT_NE(chain, nullptr);
    run(120);
    // B's pivot (0.25 to its left) stays on A's, and the motors keep B from
    // hanging down (a free joint would swing it past 1.5 rad).
    const phys::Quat q = b->getRotation();
    const float angle = 2.0f * std::atan2(q.z, q.w);
    const phys::Vec3 p = b->getPosition();
    const phys::Vec3 pivotB{p.x - 0.25f * std::cos(angle), p.y - 0.25f * std::sin(angle), p.z};
    EXPECT_LT(distance(pivotB, {0.25f, 5, 0}), 0.01f);
    EXPECT_GT(angle, -0.5f);
}

TEST_F(ConstraintTest, ABodyLeavingTheWorldTakesItsJointsOut)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({1, 5, 0}, 1.0f);
    Constraint::WorkBase* joint = Constraint::createFixed(owner, a, b);
    ASSERT_NE(joint, nullptr);
    {
        GlobalLockScope lock;
        b->addReference();
        world->removeEntity(b);
    }
    EXPECT_EQ(joint->getInstance()->getWorld(), nullptr);
    run(5);  // steps without the body
    Constraint::markForRemoval(joint);
    Constraint::sweep();
    EXPECT_EQ(Constraint::getCount(), 0u);
    b->removeReference();
}

TEST_F(ConstraintTest, StopSceneDeletesWhatIsLeft)
{
    phys::RigidBody* a = body({0, 5, 0}, 0.0f);
    phys::RigidBody* b = body({1, 5, 0}, 1.0f);
    ASSERT_NE(Constraint::createSimple(owner, a, b), nullptr);
    ASSERT_NE(Constraint::createFixed(other, a, b), nullptr);
    // TearDown stops the scene; LeakSanitizer sees any work left behind.
}

}  // namespace
