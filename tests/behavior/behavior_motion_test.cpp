// The actor's motion services: starts with their sequence attachment and
// bookkeeping, the three addressing forms of the queries, the frame and
// event-frame tests, lengths and controls.
#include <gtest/gtest.h>

#include "behavior_actor_support.h"
#include "stage/AnimationMap.h"

namespace {

using namespace actortest;

class BehaviorMotionTest : public ActorScene {
protected:
    void SetUp() override
    {
        ActorScene::SetUp();
        addPackage(kActorId, {{"em0010_a100.mot", motionOf(61)},
                              {"em0010_a100_0_seq.bxm", sequenceOf({window(10, 20, {{"No", "4"}})})},
                              {"em0010_a200.mot", motionOf(31)},
                              {"em0010_a200_0_seq.bxm", sequenceOf({window(0, 5, {{"No", "4"}})})},
                              {"em0010_a300.mot", motionOf(31)},
                              {"walk.mot", motionOf(31)},
                              {"walk_0_seq.bxm", sequenceOf({window(0, 5, {{"No", "4"}})})}});
        ASSERT_NE(actor_ = spawn(), nullptr);
        unit_ = actor_->getAnimation();
        package_ = actor_->entity->objectData;
    }

    int32_t sequencesOn(int32_t id)
    {
        auto* node = kindCast<Animation::Motion::NodeSequence>(unit_->motionUnit.getNode(id));
        return node != nullptr ? node->getSequenceCount() : -1;
    }

    ActorBehavior* actor_ = nullptr;
    AnimationUnit* unit_ = nullptr;
    Hw::cFilePackage package_;
};

TEST_F(BehaviorMotionTest, PackageStartAttachesItsSequenceUnlessAsked)
{
    unit_->rates[1] = 0.5f;
    unit_->controlFlags = 3;
    // The package's ".mot" files in order: em0010_a100, a200, a300, walk;
    // the motion name is the file name cut to 11 characters.
    const int32_t walk = actor_->playMotionFromPackage(package_, 1, 2, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    ASSERT_EQ(walk, 2);
    EXPECT_EQ(sequencesOn(walk), 1);
    EXPECT_STREQ(actor_->getMotionNodeName(walk), "em0010_a200");
    EXPECT_EQ(unit_->rates[1], 1.0f);
    EXPECT_EQ(unit_->controlFlags, 2u);
    EXPECT_EQ(actor_->motionStarted, 1u);
    ASSERT_NE(actor_->findAnimationSlot(walk), nullptr);
    EXPECT_EQ(actor_->findAnimationSlot(walk)->mapId, -1);

    const int32_t noSeq = actor_->playMotionFromPackage(package_, 1, 3, 0.0f, 1.0f, 0x400, 0.0f, 1.0f);
    EXPECT_EQ(sequencesOn(noSeq), 0) << "0x400 attaches nothing";
    // Without a sequence file the motion still starts.
    const int32_t run = actor_->playMotionFromPackage(package_, 2, 4, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    ASSERT_EQ(run, 4);
    EXPECT_EQ(sequencesOn(run), 0);
    EXPECT_EQ(actor_->playMotionFromPackage(package_, 4, 5, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1) << "no fifth motion";
    // The start-word form through the unit's own start.
    const int32_t ex = actor_->playMotionFromPackageEx(package_, 6, 0, 0, 0, 0, 1, 1.0f, 0);
    ASSERT_EQ(ex, 6);
    EXPECT_EQ(sequencesOn(ex), 1);
    EXPECT_EQ(sequencesOn(actor_->playMotionFromPackageEx(package_, 7, 0, 0, 0, 0, 1, 1.0f, 0x400)), 0);
}

TEST_F(BehaviorMotionTest, FileNameAndObjectMotionStartsComposeTheirNames)
{
    const int32_t byName = actor_->playMotionByFileName(package_, "walk", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    ASSERT_EQ(byName, 1);
    EXPECT_EQ(sequencesOn(byName), 1);
    const int32_t obj = actor_->playObjMotion(kActorId, "a100", 2, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    ASSERT_EQ(obj, 2);
    EXPECT_EQ(sequencesOn(obj), 1);
    ASSERT_NE(actor_->findAnimationSlot(obj), nullptr);
    EXPECT_STREQ(actor_->findAnimationSlot(obj)->motionName, "a100");
    // A name that does not fit the 64-character buffers finds nothing.
    const std::string tooLong(70, 'w');
    EXPECT_EQ(actor_->playMotionByFileName(package_, tooLong.c_str(), 3, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
    EXPECT_EQ(actor_->playObjMotion(kActorId, tooLong.c_str(), 3, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
}

TEST_F(BehaviorMotionTest, StartsFromAnotherActorUseItsSourcesAndPlayerIdText)
{
    addPackage(kOtherActorId, {{"em0010_b200.mot", motionOf(31)},
                               {"em0010_b200_0_seq.bxm", sequenceOf({window(1, 2, {{"No", "4"}})})},
                               {"pl0010_b200.mot", motionOf(31)}});
    ActorBehavior* other = spawn(kOtherActorId);
    ASSERT_NE(other, nullptr);
    // Own id text "em0010" + "_b200", from the other actor's unit and package.
    const int32_t id = actor_->playMotionOfEntity(other->entity, "b200", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(sequencesOn(id), 1);
    // The type id 0x10100 names the motions of 0x10010.
    actor_->typeOverride = 0x10100u;
    EXPECT_EQ(actor_->playMotionOfEntity(other->entity, "b200", 2, 0.0f, 1.0f, 0, 0.0f, 1.0f), 2);
    EXPECT_STREQ(actor_->getMotionNodeName(2), "pl0010_b200");
    EXPECT_EQ(actor_->playMotionOfEntity(nullptr, "b200", 3, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
}

TEST_F(BehaviorMotionTest, TestMotionAndThePlayState)
{
    EXPECT_FALSE(actor_->testMotion(-1));
    EXPECT_TRUE(actor_->testMotion(5)) << "no node";
    const int32_t id = actor_->playMotionByFileName(package_, "walk", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    EXPECT_FALSE(actor_->testMotion(id));
    EXPECT_TRUE(actor_->isMotionNodePlaying(id));
    EXPECT_TRUE(actor_->isMotionNodePlayingByName("walk"));
    EXPECT_FALSE(actor_->isMotionNodePlayingByName("nothing"));
    // A unit without motion data: every id but -1 has ended.
    for (auto& source : unit_->sources) source = AnimationUnit::MotionSource{};
    EXPECT_TRUE(actor_->testMotion(id));
    EXPECT_FALSE(actor_->testMotion(-1));
}

TEST_F(BehaviorMotionTest, BetweenIsSymmetricAndReachedIsStrict)
{
    const int32_t id = actor_->playMotionByFileName(package_, "em0010_a100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    actor_->applyMotionNodeValue(id, 30 * 0.016666668f);
    EXPECT_FALSE(actor_->isMotionFrameReached(id, 30));
    EXPECT_TRUE(actor_->isMotionFrameReached(id, 29.5f));
    EXPECT_TRUE(actor_->isMotionFrameBetween(id, 20, 40));
    EXPECT_TRUE(actor_->isMotionFrameBetween(id, 40, 20));
    EXPECT_TRUE(actor_->isMotionFrameBetween(id, 30, 30));
    EXPECT_FALSE(actor_->isMotionFrameBetween(id, 31, 40));
    EXPECT_FALSE(actor_->isMotionFrameBetween(-1, 0, 60));
    EXPECT_TRUE(actor_->isMotionFrameBetweenByName("em0010_a100", 20.0f, 40.0f));
    actor_->applyMotionNodeValue(id, 31 * 0.016666668f);
    EXPECT_TRUE(actor_->isMotionFrameReached(id, 30));
    EXPECT_EQ(actor_->getMotionCurrentFrame(id), 31);
    EXPECT_EQ(actor_->getMotionLengthFrames(id), 60);
    EXPECT_EQ(actor_->getMotionLengthFramesByName("nothing"), 0);
    EXPECT_NEAR(actor_->getMotionRemainingFrames(id), 29.0f, 1e-3f);
}

TEST_F(BehaviorMotionTest, EventFrameTable)
{
    const int32_t id = actor_->playMotionByFileName(package_, "em0010_a100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    ASSERT_NEAR(actor_->getMotionLength(id), 1.0f, 1e-6f);
    Behavior::AnimationSlot* slot = actor_->findAnimationSlot(id);
    ASSERT_NE(slot, nullptr);
    struct Case {
        float p, c;
        int frame;
        bool hit;
    };
    const Case forward[] = {
        {0.5f, 0.6f, 33, true},   // T = 0.55
        {0.5f, 0.6f, 30, false},  // T = P
        {0.5f, 0.6f, 36, true},   // T = C
        {0.9f, 0.1f, 57, true},   // wrapped: P < T <= E
        {0.9f, 0.1f, 3, true},    // wrapped: 0 <= T <= C
        {0.9f, 0.1f, 30, false},
        {0.5f, 0.5f, 30, false},  // did not move
    };
    for (const Case& c : forward) {
        slot->previousTime = c.p;
        actor_->applyMotionNodeValue(id, c.c);
        EXPECT_EQ(actor_->isMotionEventFrame(id, c.frame), c.hit) << c.p << " -> " << c.c << " frame " << c.frame;
        EXPECT_EQ(actor_->isMotionEventFrameByName("em0010_a100", c.frame), c.hit);
    }
    EXPECT_FALSE(actor_->isMotionEventFrame(-1, 30));
}

TEST_F(BehaviorMotionTest, EventFrameBackwardAndStopped)
{
    const int32_t id = actor_->playMotionByFileName(package_, "em0010_a100", 1, 0.0f, -1.0f, 0, 0.0f, 1.0f);
    Behavior::AnimationSlot* slot = actor_->findAnimationSlot(id);
    ASSERT_NE(slot, nullptr);
    if (unit_->motionUnit.getRate(id) >= 0.0f) actor_->setMotionNodeValue(id, -1.0f);
    ASSERT_LT(unit_->motionUnit.getRate(id), 0.0f);
    struct Case {
        float p, c;
        int frame;
        bool hit;
    };
    const Case backward[] = {
        {0.6f, 0.5f, 33, true},   // C <= T < P
        {0.6f, 0.5f, 30, true},   // T = C
        {0.6f, 0.5f, 36, false},  // T = P
        {0.1f, 0.9f, 3, true},    // wrapped past the start: 0 <= T < P
        {0.1f, 0.9f, 57, true},   // C <= T <= E
        {0.1f, 0.9f, 30, false},
    };
    for (const Case& c : backward) {
        slot->previousTime = c.p;
        actor_->applyMotionNodeValue(id, c.c);
        EXPECT_EQ(actor_->isMotionEventFrame(id, c.frame), c.hit) << c.p << " -> " << c.c << " frame " << c.frame;
    }
    // Rate 0: no event frame, even with the time set by hand.
    actor_->setMotionNodeValue(id, 0.0f);
    slot->previousTime = 0.5f;
    actor_->applyMotionNodeValue(id, 0.6f);
    EXPECT_FALSE(actor_->isMotionEventFrame(id, 33));
}

TEST_F(BehaviorMotionTest, EventFramesAreReportedOncePerPassWhileStepping)
{
    const int32_t id = actor_->playMotionByFileName(package_, "em0010_a100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    int hits = 0;
    for (int frame = 0; frame < 20; ++frame) {
        step(actor_);
        hits += actor_->isMotionEventFrame(id, 10) ? 1 : 0;
    }
    EXPECT_EQ(hits, 1);
}

TEST_F(BehaviorMotionTest, MapIdFormsAndTheEventWindow)
{
    const AnimationMap::Unit units[] = {
        {1, 0, "em0010_a100", 30.0f, 10.0f},  // window 30-40
        {2, 0, "em0010_a100", -1.0f, 10.0f},  // no window
        {3, 0, "em0010_a100", 30.0f, 0.0f},   // only at 30
        {4, 0, "em0010_a100", 30.0f, -1.0f},  // reached after 30
        {5, 0, "absent", 0.0f, 0.0f},
    };
    const AnimationMap map(units, 5);
    actor_->animationMap = &map;
    EXPECT_FALSE(actor_->isAnimationEventWindow(1)) << "no node yet";
    const int32_t id = actor_->playMotionByFileName(package_, "em0010_a100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    EXPECT_EQ(actor_->findMotionNodeByMapId(1), id);
    EXPECT_EQ(actor_->findMotionNodeByMapId(9), -1);
    EXPECT_EQ(actor_->findMotionNodeByMapId(5), -1);
    EXPECT_FALSE(actor_->testMotionByMapId(9)) << "as a name that finds no node";
    EXPECT_TRUE(actor_->isAnimationActive(1));
    actor_->applyMotionNodeValue(id, 35 * 0.016666668f);
    EXPECT_TRUE(actor_->isMotionFrameBetweenByMapId(1, 30, 40));
    EXPECT_TRUE(actor_->isAnimationEventWindow(1));
    EXPECT_FALSE(actor_->isAnimationEventWindow(2));
    EXPECT_FALSE(actor_->isAnimationEventWindow(3));
    EXPECT_TRUE(actor_->isAnimationEventWindow(4));
    EXPECT_FALSE(actor_->isAnimationEventWindow(9));
    actor_->applyMotionNodeValue(id, 30 * 0.016666668f);
    EXPECT_TRUE(actor_->isAnimationEventWindow(3));
    EXPECT_FALSE(actor_->isAnimationEventWindow(4)) << "reached is strict";
    EXPECT_EQ(actor_->getMotionLengthFramesByMapId(1), 60);
    actor_->animationMap = nullptr;
    EXPECT_FALSE(actor_->isAnimationEventWindow(1));
}

TEST_F(BehaviorMotionTest, RemapPauseRatesAndFlags)
{
    const uint16_t pairs[] = {10, 11, 20, 0xFFFF};
    actor_->setMotionRemapTable(pairs, 2);
    EXPECT_EQ(actor_->remapMotionNo(10), 11u);
    EXPECT_EQ(actor_->remapMotionNo(11), 10u);
    EXPECT_EQ(actor_->remapMotionNo(20), 20u);
    EXPECT_EQ(actor_->remapMotionNo(7), 7u);

    actor_->setMotionPause(false, false);
    EXPECT_EQ(unit_->motionHold, 1u);
    actor_->setMotionPause(true, false);
    EXPECT_EQ(unit_->motionHold, 2u);
    actor_->setMotionPause(true, true);
    EXPECT_EQ(unit_->motionHold, 0u);

    actor_->setMotionRates({0.5f, 0.25f, 2.0f});
    EXPECT_EQ(unit_->rates[2], 2.0f);
    actor_->setMotionRate(0.75f);
    EXPECT_EQ(unit_->rates[0], 0.75f);

    const int32_t id = actor_->playMotionByFileName(package_, "walk", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    EXPECT_EQ(actor_->setMotionNodeFlag(id, 0x40, true), 1);
    EXPECT_EQ(actor_->getMotionFlagMask(id) & 0x40u, 0x40u);
    EXPECT_EQ(actor_->setMotionNodeFlag(-1, int32_t(0x80000004u), true), 4);
    EXPECT_TRUE(unit_->testFlag(0, int32_t(0x80000004u)));
}

TEST_F(BehaviorMotionTest, NoEntityOrUnitGivesTheNeutralAnswers)
{
    ActorBehavior lone;
    EXPECT_EQ(lone.getAnimation(), nullptr);
    EXPECT_EQ(lone.playMotionByFileName(package_, "walk", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
    EXPECT_FALSE(lone.testMotion(1));
    EXPECT_EQ(lone.getMotionLength(1), 0.0f);
    EXPECT_EQ(lone.findMotionNodeByName("walk"), -1);
    EXPECT_EQ(lone.setMotionNodeFlagByMapId(1, 4, true), -1);
    EXPECT_EQ(lone.getMotionFlagMask(1), 0u);
    EXPECT_FLOAT_EQ(lone.getDeltaTime(), 0.016666668f);
    EXPECT_EQ(lone.remapMotionNo(10), 10u);
}

}  // namespace
