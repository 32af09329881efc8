#include "system/service/Achievements.h"
#include "support/temp_dir.h"
#include "system/save/save_test_support.h"

#include "system/file/ErrorLog.h"
#include "system/save/SaveBlock.h"
#include "system/save/SaveData.h"
#include "system/service/LocalPlatform.h"
#include "system/service/PlatformGlue.h"
#include "system/service/PlatformService.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

uint32_t gPhase = 0;

class AchievementTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv env{"QTX_SAVE_DIR", dir.path() + "/QTX/SaveData"};

    std::string folder() const { return dir.path() + "/QTX/SaveData"; }
    std::string statsFile() const { return folder() + "/PlatformStats"; }

    void SetUp() override
    {
        PlatformGlue::shutdown();
        LocalPlatform::setTestSwitches({});
        std::memset(SaveBlock::liveBlock(), 0, SaveBlock::kSize);
        gPhase = 0x310;
        SaveBlock::GameHooks hooks;
        hooks.currentPhase = [] { return gPhase; };
        SaveBlock::setGameHooks(hooks);
    }
    void TearDown() override
    {
        PlatformGlue::shutdown();
        LocalPlatform::setTestSwitches({});
        SaveBlock::setGameHooks({});
    }
    // Steps the glue until the statistics have arrived.
    void startGlue()
    {
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(PlatformGlue::update(), 1u);
        ASSERT_EQ(PlatformGlue::step(), 2u);
        ASSERT_TRUE(PlatformGlue::statsReceived());
    }
    static bool onPlatform(uint32_t number)
    {
        bool achieved = false;
        EXPECT_TRUE(LocalPlatform::getAchievement(gAchievementTable[number].apiName, achieved));
        return achieved;
    }
};

}  // namespace

TEST_F(AchievementTest, TableNamesAndNumbers)
{
    for (uint32_t i = 0; i < kAchievementTableCount; ++i) EXPECT_EQ(gAchievementTable[i].number, int32_t(i));
    EXPECT_STREQ(gAchievementTable[0].apiName, "ACH_FILE_R_00_CLEAR");
    EXPECT_STREQ(gAchievementTable[7].apiName, "ACH_FILE_R_07_CLEAR");
    EXPECT_STREQ(gAchievementTable[54].apiName, "ACH_CORVATH");
    EXPECT_STREQ(gAchievementTable[59].apiName, "ACH_PREDATORY_INSTINCTS");
}

TEST_F(AchievementTest, PhaseRules)
{
    startGlue();
    struct Case {
        uint32_t number, phase;
        bool unlocked;
    } cases[] = {
        {54, 0xC10, true},  {54, 0xD10, false}, {55, 0x310, false}, {52, 0xF31, true},  {53, 0xF32, true},
        {55, 0xF33, false}, {56, 0xD00, true},  {57, 0xC10, false}, {58, 0xF33, true},  {59, 0xF34, true},
        {59, 0xF31, false}, {10, 0xD30, false}, {10, 0xC00, false}, {11, 0x310, true},  {12, 0xF02, true},
        {13, 0xF01, false}, {53, 0xF01, false}, {60, 0x310, false}, {99, 0xC10, false},
    };
    for (const Case& c : cases) {
        std::memset(SaveBlock::liveBlock(), 0, SaveBlock::kSize);
        gPhase = c.phase;
        EXPECT_EQ(unlockPhaseAchievement(c.number), c.unlocked) << c.number << " in " << std::hex << c.phase;
        EXPECT_EQ(isAchievementBitSet(c.number), c.unlocked) << c.number;
        if (c.number < kAchievementTableCount) {
            EXPECT_EQ(onPlatform(c.number), c.unlocked) << c.number;
        }
        PlatformGlue::shutdown();
        std::filesystem::remove(statsFile());
        startGlue();
    }
}

TEST_F(AchievementTest, AchievementBitsAreMostSignificantFirst)
{
    setAchievementBit(0);
    setAchievementBit(33);
    setAchievementBit(60);  // past the table: ignored
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::liveBlock(), SaveBlock::kAchievementBits), 0x80000000u);
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::liveBlock(), SaveBlock::kAchievementBits + 4), 0x40000000u);
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::liveBlock(), SaveBlock::kAchievementBits + 8), 0u);
    EXPECT_TRUE(isAchievementBitSet(33));
    EXPECT_FALSE(isAchievementBitSet(32));
}

TEST_F(AchievementTest, UnlocksSurviveARestart)
{
    startGlue();
    EXPECT_TRUE(unlockPhaseAchievement(10));
    gPhase = 0xC10;
    EXPECT_TRUE(unlockPhaseAchievement(54));
    LocalPlatform::setStat("STAT_KILLS", -42);
    EXPECT_TRUE(LocalPlatform::storeStats());
    PlatformGlue::shutdown();
    EXPECT_FALSE(LocalPlatform::isRunning());

    startGlue();
    EXPECT_TRUE(onPlatform(10));
    EXPECT_TRUE(onPlatform(54));
    EXPECT_FALSE(onPlatform(11));
    int32_t kills = 0;
    EXPECT_TRUE(LocalPlatform::getStat("STAT_KILLS", kills));
    EXPECT_EQ(kills, -42);
    std::string text = testsupport::readFile(statsFile()).value();
    EXPECT_NE(text.find("achievement ACH_NO_FLASH_PHOTO\n"), std::string::npos);
    EXPECT_NE(text.find("achievement ACH_CORVATH\n"), std::string::npos);
}

TEST_F(AchievementTest, AnUnlockBeforeTheStatisticsArriveSetsOnlyTheBit)
{
    EXPECT_FALSE(PlatformGlue::unlock(10));  // no statistics object yet
    PlatformGlue::update();
    EXPECT_EQ(PlatformGlue::step(), 1u);
    EXPECT_TRUE(unlockPhaseAchievement(10));
    EXPECT_TRUE(isAchievementBitSet(10));
    PlatformGlue::update();
    PlatformGlue::update();
    ASSERT_TRUE(PlatformGlue::statsReceived());
    EXPECT_FALSE(onPlatform(10));
    EXPECT_FALSE(std::filesystem::exists(statsFile()));
    EXPECT_TRUE(PlatformService::unlockAchievement(0, 10));
    EXPECT_TRUE(onPlatform(10));
    EXPECT_TRUE(PlatformGlue::unlockByName("ACH_WALK_DARK"));
    EXPECT_TRUE(onPlatform(12));
}

TEST_F(AchievementTest, ARefusedStatisticsRequestIsRepeatedEveryFrame)
{
    LocalPlatform::TestSwitches switches;
    switches.refuseStatsRequest = true;
    LocalPlatform::setTestSwitches(switches);
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(PlatformGlue::update(), 1u);
    EXPECT_EQ(PlatformGlue::step(), 1u);
    LocalPlatform::setTestSwitches({});
    PlatformGlue::update();
    EXPECT_EQ(PlatformGlue::step(), 2u);
    PlatformGlue::update();
    EXPECT_TRUE(PlatformGlue::statsReceived());
}

TEST_F(AchievementTest, MissingInterfaces)
{
    LocalPlatform::TestSwitches switches;
    switches.noUserStats = true;
    LocalPlatform::setTestSwitches(switches);
    PlatformGlue::update();
    PlatformGlue::update();
    EXPECT_EQ(PlatformGlue::step(), 1u);
    EXPECT_FALSE(PlatformGlue::isAvailable());
    EXPECT_FALSE(PlatformService::pollPlatform());

    LocalPlatform::setTestSwitches({});
    EXPECT_TRUE(PlatformService::pollPlatform());
    PlatformGlue::update();
    PlatformGlue::update();
    switches = {};
    switches.noUser = true;
    LocalPlatform::setTestSwitches(switches);
    EXPECT_EQ(PlatformGlue::update(), 0u);
}

TEST_F(AchievementTest, StatisticsOfAnotherGameOrAFailedRequestAreIgnored)
{
    struct Case {
        uint64_t gameId;
        int32_t result;
    } cases[] = {
        {LocalPlatform::gameIdOf(LocalPlatform::kAppId + 1), LocalPlatform::kResultOk},
        {uint64_t(LocalPlatform::kAppId) | (1ull << 32), LocalPlatform::kResultOk},
        {0, LocalPlatform::kResultFail},
    };
    for (const Case& c : cases) {
        PlatformGlue::shutdown();
        LocalPlatform::TestSwitches switches;
        switches.callbackGameId = c.gameId;
        switches.statsReceivedResult = c.result;
        LocalPlatform::setTestSwitches(switches);
        for (int frame = 0; frame < 4; ++frame) PlatformGlue::update();
        EXPECT_FALSE(PlatformGlue::statsReceived()) << std::hex << c.gameId;
        EXPECT_FALSE(PlatformGlue::unlock(3));
    }
    EXPECT_EQ(LocalPlatform::gameIdOf(0x80000001u), 0xFFFFFFFF80000001ull);
    EXPECT_EQ(LocalPlatform::gameIdOf(0x1234u), 0x1234ull);
}

TEST_F(AchievementTest, AFailedStoreIsReportedAndStoredLater)
{
    std::filesystem::create_directories(dir.path() + "/QTX");
    ASSERT_TRUE(testsupport::writeFile(folder(), "in the way"));
    startGlue();
    Hw::cErrorLog::instance().clear();
    EXPECT_FALSE(PlatformGlue::unlock(5));
    const Hw::cErrorLog::Record* r = Hw::cErrorLog::instance().newestRecord(0);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(std::string(r->text).find("were not stored"), std::string::npos) << r->text;
    std::filesystem::remove(folder());
    EXPECT_TRUE(PlatformGlue::unlock(6));
    PlatformGlue::shutdown();
    startGlue();
    EXPECT_TRUE(onPlatform(5));
    EXPECT_TRUE(onPlatform(6));
}

TEST_F(AchievementTest, TheStoredFileIsReadWithCare)
{
    struct Case {
        std::string content;
        bool first, second;
        int32_t stat;
    } cases[] = {
        {"QTX platform data 1\nachievement ACH_MENACE\nachievement ACH_WHAT\nstat S 5\n", true, true, 5},
        {"QTX platform data 1\nachievement ACH_MENACE", true, false, 0},
        {"QTX platform data 1\nachievement\nachievement ACH MENACE\nstat S\nstat S x\nstat S 99999999999\n"
         "achievement ACH_WHAT\n",
         false, true, 0},
        {"QTX platform data 1\nachievement " + std::string(300, 'A') + "\nstat S -7\n", false, false, -7},
        {"something else\nachievement ACH_MENACE\n", false, false, 0},
        {"", false, false, 0},
        {std::string("QTX platform data 1\nachievement ACH_WHAT\0\n", 42), false, false, 0},
    };
    for (const Case& c : cases) {
        PlatformGlue::shutdown();
        std::filesystem::create_directories(folder());
        ASSERT_TRUE(testsupport::writeFile(statsFile(), c.content));
        startGlue();
        EXPECT_EQ(onPlatform(13), c.first) << c.content;
        EXPECT_EQ(onPlatform(34), c.second) << c.content;
        int32_t value = 0;
        EXPECT_TRUE(LocalPlatform::getStat("S", value));
        EXPECT_EQ(value, c.stat) << c.content;
    }
}

TEST_F(AchievementTest, CloudStorageIsDisabledSoADeleteWritesOnlyTheLocalFile)
{
    startGlue();
    EXPECT_FALSE(PlatformGlue::cloudWriteFile("QTX.sav", "x", 1));
    EXPECT_EQ(PlatformGlue::cloudFileSize("QTX.sav"), 0);
    char buffer[4];
    EXPECT_EQ(PlatformGlue::cloudReadFile("QTX.sav", buffer, sizeof buffer), 0);
    EXPECT_FALSE(PlatformGlue::cloudDeleteFile("QTX.sav"));

    savetest::SaveEnvironment environment;
    ASSERT_TRUE(environment.ok());
    ASSERT_TRUE(SaveData::startup(&environment.heap()));
    std::string slots(SaveData::kFileSize, '\x21');
    std::filesystem::create_directories(folder());
    ASSERT_TRUE(testsupport::writeFile(folder() + "/QTX.sav", slots));
    ASSERT_TRUE(SaveData::startDelete(0));
    SaveData::waitForThread();
    EXPECT_EQ(SaveData::lastResult(), SaveData::Result::Succeeded);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder())) {
        EXPECT_EQ(e.path().filename(), "QTX.sav");
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // With no cloud copy, a cloud load reads the local file.
    ASSERT_TRUE(SaveData::startLoad(1, nullptr));
    EXPECT_EQ(SaveData::loadFromCloud(), 0x21212121u);
    SaveData::stepLoad();
    SaveData::stepLoad();
    SaveData::stepLoad();
    SaveData::shutdown();
}
