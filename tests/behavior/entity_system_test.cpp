// The entity system: creation and its failures, the lock list, debris
// eviction and the release pass.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "behavior_test_support.h"
#include "cut/CutServices.h"
#include "effect/ObjectEffects.h"
#include "managers/GameWork.h"
#include "managers/TargetManager.h"
#include "model/ModelData.h"

namespace {

using namespace behaviortest;

class EntitySystemTest : public EntityScene {};

TEST_F(EntitySystemTest, CreationBindsActorObjectHandleAndName)
{
    SetInfo set;
    set.variation = 7;
    Entity* e = system_->createEntity("a-rather-long-name-of-more-than-31-chars", kPlainId, &set);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isAlive());
    EXPECT_EQ(e->getHandle().getEntity(), e);
    EXPECT_EQ(TestBehavior::lastHandle, e->getHandle()) << "setup ran with the handle issued";
    ASSERT_NE(e->getBehavior(), nullptr);
    EXPECT_EQ(e->getObj(), e->getBehavior());
    EXPECT_EQ(e->getBehavior()->entity, e);
    EXPECT_EQ(e->variation, 7u);
    EXPECT_EQ(std::string(e->getName()), std::string("a-rather-long-name-of-more-than-31-chars").substr(0, 31));
    EXPECT_TRUE(behaviors_.contains(e->getBehavior()));
    EXPECT_EQ(objectEffectsReferences(kPlainId), 1u);
    Entity* second = system_->createEntity(nullptr, kCandidateId, nullptr);
    Entity* active[4] = {};
    EXPECT_EQ(system_->getActiveList(active, 4), 2u);
    EXPECT_EQ(active[0], e) << "creation order";
    EXPECT_EQ(active[1], second);
    EXPECT_EQ(system_->getLockList(active, 4), 1u);
    EXPECT_EQ(active[0], second);
}

TEST_F(EntitySystemTest, EntityWithoutObjectReadsZeros)
{
    Entity bare;
    const Hw::cVec4* p = bare.getPosition();
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->w, 0.0f);
    EXPECT_EQ(bare.getScale()->y, 0.0f);
    bare.setPosition(Hw::cVec4{{1, 2, 3}, 1});
    EXPECT_EQ(bare.getPosition()->x, 0.0f) << "nothing to write without an object";
}

TEST_F(EntitySystemTest, ThePoolIsTheLimit)
{
    for (uint32_t i = 0; i < 2048; ++i) ASSERT_NE(system_->createEntity(nullptr, kPlainId, nullptr), nullptr) << i;
    EXPECT_EQ(system_->createEntity(nullptr, kPlainId, nullptr), nullptr) << "the 2049th";
    EXPECT_EQ(system_->freeRecords(), 0u);
    EXPECT_LT(EntityHandleTable::instance().usedCount(), EntityHandleTable::kCapacity) << "handles were left";
}

TEST_F(EntitySystemTest, FailedCreationLeavesNothing)
{
    FnSlot destroyed;
    ASSERT_TRUE(connectSlot(EntitySystem::kSignalEntityDestroyed, &destroyed));
    const uint32_t usedBefore = EntityHandleTable::instance().usedCount();

    TestBehavior::setupResult = false;
    EXPECT_EQ(system_->createEntity(nullptr, kPlainId, nullptr), nullptr);
    EXPECT_FALSE(TestBehavior::lastHandle.isNull()) << "setup saw its handle";
    EXPECT_EQ(TestBehavior::lastHandle.getEntity(), nullptr) << "stale at once";
    EXPECT_EQ(TestBehavior::cleanups.load(), 1);
    TestBehavior::setupResult = true;

    EXPECT_EQ(system_->createEntity(nullptr, kMissingData, nullptr), nullptr) << "no object data";
    EXPECT_EQ(system_->activeCount(), 0u);
    EXPECT_EQ(system_->freeRecords(), 2048u);
    EXPECT_EQ(EntityHandleTable::instance().usedCount(), usedBefore);
    EXPECT_EQ(behaviors_.behaviorCount(), 0u);
    EXPECT_EQ(objectEffectsReferences(kPlainId), 0u);
    passes(3);
    EXPECT_EQ(destroyed.receives, 0) << "no signal 58 for a failed creation";
    disconnectSlot(EntitySystem::kSignalEntityDestroyed, &destroyed);
}

TEST_F(EntitySystemTest, LockCandidates)
{
    struct Case {
        uint32_t id;
        bool candidate;
    } cases[] = {
        {0x20010u, true},   // em: every enemy
        {0x2ABCDu, true},   //
        {0xD0026u, false},  // bm 0026
        {0xD0020u, true},   // bm 0020
        {0xF0041u, true},   // ba 0041
        {0xF0042u, false},  // ba 0042
        {0xE0029u, true},   // bh 0029
        {0x30202u, false},  // wp 0202
        {0x3B002u, true},   // wp b002
        {0x10010u, false},  // pl
        {0x80020u, false},  // a kind without a prefix
    };
    for (const Case& c : cases) EXPECT_EQ(EntitySystem::isLockCandidate(c.id), c.candidate) << std::hex << c.id;
}

TEST_F(EntitySystemTest, LockListEntryAndRemovalSendSignal13)
{
    FnSlot lockChanged;
    ASSERT_TRUE(connectSlot(EntitySystem::kSignalLockList, &lockChanged));
    Entity* listed = system_->createEntity(nullptr, kCandidateId, nullptr);
    Entity* unlisted = system_->createEntity(nullptr, kNonCandidateId, nullptr);
    ASSERT_TRUE(listed && unlisted);
    EXPECT_EQ(lockChanged.receives, 1) << "one entity entered";
    EXPECT_TRUE(system_->isInLockList(listed));
    EXPECT_FALSE(system_->isInLockList(unlisted));
    system_->addLockCandidate(listed);
    EXPECT_EQ(system_->lockListCount(), 1u) << "not added twice";
    EXPECT_EQ(lockChanged.receives, 1);

    system_->removeFromLockList(unlisted);
    EXPECT_EQ(lockChanged.receives, 2) << "sent although nothing was removed";

    // A target that names the leaving entity or its actor is dropped.
    ASSERT_TRUE(TargetManager::create());
    TargetManager* targets = TargetManager::getInstance();
    targets->setTargetEntity(listed);
    targets->setTargetBehavior(listed->getBehavior());
    EXPECT_EQ(targets->getTargetEntity(), listed);
    system_->removeFromLockList(listed);
    EXPECT_EQ(lockChanged.receives, 3);
    EXPECT_EQ(system_->lockListCount(), 0u);
    EXPECT_EQ(targets->getTargetEntity(), nullptr);
    EXPECT_EQ(targets->getTargetBehavior(), nullptr);
    TargetManager::destroy();
    disconnectSlot(EntitySystem::kSignalLockList, &lockChanged);
}

TEST_F(EntitySystemTest, NinetyOneQueuedDebrisEvictTheOldestBeforeAnyCreation)
{
    DebrisManager* debris = DebrisManager::getInstance();
    ASSERT_NE(debris, nullptr) << "the system made its debris manager";
    std::vector<Entity*> queued;
    for (int i = 0; i < 91; ++i) {
        queued.push_back(system_->createEntity(nullptr, kPlainId, nullptr));
        ASSERT_TRUE(debris->addDebris(queued.back()));
    }
    EXPECT_EQ(debris->getQueuedCount(), 91u);
    ASSERT_NE(system_->createEntity(nullptr, kCandidateId, nullptr), nullptr);
    EXPECT_EQ(debris->getQueuedCount(), 90u);
    EXPECT_FALSE(queued[0]->isAlive()) << "the oldest goes first";
    EXPECT_TRUE(queued[1]->isAlive());
    ASSERT_NE(system_->createEntity(nullptr, kPlainId, nullptr), nullptr);
    EXPECT_EQ(debris->getQueuedCount(), 90u) << "90 is not above the limit";

    // A debris object (class ids 0x42000-0x42FFF) queues itself, and leaves
    // the queue when it is destroyed.
    Entity* piece = system_->createEntity(nullptr, 0x42010u, nullptr);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(debris->getQueuedCount(), 91u);
    piece->requestRelease();
    passes(3);
    EXPECT_EQ(debris->getQueuedCount(), 90u);
}

TEST_F(EntitySystemTest, ReleaseTakesThreePassesAndSignal58SeesTheWholeEntity)
{
    Entity* e = system_->createEntity(nullptr, kCandidateId, nullptr);
    ASSERT_NE(e, nullptr);
    const EntityHandle h = e->getHandle();
    int heard = 0;
    FnSlot destroyed;
    destroyed.onReceiveFn = [&](uint32_t, SignalContext* context) {
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(context->isKindOf(&HoldEntitySignalContext::kTypeInfo));
        Entity* dying = static_cast<HoldEntitySignalContext*>(context)->entity;
        EXPECT_EQ(dying, e);
        EXPECT_EQ(h.getEntity(), e) << "still resolves";
        EXPECT_NE(dying->getBehavior(), nullptr);
        EXPECT_FALSE(system_->isInLockList(dying));
        EXPECT_EQ(system_->activeCount(), 0u) << "already off the active list";
        ++heard;
    };
    ASSERT_TRUE(connectSlot(EntitySystem::kSignalEntityDestroyed, &destroyed));

    e->requestRelease();
    EXPECT_FALSE(e->isAlive());
    EXPECT_EQ(e->getFlags(), Entity::kFlagReleaseRequested);
    passes(1);
    EXPECT_TRUE(e->getObj()->releaseFlags & cObj::kReleaseDone) << "first pass finishes the object";
    EXPECT_EQ(e->getFlags() & Entity::kFlagReleased, 0u);
    passes(1);
    EXPECT_NE(e->getFlags() & Entity::kFlagReleased, 0u) << "second pass marks it released";
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(h.getEntity(), e);
    passes(1);
    EXPECT_EQ(heard, 1) << "destroyed on the third pass";
    EXPECT_EQ(h.getEntity(), nullptr);
    EXPECT_EQ(TestBehavior::cleanups.load(), 1);
    EXPECT_EQ(system_->activeCount(), 0u);
    disconnectSlot(EntitySystem::kSignalEntityDestroyed, &destroyed);
}

TEST_F(EntitySystemTest, DeferredReleaseOrder)
{
    Entity* e = system_->createEntity(nullptr, kCandidateId, nullptr);
    ASSERT_TRUE(system_->addTracked(e));
    e->releaseDeferred = 1;
    passes(1);
    EXPECT_EQ(e->releaseNextPass, 1u);
    EXPECT_FALSE(system_->isInLockList(e));
    EXPECT_EQ(system_->trackedCount(), 0u);
    EXPECT_TRUE(e->isAlive()) << "only marked for the next pass";
    passes(1);
    EXPECT_FALSE(e->isAlive()) << "second pass requests the release";
    EXPECT_EQ(e->getFlags(), Entity::kFlagReleaseRequested);
    passes(2);
    EXPECT_EQ(system_->activeCount(), 1u);
    passes(1);
    EXPECT_EQ(system_->activeCount(), 0u);
}

TEST_F(EntitySystemTest, ARunningCutJobHoldsTheRelease)
{
    Entity* e = system_->createEntity(nullptr, kPlainId, nullptr);
    cCutWork cut;  // as the model hook makes it: no job running
    ASSERT_EQ(cut.runningJob, -1);
    cut.runningJob = 3;
    e->getObj()->cutWork = &cut;
    e->requestRelease();
    passes(4);
    EXPECT_EQ(system_->activeCount(), 1u);
    EXPECT_FALSE(e->getObj()->releaseFlags & cObj::kReleaseDone);
    cut.runningJob = -1;
    passes(2);
    EXPECT_EQ(system_->activeCount(), 1u);
    e->getObj()->cutWork = nullptr;
    passes(1);
    EXPECT_EQ(system_->activeCount(), 0u);
}

TEST_F(EntitySystemTest, CutPiecesAreReleasedOnTheNextPass)
{
    Entity* whole = system_->createEntity(nullptr, kPlainId, nullptr);
    Entity* piece = system_->createEntity(nullptr, kPlainId, nullptr);
    cModelData wholeData, pieceData;
    pieceData.slicing.pieceWord = 1;
    whole->getObj()->modelData = &wholeData;
    piece->getObj()->modelData = &pieceData;
    system_->releaseCutObjects();
    EXPECT_EQ(piece->releaseNextPass, 1u);
    EXPECT_EQ(whole->releaseNextPass, 0u);
    passes(1);
    EXPECT_FALSE(piece->isAlive());
    EXPECT_TRUE(whole->isAlive());
    whole->getObj()->modelData = nullptr;
    piece->getObj()->modelData = nullptr;
}

TEST_F(EntitySystemTest, ReleaseRequestedFromEightThreadsRunsOnce)
{
    Entity* e = system_->createEntity(nullptr, kPlainId, nullptr);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            e->requestRelease();
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(TestBehavior::releases.load(), 2) << "the actor's release and its object's release";
    EXPECT_EQ(TestBehavior::disables.load(), 1);
}

TEST_F(EntitySystemTest, FinalizeReleasesEverythingWithoutSignals)
{
    FnSlot destroyed;
    ASSERT_TRUE(connectSlot(EntitySystem::kSignalEntityDestroyed, &destroyed));
    std::vector<EntityHandle> handles;
    for (int i = 0; i < 5; ++i) handles.push_back(system_->createEntity(nullptr, kPlainId, nullptr)->getHandle());
    system_->finalize();
    EXPECT_EQ(destroyed.receives, 0);
    EXPECT_EQ(TestBehavior::cleanups.load(), 5);
    for (const EntityHandle& h : handles) EXPECT_EQ(h.getEntity(), nullptr);
    EXPECT_EQ(behaviors_.behaviorCount(), 0u);
    disconnectSlot(EntitySystem::kSignalEntityDestroyed, &destroyed);
}

TEST_F(EntitySystemTest, TrackedListHoldsTwenty)
{
    std::vector<Entity*> es;
    for (int i = 0; i < 21; ++i) es.push_back(system_->createEntity(nullptr, kPlainId, nullptr));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(system_->addTracked(es[i]));
    EXPECT_FALSE(system_->addTracked(es[20]));
    EXPECT_TRUE(system_->removeTracked(es[3]));
    EXPECT_FALSE(system_->removeTracked(es[3]));
    EXPECT_TRUE(system_->addTracked(es[20]));
}

}  // namespace

namespace {
using namespace behaviortest;
TEST_F(EntitySystemTest, AnimatedKindsGetAUnit)
{
    BehaviorClassTable::installClass(0x20010u, &TestBehavior::make);
    Entity* e = system_->createEntity(nullptr, 0x20010u, nullptr);
    BehaviorClassTable::removeClass(0x20010u);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->getAnimation(), nullptr);
    EXPECT_TRUE(system_->isInLockList(e));
}
}  // namespace
