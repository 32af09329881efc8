// The physics world: start-up, scene and shut-down orders, the frame step,
// the memory adaptor, bounds, impulses and the thread registrations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "havok/character/CharacterControlManager.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/HkSystemGroupManager.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/constraint/Constraint.h"
#include "havok/phantom/PhantomManager.h"
#include "havok/world/ClassRecords.h"
#include "havok/collision/EffectCollisionMaterial.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "havok/world/HkRemoveManager.h"
#include "platform/physics/PhysicsMonitor.h"
#include "physics_test_support.h"

using namespace phystest;

namespace {

// Every hook writes its name here.
std::vector<std::string> gCalls;
bool gFilterFails = false;

void record(const char* name) { gCalls.emplace_back(name); }

HavokWorld::Hooks recordingHooks()
{
    HavokWorld::Hooks h;
    h.createCollisionFilter = [](phys::World* world) {
        record("filter");
        return !gFilterFails && GroupFilterImplement::create(world) != 0;
    };
    h.destroyWindManager = [] {
        // The rigid-body and phantom managers are gone by now.
        if (!RigidBodyManager::getInstance() && !PhantomManager::getInstance()) record("~rigid and ~phantom");
        // The character manager goes right before the wind manager.
        if (!CharacterControlManager::getInstance()) record("~character");
        record("~wind");
    };
    h.createWindManager = [] {
        // The world and its filter exist by now; the rigid-body manager not yet.
        record(HavokWorld::getWorld() && HavokWorld::getWorld()->getCollisionFilter() ? "wind" : "wind without world");
        if (RigidBodyManager::getInstance()) record("rigid too early");
        return true;
    };
    return h;
}

class HavokWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        gCalls.clear();
        gFilterFails = false;
        HavokWorld::setHooks(recordingHooks());
        ASSERT_TRUE(HavokWorld::initialize());
    }
    void TearDown() override
    {
        HavokWorld::stopScene();
        HavokWorld::finalize();
        HavokWorld::setHooks({});
    }
    phys::RigidBody* addBox(phys::Vec3 position, float mass = 1.0f, float half = 0.5f)
    {
        phys::Shape* box = phys::Shape::createBox({half, half, half});
        phys::RigidBodyInfo info;
        info.shape = box;
        info.mass = mass;
        info.position = position;
        info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
        phys::RigidBody* body = phys::RigidBody::create(info);
        box->removeReference();
        EXPECT_TRUE(HavokWorld::getWorld()->addEntity(body));
        body->removeReference();
        return body;
    }
};

using Calls = std::vector<std::string>;

TEST_F(HavokWorldTest, StartSceneAndStopSceneRunInTheirOrders)
{
    EXPECT_TRUE(gCalls.empty());
    RayCastManager& casts = RayCastManager::instance();
    EXPECT_TRUE(casts.heap().isCreated());
    EXPECT_FALSE(casts.isRunning());
    const uint64_t steps = HavokWorld::getStepCount();
    ASSERT_TRUE(HavokWorld::startScene());
    EXPECT_EQ(gCalls, Calls({"filter", "wind"}));
    EXPECT_NE(RigidBodyManager::getInstance(), nullptr);
    EXPECT_NE(CharacterControlManager::getInstance(), nullptr);
    EXPECT_NE(EffectCollisionMaterial::getInstance(), nullptr);
    EXPECT_TRUE(casts.isRunning());
    EXPECT_NE(UserData::getEntityListener(), nullptr);
    // One step of a whole frame at scene start.
    EXPECT_EQ(HavokWorld::getStepCount(), steps + 1);
    EXPECT_FLOAT_EQ(HavokWorld::getStepTime(), HavokWorld::kFrameTime);
    EXPECT_NEAR(HavokWorld::getInverseStepTime(), 60.0f, 1e-3f);
    EXPECT_FALSE(HavokWorld::isStepping());

    // A removal still queued runs before the world goes.
    phys::RigidBody* body = addBox({0.0f, 5.0f, 0.0f});
    body->addReference();
    HkRemoveEntity job(HavokWorld::getWorld(), body);
    ASSERT_TRUE(HkRemoveManager::getInstance()->addEntity(job));
    EXPECT_EQ(HkRemoveManager::getInstance()->getQueuedCount(), 1u);

    gCalls.clear();
    EXPECT_TRUE(HavokWorld::stopScene());
    EXPECT_EQ(gCalls, Calls({"~rigid and ~phantom", "~character", "~wind"}));
    EXPECT_EQ(EffectCollisionMaterial::getInstance(), nullptr);
    EXPECT_FALSE(casts.isRunning());
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(body->getReferenceCount(), 1);
    body->removeReference();
    EXPECT_EQ(HavokWorld::getWorld(), nullptr);
    EXPECT_EQ(UserData::getEntityListener(), nullptr);

    gCalls.clear();
    HavokWorld::finalize();
    EXPECT_TRUE(gCalls.empty());
    EXPECT_FALSE(casts.heap().isCreated());
    EXPECT_EQ(HkRemoveManager::getInstance(), nullptr);
    EXPECT_EQ(HkSystemGroupManager::getInstance(), nullptr);
    EXPECT_EQ(HkDataManager::getInstance(), nullptr);
    EXPECT_FALSE(HavokWorld::isMemoryReady());
}

TEST_F(HavokWorldTest, AFailingFilterCreatesNoLaterManagerAndStopSceneIsSafe)
{
    gFilterFails = true;
    gCalls.clear();
    EXPECT_FALSE(HavokWorld::startScene());
    EXPECT_EQ(gCalls, Calls({"filter"}));
    EXPECT_EQ(UserData::getEntityListener(), nullptr);
    EXPECT_TRUE(HavokWorld::stopScene());
    EXPECT_EQ(HavokWorld::getWorld(), nullptr);
    // A later start succeeds.
    gFilterFails = false;
    EXPECT_TRUE(HavokWorld::startScene());
    EXPECT_NE(HavokWorld::getWorld(), nullptr);
}

TEST_F(HavokWorldTest, TheWorldHasTheProgramsSettings)
{
    ASSERT_TRUE(HavokWorld::startScene());
    const phys::World* world = HavokWorld::getWorld();
    EXPECT_FLOAT_EQ(world->getGravity().y, -9.8f);
    EXPECT_FLOAT_EQ(world->getInfo().collisionTolerance, 0.01f);
    EXPECT_FLOAT_EQ(world->getInfo().borderHalfExtent, 2000.0f);
    EXPECT_GE(world->getInfo().solverIterations, 4);
    EXPECT_FALSE(HavokWorld::isMultithreaded());
}

TEST_F(HavokWorldTest, ARateOfZeroOrNotFiniteStepsNothing)
{
    ASSERT_TRUE(HavokWorld::startScene());
    phys::RigidBody* body = addBox({0.0f, 10.0f, 0.0f});
    for (float rate : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
        const uint64_t steps = HavokWorld::getStepCount();
        const float y = body->getPosition().y;
        HavokWorld::step(rate);
        EXPECT_TRUE(HavokWorld::isStepping());
        HavokWorld::finishStep();
        EXPECT_EQ(HavokWorld::getStepCount(), steps) << rate;
        EXPECT_EQ(HavokWorld::getStepTime(), 0.0f) << rate;
        EXPECT_EQ(HavokWorld::getInverseStepTime(), 0.0f) << rate;
        EXPECT_EQ(body->getPosition().y, y) << rate;
    }
    HavokWorld::step(2.0f);
    HavokWorld::finishStep();
    EXPECT_FLOAT_EQ(HavokWorld::getStepTime(), 2.0f * HavokWorld::kFrameTime);
    EXPECT_LT(body->getPosition().y, 10.0f);
}

TEST_F(HavokWorldTest, TheGravityCacheIsGravityInUnitsOf9Point8)
{
    ASSERT_TRUE(HavokWorld::startScene());
    struct Case {
        phys::Vec3 gravity;
        float direction;
    } cases[] = {{{0.0f, -1.0f, 0.0f}, -0.10204081f}, {{0.0f, 1.0f, 0.0f}, 0.10204081f}, {{0.0f, -9.8f, 0.0f}, -1.0f},
                 {{0.0f, 0.0f, 0.0f}, 0.0f}};
    for (const Case& c : cases) {
        HavokWorld::getWorld()->setGravity(c.gravity);
        HavokWorld::step(1.0f);
        HavokWorld::finishStep();
        const Hw::cVec4 d = HavokWorld::getGravityDirection();
        const Hw::cVec4 n = HavokWorld::getNegatedGravityDirection();
        EXPECT_NEAR(d.y, c.direction, 1e-6f) << c.gravity.y;
        EXPECT_EQ(d.x, 0.0f);
        EXPECT_NEAR(n.y, -c.direction, 1e-6f) << c.gravity.y;
    }
}

TEST_F(HavokWorldTest, ABodyLeavingTheWorldCubeBecomesFixed)
{
    ASSERT_TRUE(HavokWorld::startScene());
    phys::RigidBody* leaving = addBox({1998.0f, 0.0f, 0.0f});
    phys::RigidBody* staying = addBox({0.0f, 0.0f, 0.0f});
    leaving->setLinearVelocity({600.0f, 0.0f, 0.0f});
    staying->setLinearVelocity({6.0f, 0.0f, 0.0f});
    HavokWorld::step(1.0f);
    HavokWorld::finishStep();
    EXPECT_EQ(leaving->getMotionType(), phys::MotionType::kFixed);
    EXPECT_EQ(staying->getMotionType(), phys::MotionType::kDynamic);
}

TEST_F(HavokWorldTest, AStackOfBoxesStandsWithTheWorldsSolverIterations)
{
    ASSERT_TRUE(HavokWorld::startScene());
    addGround(HavokWorld::getWorld());
    std::vector<phys::RigidBody*> boxes;
    // Half extent 0.5 plus the convex radius: 1.1 per box.
    for (int i = 0; i < 6; ++i) boxes.push_back(addBox({0.0f, 0.55f + 1.1f * float(i), 0.0f}));
    for (int i = 0; i < 600; ++i) {
        HavokWorld::step(1.0f);
        HavokWorld::finishStep();
    }
    for (int i = 0; i < 6; ++i) {
        const phys::Vec3 p = boxes[size_t(i)]->getPosition();
        EXPECT_NEAR(p.x, 0.0f, 0.05f) << i;
        EXPECT_NEAR(p.z, 0.0f, 0.05f) << i;
        EXPECT_NEAR(p.y, 0.55f + 1.1f * float(i), 0.1f) << i;
    }
}

TEST_F(HavokWorldTest, APausedFrameSkipsQueriesCharactersAndStepButStillFlushes)
{
    ASSERT_TRUE(HavokWorld::startScene());
    for (bool paused : {true, false}) {
        phys::RigidBody* body = addBox({0.0f, 50.0f, 0.0f});
        HkRemoveEntity job(HavokWorld::getWorld(), body);
        ASSERT_TRUE(HkRemoveManager::getInstance()->addEntity(job));
        const uint64_t steps = HavokWorld::getStepCount();
        // A queued ray runs at the frame's queries unless it is paused.
        RayCastHandle ray;
        CastRequest request;
        request.init(&ray, 0, {0, 60, 0}, {0, 40, 0}, 0, 0, 0, 0, "frame", 0, 0);
        RayCastManager::instance().requestCast(request);
        // A marked joint: the frame's sweep takes it between the ride and
        // the characters.
        phys::RigidBody* anchor = addBox({5.0f, 50.0f, 0.0f}, 0.0f);
        Constraint::WorkBase* joint = Constraint::createSimple(nullptr, anchor, addBox({6.0f, 50.0f, 0.0f}));
        ASSERT_NE(joint, nullptr);
        Constraint::markForRemoval(joint);
        gCalls.clear();
        bool immediate = false;
        HavokWorld::runFrame(paused, 1.0f, [](void* out) {
            record("release");
            *static_cast<bool*>(out) = HavokWorld::isImmediateRemoval();
        }, &immediate);
        // The queries, the ride, the constraint sweep and the characters are
        // called by name; what the frame hands out is the release pass.
        const Calls expected = Calls({"release"});
        EXPECT_EQ(gCalls, expected);
        EXPECT_EQ(Constraint::getCount(), 0u);
        for (phys::RigidBody* b : std::vector<phys::RigidBody*>(HavokWorld::getWorld()->getEntities())) {
            GlobalLockScope lock;
            if (b != body) HavokWorld::getWorld()->removeEntity(b);
        }
        EXPECT_EQ(ray.work->hasResult(), !paused);
        RayCastManager::instance().releaseHandle(&ray);
        RayCastManager::instance().sweep();
        EXPECT_TRUE(immediate) << "the release pass runs with immediate removal on";
        EXPECT_EQ(HkRemoveManager::getInstance()->getQueuedCount(), 0u);
        EXPECT_EQ(HavokWorld::getWorld()->getEntityCount(), 0u);
        EXPECT_FALSE(HavokWorld::isImmediateRemoval());
        EXPECT_EQ(HavokWorld::getStepCount(), steps + (paused ? 0 : 1));
        if (!paused) break;
    }
}

// The frame's character and cast phases leave their markers in the
// stepping thread's timer stream, each closed by "Et"; every frame starts the
// stream over, and a paused frame runs none of them.
TEST_F(HavokWorldTest, AFrameWritesItsPhasesToTheThreadsTimerStream)
{
    ASSERT_TRUE(HavokWorld::startScene());
    const std::vector<std::string> expected = {
        "TtCHAR_COL_CHECK_RIDE", "Et", "TtV_CAST_MANAGER_UPDATE",        "Et", "TtRAY_CAST_MANAGER_WAIT", "Et",
        "TtCHAR_COL_UPDATE_RIDE", "Et", "TtCHARACTER_CONTROL_PRE_UPDATE", "Et", "TtHARACTER_CONTROL_UPDATE", "Et"};
    for (int frame = 0; frame < 3; ++frame) {
        const bool paused = frame == 2;
        HavokWorld::runFrame(paused, 1.0f, nullptr);
        uint32_t count = 0;
        const phys::MonitorMarker* markers = phys::monitorMarkers(&count);
        std::vector<std::string> labels;
        for (uint32_t i = 0; i < count; ++i) {
            labels.emplace_back(markers[i].label);
            if (i > 0) {
                EXPECT_GE(markers[i].nanoseconds, markers[i - 1].nanoseconds);
            }
        }
        EXPECT_EQ(labels, paused ? std::vector<std::string>{} : expected) << frame;
    }
}

TEST_F(HavokWorldTest, TheAdaptorTakesSmallBlocksFromHavokSmallThenHavokThenGlobal)
{
    HavokMallocAllocator adaptor;
    struct Case {
        std::size_t size;
        Hw::cHeap* heap;
    } cases[] = {{1, &g_HavokSmallHeap}, {128, &g_HavokSmallHeap}, {129, &g_HavokHeap}, {4096, &g_HavokHeap}};
    for (const Case& c : cases) {
        void* block = adaptor.blockAllocate(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Hw::getBlockOwner(block), c.heap) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % HavokMallocAllocator::kAlignment, 0u);
        EXPECT_EQ(adaptor.getBytesInUse(), c.size);
        adaptor.blockFree(block, c.size);
    }
    EXPECT_EQ(adaptor.getBytesInUse(), 0u);
    EXPECT_EQ(adaptor.getPeakBytesInUse(), 4096u);

    // When the first heap cannot give the block, the last one does.
    Hw::cHeapVariable none;
    HavokMallocAllocator fallback(&none, &none, &g_GlobalHeap);
    for (std::size_t size : {64u, 4096u}) {
        void* block = fallback.blockAllocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Hw::getBlockOwner(block), &g_GlobalHeap);
        EXPECT_EQ(fallback.getBytesInUse(), size);
        fallback.blockFree(block, size);
    }

    // A block no heap can give is not counted.
    HavokMallocAllocator failing(&none, &none, &none);
    EXPECT_EQ(failing.blockAllocate(64), nullptr);
    EXPECT_EQ(failing.getBytesInUse(), 0u);
    EXPECT_EQ(failing.getPeakBytesInUse(), 0u);
    adaptor.blockFree(nullptr, 100);
    EXPECT_EQ(adaptor.getBytesInUse(), 0u);
}

TEST_F(HavokWorldTest, TenSceneCyclesEndAtTheBaseline)
{
    const uint64_t adaptor = HavokWorld::getAllocator().getBytesInUse();
    const std::size_t kit = phys::bytesInUse();
    for (int cycle = 0; cycle < 10; ++cycle) {
        ASSERT_TRUE(HavokWorld::startScene());
        addGround(HavokWorld::getWorld());
        for (int i = 0; i < 20; ++i) {
            phys::RigidBody* body = addBox({float(i) * 2.0f - 20.0f, 3.0f, 0.0f});
            ASSERT_TRUE(attachRecord(body));
        }
        phys::RigidBody* removed = addBox({0.0f, 30.0f, 0.0f});
        HkRemoveEntity job(HavokWorld::getWorld(), removed);
        HkRemoveManager::getInstance()->addEntity(job);
        for (int i = 0; i < 30; ++i) HavokWorld::runFrame(false, 1.0f, nullptr);
        EXPECT_GT(HavokWorld::getAllocator().getBytesInUse(), adaptor);
        ASSERT_TRUE(HavokWorld::stopScene());
        EXPECT_EQ(phys::bytesInUse(), kit) << cycle;
        EXPECT_EQ(HavokWorld::getAllocator().getBytesInUse(), adaptor) << cycle;
    }
}

TEST(HavokWorldBounds, PointsOnTheShrunkPlanesAreInside)
{
    struct Case {
        Hw::cVec3 point;
        float margin;
        bool inside;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f, true},
        {{1900.0f, 0.0f, 0.0f}, 0.0f, true},
        {{1900.1f, 0.0f, 0.0f}, 0.0f, false},
        {{1890.0f, 0.0f, 0.0f}, 10.0f, true},  // exactly on 1900 - margin
        {{1890.5f, 0.0f, 0.0f}, 10.0f, false},
        {{-1890.0f, 0.0f, 0.0f}, 10.0f, true},
        {{0.0f, -1900.0f, 0.0f}, 0.0f, true},  // the floor
        {{0.0f, -1890.0f, 0.0f}, 10.0f, true},
        {{0.0f, -1891.0f, 0.0f}, 10.0f, false},
        {{0.0f, 1890.0f, 0.0f}, 10.0f, true},
        {{0.0f, 0.0f, -1900.5f}, 0.0f, false},
        {{0.0f, 0.0f, 1899.0f}, -5.0f, true},  // a negative margin widens
    };
    for (const Case& c : cases)
        EXPECT_EQ(HavokWorld::isInsideBounds(c.point, c.margin), c.inside)
            << c.point.x << " " << c.point.y << " " << c.point.z << " margin " << c.margin;
    EXPECT_FLOAT_EQ(HavokWorld::getFloor(), -1900.0f);
}

TEST_F(HavokWorldTest, ARadialImpulsePushesBodiesInsideTheRadiusAwayFromTheCentre)
{
    ASSERT_TRUE(HavokWorld::startScene());
    HavokWorld::getWorld()->setGravity({0.0f, 0.0f, 0.0f});
    phys::RigidBody* atCentre = addBox({0.0f, 0.0f, 0.0f});
    phys::RigidBody* near = addBox({3.0f, 0.0f, 0.0f});
    phys::RigidBody* outside = addBox({0.0f, 0.0f, 6.0f});
    phys::RigidBody* fixed = addBox({0.0f, 3.0f, 0.0f}, 0.0f);
    HavokWorld::applyRadialImpulse(2.0f, {0.0f, 0.0f, 0.0f}, 5.0f);
    EXPECT_EQ(atCentre->getLinearVelocity().x, 0.0f);
    EXPECT_EQ(atCentre->getLinearVelocity().y, 0.0f);
    EXPECT_NEAR(near->getLinearVelocity().x, 2.0f, 1e-5f);  // mass 1
    EXPECT_EQ(outside->getLinearVelocity().z, 0.0f);
    EXPECT_EQ(fixed->getLinearVelocity().y, 0.0f);
    EXPECT_EQ(fixed->getMotionType(), phys::MotionType::kFixed);

    HavokWorld::applyImpulseInRadius({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 5.0f);
    EXPECT_NEAR(atCentre->getLinearVelocity().z, 1.0f, 1e-5f);
    EXPECT_EQ(outside->getLinearVelocity().z, 0.0f);
}

TEST_F(HavokWorldTest, WakeAllSleepingWakesSleepingBodies)
{
    ASSERT_TRUE(HavokWorld::startScene());
    phys::RigidBody* a = addBox({0.0f, 10.0f, 0.0f});
    phys::RigidBody* b = addBox({5.0f, 10.0f, 0.0f});
    a->requestDeactivation();
    b->requestDeactivation();
    ASSERT_FALSE(a->isActive());
    HavokWorld::wakeAllSleeping();
    EXPECT_TRUE(a->isActive());
    EXPECT_TRUE(b->isActive());
}

TEST_F(HavokWorldTest, SystemGroupsComeFromTheManager)
{
    uint32_t* shared = HavokWorld::allocateSystemGroup(0x90010);
    uint32_t* own = HavokWorld::allocateSystemGroup(0x20010);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(*shared, HkSystemGroupManager::kSharedGroup);
    EXPECT_NE(*own, HkSystemGroupManager::kSharedGroup);
    const uint32_t used = HkSystemGroupManager::getInstance()->getUsedCount();
    HavokWorld::releaseSystemGroup(own);
    HavokWorld::releaseSystemGroup(shared);
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(shared, nullptr);
    EXPECT_EQ(HkSystemGroupManager::getInstance()->getUsedCount(), used - 1);
}

TEST(HavokThreadWork, RegistersOnlyWhileTheKitMemoryIsUp)
{
    ensureHeaps();
    cHavokThreadWork work;
    EXPECT_FALSE(work.registerThread());
    ASSERT_TRUE(HavokWorld::initialize());
    const uint32_t registered = cHavokThreadWork::registeredCount();
    EXPECT_TRUE(work.registerThread());
    EXPECT_FALSE(work.registerThread());
    EXPECT_EQ(cHavokThreadWork::registeredCount(), registered + 1);
    work.attach();
    EXPECT_EQ(cHavokThreadWork::current(), &work);
    work.detach();
    EXPECT_EQ(cHavokThreadWork::current(), nullptr);
    work.attach();
    work.unregisterThread();
    EXPECT_EQ(cHavokThreadWork::current(), nullptr);
    EXPECT_EQ(cHavokThreadWork::registeredCount(), registered);
    HavokWorld::finalize();
}

}  // namespace

namespace {

TEST(HkClassRecords, EachRecordHoldsItsBase)
{
    static_assert(HkClass::RigidBodyCollection.base == nullptr);
    static_assert(HkClass::RigidBodyCollision.base == &HkClass::RigidBodyCollection);
    static_assert(HkClass::RayCastWork.base == nullptr);
    const HkClass::Record* casts[] = {&HkClass::RayCastSingleHitWork, &HkClass::RayCastMultiHitWork,
                                      &HkClass::RayCastClosestPointsWork, &HkClass::RayCastLinearWork,
                                      &HkClass::RayCastPenetrationWork};
    for (const HkClass::Record* r : casts) {
        EXPECT_EQ(r->base, &HkClass::RayCastWork);
        EXPECT_TRUE(HkClass::isKindOf(r, &HkClass::RayCastWork));
        EXPECT_FALSE(HkClass::isKindOf(r, &HkClass::RigidBodyCollection));
    }
}

// Contacts reach listeners after the native step, so a listener may take a
// body out of the world.
class Remover : public phys::ContactListener {
public:
    void contactPoint(const phys::ContactPoint& contact) override
    {
        ++contacts;
        stepping = stepping && HavokWorld::isStepping();
        if (contact.a->getWorld()) contact.a->getWorld()->removeEntity(contact.a->getMotionType() == phys::MotionType::kFixed ? contact.b : contact.a);
    }
    int contacts = 0;
    bool stepping = true;
};

TEST_F(HavokWorldTest, ContactsAreDispatchedAfterTheNativeStep)
{
    ASSERT_TRUE(HavokWorld::startScene());
    phys::World* world = HavokWorld::getWorld();
    addGround(world);
    addBox({0.0f, 0.56f, 0.0f});
    Remover remover;
    world->addContactListener(&remover);
    for (int i = 0; i < 30 && world->getEntityCount() > 1; ++i) {
        HavokWorld::step(1.0f);
        HavokWorld::finishStep();
    }
    EXPECT_GT(remover.contacts, 0);
    EXPECT_TRUE(remover.stepping);
    EXPECT_EQ(world->getEntityCount(), 1u);
    world->removeContactListener(&remover);
}

}  // namespace
