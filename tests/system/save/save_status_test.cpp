// What the scene task asks of the save layer: busy while a save or delete
// thread writes, ready once loading is over, the return request with the
// hook that takes it back, the retry state and the progress record's marker.
#include "system/save/SaveData.h"
#include "system/save/SaveStatus.h"
#include "support/temp_dir.h"
#include "system/save/save_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using SaveData::ManagerState;

namespace {

class SaveStatusTest : public ::testing::Test {
protected:
    savetest::SaveEnvironment environment;
    TempDir dir;
    ScopedEnv env{"QTX_SAVE_DIR", dir.path() + "/QTX/SaveData"};

    void SetUp() override
    {
        std::memset(&SaveBlock::gSaveWork, 0, sizeof SaveBlock::gSaveWork);
        ASSERT_TRUE(environment.ok());
        ASSERT_TRUE(SaveData::startup(&environment.heap()));
    }
    void TearDown() override
    {
        SaveData::waitForThread();
        SaveData::shutdown();
        SaveData::resetRetryState();
    }
    // Steps the manager until it and the save work are idle.
    void settle()
    {
        for (int frames = 0; frames < 1000; ++frames) {
            if (SaveData::manager().state() == ManagerState::Idle && !SaveData::isBusy()) return;
            SaveData::waitForThread();
            SaveData::managerUpdate();
        }
        ADD_FAILURE() << "the save manager did not settle";
    }
};

}  // namespace

TEST_F(SaveStatusTest, BusyOnlyWhileASaveOrDeleteThreadRuns)
{
    EXPECT_FALSE(SaveData::isBusyForward());
    EXPECT_TRUE(SaveData::isReady());

    // Enumerating is per-frame work, not a thread: not busy, but not ready.
    ASSERT_TRUE(SaveData::startEnumerate());
    EXPECT_FALSE(SaveData::isBusyForward());
    EXPECT_FALSE(SaveData::isReady());
    for (int i = 0; i < 20 && SaveData::isBusy(); ++i) SaveData::update();
    EXPECT_TRUE(SaveData::isReady());

    std::string block(SaveData::kSlotSize, '\x21');
    ASSERT_TRUE(SaveData::startSave(0, reinterpret_cast<const uint8_t*>(block.data()), SaveData::emptySummary()));
    // The thread clears the operation as it ends: busy until then.
    EXPECT_TRUE(SaveData::isBusyForward() || SaveData::lastResult() != SaveData::Result::None);
    EXPECT_TRUE(SaveData::isReady()) << "a save does not hold up loading";
    SaveData::waitForThread();
    EXPECT_FALSE(SaveData::isBusyForward());

    ASSERT_TRUE(SaveData::startDelete(0));
    EXPECT_TRUE(SaveData::isBusyForward() || SaveData::lastResult() != SaveData::Result::None);
    SaveData::waitForThread();
    EXPECT_FALSE(SaveData::isBusyForward());
}

TEST_F(SaveStatusTest, NotReadyUntilALoadedSlotIsApplied)
{
    std::string block(SaveData::kSlotSize, '\0');
    SaveBlock::writeU32(reinterpret_cast<uint8_t*>(block.data()), SaveBlock::kSlotInUse, 1);
    ASSERT_TRUE(SaveData::startSave(1, reinterpret_cast<const uint8_t*>(block.data()), SaveData::emptySummary()));
    SaveData::waitForThread();

    ASSERT_TRUE(SaveData::manager().loadSlot(1));
    EXPECT_FALSE(SaveData::isReady());
    settle();
    EXPECT_EQ(SaveData::manager().currentSlot(), 1);
    EXPECT_TRUE(SaveData::isReady());
}

TEST_F(SaveStatusTest, TheReturnRequestHoldsUntilTheRetryHookOrARetry)
{
    EXPECT_FALSE(SaveData::returnFlag());
    SaveData::requestReturnToTitle();
    EXPECT_TRUE(SaveData::returnFlag());
    EXPECT_TRUE(SaveData::returnFlag()) << "asking does not take it";
    SaveData::retryHook();
    EXPECT_FALSE(SaveData::returnFlag());

    SaveData::requestReturnToTitle();
    SaveData::manager().setAskToSave(true);
    SaveData::resetRetryState();
    EXPECT_FALSE(SaveData::returnFlag());
    EXPECT_FALSE(SaveData::manager().askToSave());
}

TEST_F(SaveStatusTest, TheProgressMarkerIsTheEpisodeFlagWithItsTwoBytes)
{
    uint8_t a = 0xEE, b = 0xEE;
    EXPECT_FALSE(SaveBlock::progressMarker(&a, &b));
    EXPECT_EQ(a, 0xEE) << "nothing is given without the marker";
    uint8_t* live = SaveBlock::liveBlock();
    live[SaveBlock::kEpisodeBytes] = 3;
    live[SaveBlock::kEpisodeBytes + 1] = 7;
    EXPECT_FALSE(SaveBlock::progressMarker(&a, &b));
    live[SaveBlock::kEpisodeFlag] = 1;
    EXPECT_TRUE(SaveBlock::progressMarker(&a, &b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(SaveBlock::progressMarker(nullptr, nullptr));
}
