// Deferred removal: queued and immediate jobs, duplicates, the kinds' rules
// for owners and saved motions, a full queue, and many threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkRemoveManager.h"
#include "physics_test_support.h"

using namespace phystest;

namespace {

class RemoveManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        ASSERT_TRUE(HavokWorld::initialize());
        ASSERT_TRUE(HavokWorld::startScene());
        world = HavokWorld::getWorld();
        removals = HkRemoveManager::getInstance();
    }
    void TearDown() override
    {
        HavokWorld::stopScene();
        HavokWorld::finalize();
    }
    // A body in the world, which holds its only reference.
    phys::RigidBody* addBody(phys::Vec3 position = {}, Entity* owner = nullptr)
    {
        phys::RigidBody* body = makeBody(GroupFilterImplement::makeFilterInfo(11), 1.0f, position);
        if (owner) {
            EXPECT_NE(attachRecord(body), nullptr);
            RigidBodyUtil::setOwnerBehavior(body, owner);
        }
        EXPECT_TRUE(world->addEntity(body));
        body->removeReference();
        return body;
    }
    // Sleeping bodies elsewhere in the world.
    phys::RigidBody* sleeper()
    {
        phys::RigidBody* body = addBody({50.0f, 0.0f, 0.0f});
        body->requestDeactivation();
        return body;
    }

    FakeEntities entities;
    phys::World* world = nullptr;
    HkRemoveManager* removals = nullptr;
};

TEST_F(RemoveManagerTest, TheSameEntityAddedTwiceIsRemovedOnce)
{
    phys::RigidBody* body = addBody();
    body->addReference();
    HkRemoveEntity job(world, body);
    EXPECT_TRUE(removals->addEntity(job));
    EXPECT_TRUE(removals->addEntity(job));
    EXPECT_EQ(removals->getQueuedCount(), 1u);
    // The caller's job is untouched: a copy waits.
    EXPECT_EQ(job.object, body);
    EXPECT_EQ(body->getWorld(), world);
    removals->execute();
    EXPECT_EQ(removals->getQueuedCount(), 0u);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(body->getReferenceCount(), 1);
    body->removeReference();
}

TEST_F(RemoveManagerTest, JobsOfDifferentKindsOrWorldsAreNeverTheSame)
{
    int token = 0;
    phys::RigidBody* body = addBody();
    HkRemoveEntity entity(world, body);
    HkRemoveEntity otherWorld(nullptr, body);
    HkRemoveRagdoll ragdoll(world, body);
    HkRemovePhantom phantom(world, reinterpret_cast<phys::Phantom*>(body));
    HkRemoveRagdoll otherRagdoll(world, &token);
    EXPECT_TRUE(entity.isSame(HkRemoveEntity(world, body)));
    EXPECT_FALSE(entity.isSame(otherWorld));
    EXPECT_FALSE(entity.isSame(ragdoll));
    EXPECT_FALSE(entity.isSame(phantom));
    EXPECT_FALSE(ragdoll.isSame(otherRagdoll));
    EXPECT_EQ(entity.asEntity(), &entity);
    EXPECT_EQ(entity.asPhantom(), nullptr);
    EXPECT_EQ(ragdoll.asRagdoll(), &ragdoll);
    EXPECT_EQ(ragdoll.asEntityBatch(), nullptr);
}

TEST_F(RemoveManagerTest, TheDuplicateTestFollowsTheQueueThroughAddsAndFlushes)
{
    // Many distinct jobs all queue; each one again is found queued.
    static int tokens[1500];
    for (int& t : tokens) {
        HkRemoveRagdoll job(world, &t);
        ASSERT_TRUE(removals->addRagdoll(job));
    }
    for (int& t : tokens) {
        HkRemoveRagdoll job(world, &t);
        ASSERT_TRUE(removals->addRagdoll(job));
    }
    HkRemoveRagdoll elsewhere(nullptr, &tokens[0]);
    removals->addRagdoll(elsewhere);
    EXPECT_EQ(removals->getQueuedCount(), 1501u);
    // A batch of the same bodies from another array is the same job.
    phys::RigidBody* bodies[2] = {reinterpret_cast<phys::RigidBody*>(&tokens[0]),
                                  reinterpret_cast<phys::RigidBody*>(&tokens[1])};
    phys::RigidBody* again[2] = {bodies[0], bodies[1]};
    phys::RigidBody* swapped[2] = {bodies[1], bodies[0]};
    HkRemoveEntityBatch first(nullptr, bodies, 2), same(nullptr, again, 2), other(nullptr, swapped, 2);
    removals->addEntityBatch(first);
    removals->addEntityBatch(same);
    removals->addEntityBatch(other);
    EXPECT_EQ(removals->getQueuedCount(), 1503u);
    // After the flush the same jobs queue anew.
    removals->execute();
    EXPECT_EQ(removals->getQueuedCount(), 0u);
    HkRemoveRagdoll job(world, &tokens[0]);
    removals->addRagdoll(job);
    removals->addEntityBatch(same);
    EXPECT_EQ(removals->getQueuedCount(), 2u);
    removals->execute();
}

// While the flush takes jobs out one by one, a removal asked again for a
// body whose job is still queued is found queued, wherever the earlier jobs
// left the duplicate test's entries.
TEST_F(RemoveManagerTest, JobsAskedAgainDuringTheFlushAreFoundQueued)
{
    constexpr int kCount = 1200, kAhead = 500;
    std::vector<phys::RigidBody*> bodies;
    for (int i = 0; i < kCount; ++i) {
        phys::RigidBody* body = addBody({float(i % 40) * 2.0f, float(i / 40) * 2.0f, 0.0f});
        body->addReference();  // ours, to count what the removals drop
        bodies.push_back(body);
    }
    struct AskAgain : phys::WorldObjectListener {
        std::vector<phys::RigidBody*>* bodies = nullptr;
        phys::World* world = nullptr;
        int asked = 0;
        void objectRemoved(phys::WorldObject& object) override
        {
            for (size_t i = 0; i + kAhead < bodies->size(); ++i) {
                if ((*bodies)[i] != &object) continue;
                HkRemoveEntity again(world, (*bodies)[i + kAhead]);
                EXPECT_TRUE(HkRemoveManager::getInstance()->addEntity(again));
                ++asked;
            }
        }
    } listener;
    listener.bodies = &bodies;
    listener.world = world;
    for (phys::RigidBody* body : bodies) {
        body->addListener(&listener);
        HkRemoveEntity job(world, body);
        ASSERT_TRUE(removals->addEntity(job));
    }
    removals->execute();
    EXPECT_EQ(listener.asked, kCount - kAhead);
    EXPECT_EQ(removals->getQueuedCount(), 0u);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(bodies[i]->getWorld(), nullptr) << i;
        EXPECT_EQ(bodies[i]->getReferenceCount(), 1) << i;
        bodies[i]->removeListener(&listener);
        bodies[i]->removeReference();
    }
}

TEST_F(RemoveManagerTest, ImmediateModeNestsAndRunsTheCallersJob)
{
    phys::RigidBody* a = addBody();
    phys::RigidBody* b = addBody({2.0f, 0.0f, 0.0f});
    removals->setImmediate(true);
    removals->setImmediate(true);
    removals->setImmediate(false);
    ASSERT_TRUE(removals->isImmediate());
    HkRemoveEntity job(world, a);
    EXPECT_TRUE(removals->addEntity(job));
    EXPECT_EQ(job.object, nullptr);  // ran on the caller's job
    EXPECT_EQ(world->getEntityCount(), 1u);
    removals->setImmediate(false);
    EXPECT_FALSE(removals->isImmediate());
    HkRemoveEntity queued(world, b);
    EXPECT_TRUE(removals->addEntity(queued));
    EXPECT_EQ(world->getEntityCount(), 1u);
    removals->execute();
    EXPECT_EQ(world->getEntityCount(), 0u);
}

// The owner rules of single bodies and of systems, as a table.
struct OwnerCase {
    const char* name;
    uint32_t objId;
    uint32_t secondId;
    bool keyframedFromDynamic;
    bool wakesWorld;       // a single body's removal
    bool systemWakes;      // a system's removal
    bool backToDynamic;    // a single body's removal
};

TEST_F(RemoveManagerTest, OwnerRulesOfEntitiesAndSystems)
{
    const OwnerCase cases[] = {
        {"map object", 0xD0010, 0xFFFFFFFFu, true, true, false, true},
        {"background object", 0xE0010, 0xFFFFFFFFu, true, false, false, true},
        {"background-attached object", 0xF0010, 0xFFFFFFFFu, true, false, false, true},
        {"enemy", 0x20010, 0xFFFFFFFFu, true, false, false, false},
        {"enemy on a map object", 0x20010, 0xD0020, false, false, true, false},
        {"no owner", 0, 0xFFFFFFFFu, true, false, false, false},
    };
    for (const OwnerCase& c : cases) {
        Entity* owner = c.objId ? entities.spawn(c.objId, c.secondId) : nullptr;
        // A single body.
        {
            phys::RigidBody* body = addBody({}, owner);
            if (c.keyframedFromDynamic) body->setMotionType(phys::MotionType::kKeyframed);
            phys::RigidBody* asleep = sleeper();
            body->addReference();
            HkRemoveEntity job(world, body);
            removals->addEntity(job);
            removals->execute();
            EXPECT_EQ(body->getWorld(), nullptr) << c.name;
            EXPECT_EQ(asleep->isActive(), c.wakesWorld) << c.name;
            if (c.keyframedFromDynamic)
                EXPECT_EQ(body->getMotionType(),
                          c.backToDynamic ? phys::MotionType::kDynamic : phys::MotionType::kKeyframed)
                    << c.name;
            body->removeReference();
            HkRemoveEntity drop(world, asleep);
            removals->addEntity(drop);
            removals->execute();
        }
        // A system of two bodies.
        {
            phys::PhysicsSystem* system = phys::PhysicsSystem::create();
            phys::RigidBody* a = makeBody(GroupFilterImplement::makeFilterInfo(11));
            phys::RigidBody* b = makeBody(GroupFilterImplement::makeFilterInfo(11), 1.0f, {3.0f, 0.0f, 0.0f});
            if (owner) {
                attachRecord(a);
                RigidBodyUtil::setOwnerBehavior(a, owner);
            }
            b->setMotionType(phys::MotionType::kKeyframed);
            system->addRigidBody(a);
            system->addRigidBody(b);
            world->addPhysicsSystem(system);
            a->removeReference();
            b->removeReference();
            phys::RigidBody* asleep = sleeper();
            b->addReference();
            HkRemovePhysicsSystem job(world, system);
            removals->addPhysicsSystem(job);
            removals->execute();
            EXPECT_EQ(world->getEntityCount(), 1u) << c.name;
            EXPECT_EQ(asleep->isActive(), c.systemWakes) << c.name;
            // Keyframed from dynamic: back to dynamic, the saved motion gone.
            EXPECT_EQ(b->getMotionType(), phys::MotionType::kDynamic) << c.name;
            EXPECT_FALSE(b->hasSavedMotion());
            EXPECT_EQ(b->getReferenceCount(), 1) << c.name;  // the system let it go
            b->removeReference();
            HkRemoveEntity drop(world, asleep);
            removals->addEntity(drop);
            removals->execute();
        }
        if (owner) entities.destroy(owner);
    }
}

TEST_F(RemoveManagerTest, ABodyKeyframedFromTheStartKeepsItsType)
{
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    phys::RigidBodyInfo info;
    info.shape = sphere;
    info.motionType = phys::MotionType::kKeyframed;
    phys::RigidBody* body = phys::RigidBody::create(info);
    sphere->removeReference();
    Entity* owner = entities.spawn(0xD0001);
    attachRecord(body);
    RigidBodyUtil::setOwnerBehavior(body, owner);
    ASSERT_TRUE(world->addEntity(body));
    HkRemoveEntity job(world, body);
    removals->addEntity(job);
    removals->execute();
    EXPECT_EQ(body->getMotionType(), phys::MotionType::kKeyframed);
    body->removeReference();
}

TEST_F(RemoveManagerTest, NullWorldsPhantomsRagdollsAndBatches)
{
    // A body out of any world loses its own reference.
    phys::RigidBody* loose = makeBody(0);
    loose->addReference();
    HkRemoveEntity looseJob(nullptr, loose);
    removals->addEntity(looseJob);
    // A phantom in the world leaves it; one in none loses its reference.
    phys::Phantom* phantom = makePhantom(GroupFilterImplement::makeFilterInfo(11));
    ASSERT_TRUE(world->addPhantom(phantom));  // the creator's reference stays ours
    HkRemovePhantom phantomJob(world, phantom);
    removals->addPhantom(phantomJob);
    // A system without a world still lets its members go.
    phys::PhysicsSystem* system = phys::PhysicsSystem::create();
    phys::RigidBody* member = makeBody(0);
    system->addRigidBody(member);
    HkRemovePhysicsSystem systemJob(nullptr, system);
    removals->addPhysicsSystem(systemJob);
    // A ragdoll job leaves the ragdoll alone.
    int ragdoll = 7;
    HkRemoveRagdoll ragdollJob(world, &ragdoll);
    removals->addRagdoll(ragdollJob);
    // A batch queued from a temporary list keeps its own copy.
    phys::RigidBody* x = addBody({4.0f, 0.0f, 0.0f});
    phys::RigidBody* y = addBody({6.0f, 0.0f, 0.0f});
    phys::RigidBody* keep = addBody({8.0f, 0.0f, 0.0f});
    {
        phys::RigidBody* list[2] = {x, y};
        HkRemoveEntityBatch batch(world, list, 2);
        removals->addEntityBatch(batch);
        list[0] = list[1] = keep;  // the caller reuses its array
    }
    EXPECT_EQ(removals->getQueuedCount(), 5u);
    removals->execute();
    EXPECT_EQ(loose->getReferenceCount(), 1);
    loose->removeReference();
    EXPECT_EQ(phantom->getWorld(), nullptr);
    EXPECT_EQ(phantom->getReferenceCount(), 1);
    phantom->removeReference();
    EXPECT_EQ(member->getReferenceCount(), 1);
    member->removeReference();
    EXPECT_EQ(ragdoll, 7);
    EXPECT_EQ(world->getEntityCount(), 1u);
    EXPECT_EQ(keep->getWorld(), world);
}

TEST_F(RemoveManagerTest, AFullQueueFlushesAndQueues2049AddsLeakNothing)
{
    const uint32_t n = HkRemoveManager::kCapacity + 1;
    std::vector<phys::RigidBody*> bodies;
    for (uint32_t i = 0; i < n; ++i) bodies.push_back(addBody({float(i % 64) * 2.0f, float(i / 64) * 2.0f, 0.0f}));
    for (phys::RigidBody* body : bodies) {
        HkRemoveEntity job(world, body);
        EXPECT_TRUE(removals->addEntity(job));
    }
    // The full queue ran at the 2049th add, which then queued.
    EXPECT_EQ(removals->getQueuedCount(), 1u);
    EXPECT_EQ(world->getEntityCount(), 1u);
    removals->execute();
    EXPECT_EQ(world->getEntityCount(), 0u);
}

TEST_F(RemoveManagerTest, AFullQueueInsideTheStepRefusesTheJob)
{
    std::vector<phys::RigidBody*> bodies;
    for (uint32_t i = 0; i <= HkRemoveManager::kCapacity; ++i) bodies.push_back(addBody({float(i) * 2.0f, 0.0f, 0.0f}));
    for (uint32_t i = 0; i < HkRemoveManager::kCapacity; ++i) {
        HkRemoveEntity job(world, bodies[i]);
        ASSERT_TRUE(removals->addEntity(job));
    }
    HavokWorld::step(0.0f);
    HkRemoveEntity last(world, bodies.back());
    EXPECT_FALSE(removals->addEntity(last));
    HavokWorld::finishStep();
    EXPECT_TRUE(removals->addEntity(last));
    removals->execute();
    EXPECT_EQ(world->getEntityCount(), 0u);
}

TEST_F(RemoveManagerTest, EightThreadsAddingTheSameBodiesRemoveEachOnce)
{
    std::vector<phys::RigidBody*> bodies;
    for (int i = 0; i < 1000; ++i) {
        phys::RigidBody* body = addBody({float(i % 32) * 2.0f, float(i / 32) * 2.0f, 0.0f});
        body->addReference();  // kept to check after the flush
        bodies.push_back(body);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                HkRemoveEntity job(world, bodies[size_t((i + t * 125) % 1000)]);
                EXPECT_TRUE(removals->addEntity(job));
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(removals->getQueuedCount(), 1000u);
    removals->execute();
    EXPECT_EQ(world->getEntityCount(), 0u);
    for (phys::RigidBody* body : bodies) {
        EXPECT_EQ(body->getReferenceCount(), 1);
        body->removeReference();
    }
}

TEST_F(RemoveManagerTest, WithoutAQueueJobsRunAtOnce)
{
    removals->finalize();
    phys::RigidBody* body = addBody();
    HkRemoveEntity job(world, body);
    EXPECT_TRUE(removals->addEntity(job));
    EXPECT_EQ(world->getEntityCount(), 0u);
    removals->initialize(&g_HavokHeap);
}

}  // namespace
