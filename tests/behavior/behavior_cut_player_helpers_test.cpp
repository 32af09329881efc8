// The actor's cut test on its model's cut information and the helpers that
// ask about the current player.
#include <gtest/gtest.h>

#include "battle/Collision.h"
#include "behavior_test_support.h"
#include "cut/CutServices.h"
#include "managers/GameWork.h"

using namespace behaviortest;

namespace {

class BehaviorCutPlayerHelpers : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        ASSERT_TRUE(PlayerManager::create());
        player_ = system_->createEntity("player", kPlainId, nullptr);
        other_ = system_->createEntity("other", kPlainId, nullptr);
        ASSERT_NE(player_, nullptr);
        ASSERT_NE(other_, nullptr);
    }
    void TearDown() override
    {
        PlayerManager::destroy();
        EntityScene::TearDown();
    }
    Entity* player_ = nullptr;
    Entity* other_ = nullptr;
};

TEST_F(BehaviorCutPlayerHelpers, HitsFromThePlayerAndThePlayerConstant)
{
    HitRecord fromPlayer;
    fromPlayer.attacker.set(player_);
    HitRecord fromOther;
    fromOther.attacker.set(other_);
    HitRecord fromNobody;

    EXPECT_FALSE(Behavior::isHitFromPlayer(&fromPlayer)) << "no current player yet";
    EXPECT_EQ(Behavior::getPlayerConstant(), 0);
    PlayerManager::getInstance()->setPlayerEntity(player_);
    struct Case {
        const HitRecord* hit;
        bool expected;
    };
    const Case cases[] = {{&fromPlayer, true}, {&fromOther, false}, {&fromNobody, false}, {nullptr, false}};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Behavior::isHitFromPlayer(cases[i].hit), cases[i].expected) << "case " << i;
    EXPECT_EQ(Behavior::getPlayerConstant(), 3);
}

// Cut information that remembers what it was asked.
class RecordingCutInfo : public CutInfo {
public:
    bool canCut(Behavior*, bool fromPlayer, uint32_t a, uint32_t b, uint32_t flag) override
    {
        askedFromPlayer = fromPlayer;
        askedWords[0] = a;
        askedWords[1] = b;
        askedFlag = flag;
        return enableWord != 0;
    }
    bool askedFromPlayer = false;
    uint32_t askedWords[2] = {};
    uint32_t askedFlag = 0xFFFFFFFFu;
};

TEST_F(BehaviorCutPlayerHelpers, TheLockOnTestAsksTheCutInformation)
{
    Behavior* actor = other_->getBehavior();
    ASSERT_NE(actor, nullptr);
    HitRecord hit;
    hit.attacker.set(player_);
    hit.cutWords[0] = 11;
    hit.cutWords[1] = 22;
    EXPECT_FALSE(actor->isTargetOfLockon(&hit, 0)) << "no cut information";
    EXPECT_FALSE(actor->checkHitByCut(&hit));

    RecordingCutInfo info;
    cCutWork work;
    work.cutInfo = &info;
    actor->cutWork = &work;
    PlayerManager::getInstance()->setPlayerEntity(player_);
    EXPECT_TRUE(actor->isTargetOfLockon(&hit, 5));
    EXPECT_EQ(info.askedFlag, 5u);
    EXPECT_TRUE(info.askedFromPlayer);
    EXPECT_EQ(info.askedWords[0], 11u);
    EXPECT_EQ(info.askedWords[1], 22u);
    EXPECT_TRUE(actor->checkHitByCut(&hit));
    EXPECT_EQ(info.askedFlag, 0u) << "the cut check asks with flag 0";
    EXPECT_FALSE(actor->isTargetOfLockon(nullptr, 0));
    info.enableWord = 0;
    EXPECT_FALSE(actor->checkHitByCut(&hit));
    actor->cutWork = nullptr;
}

}  // namespace
