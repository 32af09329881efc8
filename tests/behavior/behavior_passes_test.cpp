// The actor base class and the update passes: class records, the bucket
// order of the passes and their workers, the gates and pause rules, queued
// priority changes, and the default bodies of the lifecycle operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorInline.h"
#include "behavior_test_support.h"
#include "hw/device/OtManager.h"
#include "system/flags/GameFlags.h"
#include "system/job/WorkerGroup.h"
#include "system/thread/Thread.h"

namespace {

using namespace behaviortest;
using Pass = BehaviorSystem::Pass;

struct Event {
    Behavior* actor;
    Pass pass;
    uint64_t begin, end;
    bool passFlag;
};

std::mutex gEventsLock;
std::vector<Event> gEvents;
std::atomic<uint64_t> gClock{0};

// An actor that records every lifecycle call with a start and an end tick.
class RecBehavior : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    static inline int32_t nextPriority = 0;
    static Behavior* make(Hw::cHeap*)
    {
        auto* b = new RecBehavior;
        b->updatePriority = b->previousPriority = nextPriority;
        return b;
    }
    bool setup() override { return Behavior::setup(); }
    void preUpdate() override { record(Pass::kPre); }
    void update() override { record(Pass::kUpdate); }
    void postUpdate() override { record(Pass::kPost); }
    void lateUpdate() override { record(Pass::kLate); }
    void lastUpdate() override { record(Pass::kLast); }
    uint32_t getTypeObjId() override { return typeOverride ? typeOverride : objectId; }
    uint32_t typeOverride = 0;

private:
    void record(Pass pass)
    {
        const uint64_t begin = gClock.fetch_add(1);
        const bool flag = testGameFlagA(BehaviorSystem::kFlagPassRunning);
        std::this_thread::yield();
        const uint64_t end = gClock.fetch_add(1);
        std::lock_guard<std::mutex> guard(gEventsLock);
        gEvents.push_back({this, pass, begin, end, flag});
    }
};
const ObjClassInfo RecBehavior::kClassInfo{&Behavior::kClassInfo};

constexpr uint32_t kRecId = 0x90040u;     // never paused (kind 0x90000)
constexpr uint32_t kOtherId = 0x90041u;   // no row: a plain Behavior

class BehaviorPassTest : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        BehaviorClassTable::installClass(kRecId, &RecBehavior::make);
        // Every chain of more than one batch wakes the workers.
        behaviors_.setSerialRuns(false);
        gEvents.clear();
        for (uint32_t n : {18u, 19u, 24u, 128u, 129u, 130u, 131u}) clearGameFlagA(n);
    }
    void TearDown() override
    {
        behaviors_.setSerialRuns(true);
        behaviors_.setWorkerGroup(nullptr);
        EntityScene::TearDown();
        BehaviorClassTable::removeClass(kRecId);
        for (uint32_t n : {18u, 19u, 24u, 128u, 129u, 130u, 131u}) clearGameFlagA(n);
    }
    RecBehavior* spawn(int32_t priority)
    {
        RecBehavior::nextPriority = priority;
        Entity* e = system_->createEntity(nullptr, kRecId, nullptr);
        return e ? static_cast<RecBehavior*>(e->getBehavior()) : nullptr;
    }
    void allPasses()
    {
        behaviors_.preUpdateAll();
        behaviors_.updateAll();
        behaviors_.postUpdateAll();
        behaviors_.lateUpdateAll();
        behaviors_.lastUpdateAll();
    }
    std::vector<Event> eventsOf(Pass pass)
    {
        std::vector<Event> out;
        for (const Event& e : gEvents)
            if (e.pass == pass) out.push_back(e);
        return out;
    }
    int countOf(Behavior* actor, Pass pass)
    {
        return int(std::count_if(gEvents.begin(), gEvents.end(),
                                 [&](const Event& e) { return e.actor == actor && e.pass == pass; }));
    }
};

TEST(BehaviorClassTest, ClassChainAndDowncasts)
{
    EXPECT_TRUE(ListContains(&RecBehavior::kClassInfo, &Behavior::kClassInfo));
    EXPECT_TRUE(ListContains(&RecBehavior::kClassInfo, &cObj::kClassInfo));
    EXPECT_FALSE(ListContains(&Behavior::kClassInfo, &RecBehavior::kClassInfo));
    EXPECT_FALSE(ListContains(nullptr, &Behavior::kClassInfo));
    RecBehavior rec;
    Behavior plain;
    cObj obj;
    EXPECT_EQ(behaviorCast<RecBehavior>(&rec), &rec);
    EXPECT_EQ(behaviorCast<Behavior>(&rec), &rec);
    EXPECT_EQ(behaviorCast<RecBehavior>(&plain), nullptr);
    EXPECT_EQ(behaviorCast<Behavior>(&obj), nullptr);
    EXPECT_EQ(behaviorCast<Behavior>(nullptr), nullptr);
}

TEST(BehaviorClassTest, ConstructionDefaultsAndSmallOperations)
{
    ensureHeaps();
    Behavior* b = Behavior::create(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->targetPartIndex, -1);
    EXPECT_EQ(b->updatePriority, Behavior::kPriorityNone);
    EXPECT_TRUE(b->parentHandle.isNull());
    EXPECT_TRUE(b->setup());
    EXPECT_EQ(b->getUserWordB(), 1u);
    EXPECT_EQ(b->inheritWordA, 1u);
    EXPECT_FLOAT_EQ(b->groundSupportDistance, 0.1f);

    b->position = Hw::cVec4{{1, 2, 3}, 1};
    Hw::cVec4 eye{};
    b->getEyePosition(&eye);
    EXPECT_FLOAT_EQ(eye.y, 3.4f);
    EXPECT_FLOAT_EQ(eye.x, 1.0f);
    EXPECT_FLOAT_EQ(eye.z, 3.0f);

    uint32_t ids[6] = {7, 7, 7, 7, 7, 7};
    b->fillDefaultIds(ids, 0, 0);
    b->fillDefaultIds(ids, 0, -1);
    EXPECT_EQ(ids[0], 7u) << "count 0 or less writes nothing";
    b->fillDefaultIds(ids, 0, 2);
    EXPECT_EQ(ids[0], 0x42000u);
    EXPECT_EQ(ids[3], 0x42000u);
    EXPECT_EQ(ids[1], 7u);

    b->attachPending = 1;
    EXPECT_TRUE(b->isAttachPending());
    b->attached = 1;
    EXPECT_FALSE(b->isAttachPending());

    EXPECT_FLOAT_EQ(b->getRangeB(), 4.1f);
    EXPECT_EQ(b->tryHookL(), 1u);
    b->notifyHitRegistered(0, 0);
    EXPECT_EQ(b->hitRegisteredFlag, 1u);

    b->partsPairs = static_cast<uint32_t*>(Hw::systemAllocate(16, 32));
    b->partsPairCount = 4;
    b->cleanup();
    EXPECT_EQ(b->partsPairs, nullptr);
    b->cleanup();  // a second call does nothing
    delete b;
}

TEST(BehaviorClassTest, BlinkShowsTwoHidesTwoShowsTwoThenClears)
{
    Behavior b;
    b.lastUpdate();
    EXPECT_EQ(b.objectFlags & Behavior::kObjBlinkShow, 0u) << "bit 17 clear: nothing";
    b.objectFlags |= Behavior::kObjBlinkOn;
    b.lastUpdate();
    EXPECT_NE(b.objectFlags & Behavior::kObjBlinkShow, 0u) << "17 without 18 shows";
    b.objectFlags |= Behavior::kObjBlinkRun;
    const bool expected[6] = {true, true, false, false, true, true};
    for (int i = 0; i < 6; ++i) {
        b.lastUpdate();
        EXPECT_EQ((b.objectFlags & Behavior::kObjBlinkShow) != 0, expected[i]) << "count " << i + 1;
    }
    b.lastUpdate();
    EXPECT_EQ(b.objectFlags & (Behavior::kObjBlinkShow | Behavior::kObjBlinkOn | Behavior::kObjBlinkRun), 0u);
}

TEST(BehaviorClassTest, PauseRules)
{
    struct Case {
        uint32_t flag;  // 0: none
        uint32_t id;
        uint32_t paused;
    } cases[] = {
        {19, 0xA0205, 0}, {19, 0x10010, 1}, {24, 0xAF000, 0},  {24, 0x20001, 1},   {19, 0xA0200, 1},
        {131, 0x800002, 0}, {131, 0x30001, 1}, {131, 0x10010, 0}, {129, 0x10010, 1}, {129, 0x20010, 0},
        {130, 0x20010, 1}, {130, 0x10010, 0}, {131, 0x90000, 0}, {131, 0xD0001, 0}, {131, 0xF0002, 0},
        {0, 0x30001, 0},
    };
    for (const Case& c : cases) {
        Behavior b;
        b.objectId = c.id;
        if (c.flag) setGameFlagA(c.flag);
        EXPECT_EQ(b.computeUpdatePaused(), c.paused) << "flag " << c.flag << " id " << std::hex << c.id;
        if (c.flag) clearGameFlagA(c.flag);
    }
    RecBehavior r;
    r.objectId = 0x30001;
    r.typeOverride = 0x90001;
    setGameFlagA(131);
    EXPECT_EQ(r.computeUpdatePaused(), 1u) << "an override of getTypeObjId changes nothing";
    clearGameFlagA(131);
}

TEST_F(BehaviorPassTest, DefaultRowActorSitsInBucket17AndIsNeverVisited)
{
    Entity* e = system_->createEntity(nullptr, kOtherId, nullptr);
    ASSERT_NE(e, nullptr);
    Behavior* b = e->getBehavior();
    EXPECT_EQ(b->getClassInfo(), &Behavior::kClassInfo);
    Behavior* out[4] = {};
    ASSERT_EQ(behaviors_.getList().bucketActors(17, out, 4), 1u);
    EXPECT_EQ(out[0], b);
    const uint32_t runs = behaviors_.runsStarted();
    allPasses();
    EXPECT_EQ(behaviors_.runsStarted(), runs) << "nothing to run";
}

TEST_F(BehaviorPassTest, BucketsAreBarriersAndBucket16GetsOnlyLastUpdate)
{
    if (!Hw::ThreadEnvironment::isInitialized()) ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
    Hw::WorkerGroup group;
    ASSERT_TRUE(Hw::JobManager::initialize(&group, 5, nullptr, &g_SceneWorkHeap, nullptr, nullptr, nullptr, nullptr));
    behaviors_.setWorkerGroup(&group);
    std::vector<RecBehavior*> actors;
    for (int32_t bucket : {0, 2, 2, 5, 16})
        for (int i = 0; i < 40; ++i) actors.push_back(spawn(bucket));
    for (RecBehavior* a : actors) ASSERT_NE(a, nullptr);

    const uint32_t runsBefore = behaviors_.runsStarted();
    behaviors_.updateAll();
    EXPECT_EQ(behaviors_.runsStarted() - runsBefore, 3u) << "an empty bucket starts no run";
    EXPECT_EQ(behaviors_.lastRunWorkers(), 5);
    Hw::beginDrawPhase();
    behaviors_.updateAll();
    EXPECT_EQ(behaviors_.lastRunWorkers(), 4) << "the draw phase holds a thread";
    Hw::endDrawPhase();
    gEvents.clear();

    allPasses();
    EXPECT_FALSE(testGameFlagA(BehaviorSystem::kFlagPassRunning));
    for (const Event& e : gEvents) EXPECT_TRUE(e.passFlag) << "A18 set inside every pass";
    for (Pass pass : {Pass::kPre, Pass::kUpdate, Pass::kPost, Pass::kLate}) {
        const std::vector<Event> events = eventsOf(pass);
        EXPECT_EQ(events.size(), 160u);
        for (const Event& a : events)
            for (const Event& b : events)
                if (a.actor->updatePriority < b.actor->updatePriority) ASSERT_LT(a.end, b.begin);
    }
    EXPECT_EQ(eventsOf(Pass::kLast).size(), 200u);
    RecBehavior* last = actors.back();
    EXPECT_EQ(countOf(last, Pass::kLast), 1);
    EXPECT_EQ(countOf(last, Pass::kPre) + countOf(last, Pass::kUpdate) + countOf(last, Pass::kLate), 0);
    behaviors_.setWorkerGroup(nullptr);
}

TEST_F(BehaviorPassTest, SmallChainsRunOnTheCallingThread)
{
    if (!Hw::ThreadEnvironment::isInitialized()) ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
    Hw::WorkerGroup group;
    ASSERT_TRUE(Hw::JobManager::initialize(&group, 5, nullptr, &g_SceneWorkHeap, nullptr, nullptr, nullptr, nullptr));
    behaviors_.setWorkerGroup(&group);
    for (int i = 0; i < int(BehaviorSystem::kJobBatch); ++i) ASSERT_NE(spawn(3), nullptr);
    behaviors_.updateAll();
    EXPECT_EQ(behaviors_.lastRunWorkers(), 1) << "one batch: the workers would find nothing";
    for (int i = 0; i < 40; ++i) ASSERT_NE(spawn(3), nullptr);
    // Without serial runs the workers are woken every time.
    for (int frame = 0; frame < 3; ++frame) {
        behaviors_.updateAll();
        EXPECT_EQ(behaviors_.lastRunWorkers(), 5) << frame;
    }
    // Work measured as saving less than the wake-up costs runs on the
    // caller; an unmeasured pass still wakes them.
    behaviors_.setWakeCostForTest(1e12f);
    behaviors_.setSerialRuns(true);
    behaviors_.updateAll();
    EXPECT_EQ(behaviors_.lastRunWorkers(), 1);
    behaviors_.postUpdateAll();
    EXPECT_EQ(behaviors_.lastRunWorkers(), 5) << "not measured yet";
    behaviors_.setWakeCostForTest(1e12f);
    behaviors_.postUpdateAll();
    EXPECT_EQ(behaviors_.lastRunWorkers(), 1);
    int woken = 0;
    for (uint32_t i = 0; i < BehaviorSystem::kProbeRuns; ++i) {
        behaviors_.setWakeCostForTest(1e12f);
        behaviors_.postUpdateAll();
        woken += behaviors_.lastRunWorkers() == 5 ? 1 : 0;
    }
    EXPECT_EQ(woken, 1) << "one probe to measure again";
    behaviors_.setWakeCostForTest(0.0f);
    behaviors_.updateAll();
    EXPECT_EQ(behaviors_.lastRunWorkers(), 5) << "a free wake-up always pays";
    gEvents.clear();
    behaviors_.lateUpdateAll();
    EXPECT_EQ(eventsOf(Pass::kLate).size(), 48u) << "every actor still runs";
    behaviors_.setWorkerGroup(nullptr);
}

TEST_F(BehaviorPassTest, GatesSkipPausedSuspendedDeadAndDisabledFlagFrames)
{
    RecBehavior* a = spawn(1);
    RecBehavior* suspended = spawn(1);
    RecBehavior* dead = spawn(1);
    suspended->objectFlags |= Behavior::kObjSuspended;
    dead->entity->requestRelease();

    setGameFlagA(BehaviorSystem::kFlagNoBehaviour);
    allPasses();
    EXPECT_TRUE(gEvents.empty()) << "A128 skips every pass";
    clearGameFlagA(BehaviorSystem::kFlagNoBehaviour);

    setGameFlagA(19);
    allPasses();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(a->updatePaused, 1u) << "recomputed for a paused actor";
    clearGameFlagA(19);
    allPasses();
    EXPECT_EQ(a->updatePaused, 0u);
    for (Pass p : {Pass::kPre, Pass::kUpdate, Pass::kPost, Pass::kLate, Pass::kLast}) EXPECT_EQ(countOf(a, p), 1);
    EXPECT_EQ(countOf(suspended, Pass::kPre) + countOf(suspended, Pass::kLast), 0);
    EXPECT_EQ(countOf(dead, Pass::kPre) + countOf(dead, Pass::kLast), 0);
}

TEST_F(BehaviorPassTest, PriorityRequestsApplyInOrderAndOverflowIsRefused)
{
    RecBehavior* a = spawn(3);
    EXPECT_TRUE(a->requestPriorityChange(5));
    EXPECT_EQ(a->previousPriority, 3);
    EXPECT_EQ(a->updatePriority, 3) << "applied at the next pre-update pass";
    EXPECT_TRUE(a->requestPriorityChange(7));
    behaviors_.preUpdateAll();
    EXPECT_EQ(a->updatePriority, 7);
    Behavior* out[2] = {};
    EXPECT_EQ(behaviors_.getList().bucketActors(7, out, 2), 1u);
    EXPECT_EQ(behaviors_.getList().bucketActors(5, out, 2), 0u);
    EXPECT_EQ(behaviors_.getList().bucketActors(3, out, 2), 0u);
    EXPECT_TRUE(a->restorePriority());
    behaviors_.preUpdateAll();
    EXPECT_EQ(a->updatePriority, 3) << "back to the priority before the last request";

    std::vector<RecBehavior*> many;
    for (int i = 0; i < 129; ++i) many.push_back(spawn(1));
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(many[i]->requestPriorityChange(2));
    EXPECT_FALSE(many[128]->requestPriorityChange(2)) << "the 129th is refused";
    EXPECT_EQ(many[128]->previousPriority, 1) << "and leaves previousPriority alone";
    behaviors_.preUpdateAll();
    EXPECT_EQ(many[127]->updatePriority, 2);
    EXPECT_EQ(many[128]->updatePriority, 1);
    EXPECT_EQ(behaviors_.getList().pendingRequestCount(), 0);
}

TEST_F(BehaviorPassTest, DestroyingAnActorWithAQueuedRequestIsSafe)
{
    RecBehavior* a = spawn(3);
    RecBehavior* b = spawn(3);
    ASSERT_TRUE(a->requestPriorityChange(4));
    ASSERT_TRUE(b->requestPriorityChange(4));
    a->entity->requestRelease();
    passes(3);
    ASSERT_EQ(behaviors_.behaviorCount(), 1u) << "the released actor is gone";
    behaviors_.preUpdateAll();  // the request naming the released actor was dropped
    EXPECT_EQ(b->updatePriority, 4);
    EXPECT_EQ(behaviors_.behaviorCount(), 1u);
}

TEST_F(BehaviorPassTest, AFullListFailsTheCreation)
{
    ASSERT_NE(spawn(0), nullptr);
    // Take the rest of the nodes with actors outside any entity.
    std::vector<Behavior*> loose;
    while (behaviors_.behaviorCount() < BehaviorSystem::kCapacity) {
        auto* b = new Behavior;
        ASSERT_TRUE(behaviors_.addBehavior(b));
        loose.push_back(b);
    }
    const uint32_t cleanups = uint32_t(TestBehavior::cleanups.load());
    Entity* e = system_->createEntity(nullptr, kPlainId, nullptr);
    EXPECT_EQ(e, nullptr) << "an actor the list cannot place is not created";
    // Refused before the actor is made: nothing to clean up.
    EXPECT_EQ(uint32_t(TestBehavior::cleanups.load()), cleanups);
    for (Behavior* b : loose) behaviors_.destroyBehavior(b);
}

}  // namespace

namespace {

TEST(BehaviorInlineTest, PauseFlagsPartsFlagsAndFloats)
{
    clearGameFlagA(129);
    EXPECT_FALSE(testPauseFlag(1));
    setGameFlagA(129);
    EXPECT_TRUE(testPauseFlag(1)) << "pause flag 1 is A129";
    clearGameFlagA(129);

    PartsFlags f;
    f.enabled[1] = 0x80000000u;  // flag 32
    EXPECT_TRUE(f.testEnabledAndClear(32));
    EXPECT_FALSE(f.testEnabledAndSet(32));
    f.first[1] = 0x80000000u;
    f.second[1] = 0x80000000u;
    EXPECT_FALSE(f.testEnabledAndClear(32));
    EXPECT_TRUE(f.testEnabledAndSet(32));
    f.second[0] = 1;  // flag 31, not enabled
    EXPECT_FALSE(f.testEnabledAndSet(31));

    struct Case {
        float x, low, high, want;
    } cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 10, 0, 0}, {NAN, 0, 10, 10}};
    for (const Case& c : cases) EXPECT_EQ(clampFloat(c.x, c.low, c.high), c.want) << c.x;
    EXPECT_EQ(maxFloat(1, 2), 2.0f);
    EXPECT_EQ(minFloat(1, 2), 1.0f);
    EXPECT_TRUE(std::isnan(maxFloat(NAN, 1.0f)));
}

}  // namespace

namespace {

// Actors that reach each other during the update pass: a direct, locked
// call when the other cannot be running, a posted call otherwise.
class PeerBehavior : public Behavior {
public:
    static inline std::vector<EntityHandle>* peers = nullptr;
    static inline int32_t nextPriority = 0;
    static Behavior* make(Hw::cHeap*)
    {
        auto* b = new PeerBehavior;
        b->updatePriority = b->previousPriority = nextPriority;
        return b;
    }
    static void bump(Behavior* target, uintptr_t amount, uintptr_t, uintptr_t)
    {
        static_cast<PeerBehavior*>(target)->received += int(amount);
    }
    void update() override
    {
        const std::vector<EntityHandle>& all = *peers;
        for (int k = 1; k <= 3; ++k) {
            const EntityHandle h = all[(index + size_t(k) * 7) % all.size()];
            Entity* e = h.getEntity();
            auto* other = e != nullptr ? static_cast<PeerBehavior*>(e->getBehavior()) : nullptr;
            if (other == nullptr) continue;
            if (canCallDirect(other)) {
                other->actorLock.lock();
                ++other->received;
                other->actorLock.unlock();
                ++direct;
            } else {
                ASSERT_TRUE(postCall(h, &bump, 1, 0, 0));
                ++postedCalls;
            }
        }
        ++own;
        if (index % 97 == 5 && own == 1) all[(index + 1) % all.size()].getEntity()->requestRelease();
    }
    size_t index = 0;
    int received = 0;
    int own = 0;
    int direct = 0, postedCalls = 0;
};

constexpr uint32_t kPeerId = 0x90050u;

TEST_F(BehaviorPassTest, ActorsCallPostAndReleaseEachOtherOnFiveWorkers)
{
    if (!Hw::ThreadEnvironment::isInitialized()) ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
    Hw::WorkerGroup group;
    ASSERT_TRUE(Hw::JobManager::initialize(&group, 5, nullptr, &g_SceneWorkHeap, nullptr, nullptr, nullptr, nullptr));
    behaviors_.setWorkerGroup(&group);
    BehaviorClassTable::installClass(kPeerId, &PeerBehavior::make);
    std::vector<EntityHandle> handles;
    std::vector<PeerBehavior*> actors;
    for (int i = 0; i < 2000; ++i) {
        PeerBehavior::nextPriority = i % 4;
        Entity* e = system_->createEntity(nullptr, kPeerId, nullptr);
        ASSERT_NE(e, nullptr) << i;
        auto* p = static_cast<PeerBehavior*>(e->getBehavior());
        p->index = size_t(i);
        actors.push_back(p);
        handles.push_back(e->getHandle());
    }
    PeerBehavior::peers = &handles;
    behaviors_.updateAll();
    long sent = 0, got = 0;
    for (PeerBehavior* p : actors) {
        sent += p->direct + p->postedCalls;
        got += p->received;
        if (p->entity->isAlive()) EXPECT_EQ(p->own, 1);
        EXPECT_LE(p->own, 1) << "one worker per actor per pass";
    }
    // Calls to actors released in this pass are dropped when posted.
    EXPECT_GT(got, 0);
    EXPECT_LE(got, sent);
    passes(3);
    behaviors_.updateAll();  // released actors are gone and not reached
    behaviors_.setWorkerGroup(nullptr);
    BehaviorClassTable::removeClass(kPeerId);
    PeerBehavior::peers = nullptr;
}

std::vector<int>* gOrder = nullptr;
void note(Behavior*, uintptr_t value, uintptr_t, uintptr_t) { gOrder->push_back(int(value)); }

TEST_F(BehaviorPassTest, PostsRunInOrderAfterTheirBucketAndSkipReleasedTargets)
{
    RecBehavior* a = spawn(0);
    RecBehavior* target = spawn(0);
    RecBehavior* gone = spawn(0);
    std::vector<int> order;
    gOrder = &order;
    setGameFlagA(BehaviorSystem::kFlagPassRunning);
    behaviors_.getList().setRunningBucket(0);
    EXPECT_FALSE(Behavior::canCallDirect(target)) << "same bucket while it runs";
    behaviors_.getList().setRunningBucket(1);
    EXPECT_TRUE(Behavior::canCallDirect(target)) << "another bucket";
    behaviors_.getList().setRunningBucket(BehaviorList::kRunningChain);
    EXPECT_FALSE(Behavior::canCallDirect(target)) << "the last pass is one chain";
    behaviors_.getList().setRunningBucket(0);
    ASSERT_TRUE(a->postCall(target->entity->getHandle(), &note, 1, 0, 0));
    ASSERT_TRUE(a->postCall(gone->entity->getHandle(), &note, 2, 0, 0));
    ASSERT_TRUE(a->postCall(target->entity->getHandle(), &note, 3, 0, 0));
    EXPECT_TRUE(order.empty()) << "nothing runs before the drain";
    gone->entity->requestRelease();
    behaviors_.getList().setRunningBucket(-1);
    behaviors_.getList().drainPostedCalls();
    clearGameFlagA(BehaviorSystem::kFlagPassRunning);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_TRUE(Behavior::canCallDirect(target)) << "outside the passes";
    order.clear();
    EXPECT_TRUE(a->postCall(target->entity->getHandle(), &note, 4, 0, 0));
    EXPECT_EQ(order, (std::vector<int>{4})) << "outside the passes a post runs at once";
    gOrder = nullptr;
}

}  // namespace
