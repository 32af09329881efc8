#include "phase/PhaseManager.h"

#include <gtest/gtest.h>

namespace {
class PhaseManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PhaseReadManagerImplement::initialize(nullptr)); }
    void TearDown() override { PhaseReadManagerImplement::finalize(); }
};
}  // namespace

TEST_F(PhaseManagerTest, TakesTheFirstPhaseStartsItAndEndsItToIdle)
{
    EXPECT_EQ(getCurrentPhaseNo(), -1);
    PhaseManager::requestFirst(0xF01, nullptr);
    PhaseManager::update();
    EXPECT_EQ(getCurrentPhaseNo(), 0xF01);
    EXPECT_STREQ(PhaseManager::currentSubPhase(), "PF01_START");
    EXPECT_TRUE(PhaseManager::isIdle());
    PhaseManager::startPhase();
    EXPECT_FALSE(PhaseManager::isBelowState6());
    EXPECT_FALSE(PhaseManager::isIdle());
    PhaseManager::update();
    PhaseManager::update();
    EXPECT_EQ(PhaseManager::state(), PhaseManager::kStateRunning);
    EXPECT_TRUE(PhaseManager::isIdle());
    // A request waits while the phase runs and is taken once it has ended.
    PhaseManager::request(0x310, PhaseManager::findSubPhaseByName(0x310, "P310_X"));
    PhaseManager::update();
    EXPECT_EQ(getCurrentPhaseNo(), 0xF01);
    PhaseManager::endPhase();
    EXPECT_FALSE(PhaseManager::isIdle());
    PhaseManager::update();
    EXPECT_TRUE(PhaseManager::isIdle());
    EXPECT_EQ(getCurrentPhaseNo(), 0x310);
    EXPECT_STREQ(PhaseManager::currentSubPhase(), "P310_X");
}

TEST_F(PhaseManagerTest, CancelRestartAndNone)
{
    PhaseManager::request(0x310, nullptr);
    EXPECT_EQ(PhaseManager::cancelRequest(), 1);
    EXPECT_EQ(PhaseManager::cancelRequest(), 0);
    PhaseManager::update();
    EXPECT_EQ(getCurrentPhaseNo(), -1);
    PhaseManager::request(0x520, PhaseManager::findSubPhase(0x520));
    PhaseManager::update();
    PhaseManager::restartCurrent();
    EXPECT_EQ(PhaseManager::requestedPhase(), 0x520u);
    PhaseManager::requestNone();
    PhaseManager::update();
    EXPECT_EQ(getCurrentPhaseNo(), -1);
    EXPECT_FALSE(PhaseManager::continueFromSave());
    PhaseManager::setSavedPhase(0x610);
    EXPECT_TRUE(PhaseManager::continueFromSave());
    EXPECT_EQ(PhaseManager::requestedPhase(), 0x610u);
    PhaseManager::setSavedPhase(0xFFFFFFFFu);
}

TEST(PhaseManagerAbsent, CallsWithoutTheManagerDoNothing)
{
    PhaseManager::request(0x310, nullptr);
    EXPECT_EQ(PhaseManager::requestFirst(0x310, nullptr), 0);
    EXPECT_EQ(PhaseManager::findSubPhase(0x310), nullptr);
    EXPECT_EQ(PhaseManager::update(), 0u);
    EXPECT_EQ(getCurrentPhaseNo(), -1);
    EXPECT_TRUE(PhaseManager::isIdle());
}
