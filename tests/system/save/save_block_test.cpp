#include "system/game/PhaseRules.h"
#include "system/save/SaveBlock.h"
#include "system/save/SaveData.h"
#include "system/flags/GameFlags.h"
#include "system/service/Achievements.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace SaveBlock;

namespace {

uint32_t gPhase = 0;
int32_t gProgressValue = 1;
std::vector<std::string> gCalls;

class SaveBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&gSaveWork, 0, sizeof gSaveWork);
        gPhase = 0;
        gProgressValue = 1;
        gCalls.clear();
        GameHooks hooks;
        hooks.currentPhase = [] { return gPhase; };
        hooks.phaseProgressValue = [] { return gProgressValue; };
        setGameHooks(hooks);
        clearGameFlagB(kUnlockSwitchFlagB);
    }
    void TearDown() override
    {
        setGameHooks(GameHooks{});
        clearGameFlagB(kUnlockSwitchFlagB);
    }
    static void clearChapter(uint32_t c, uint32_t d)
    {
        writeU32(liveBlock(), kChapterRecords + c * kChapterStride + d * kDifficultyStride, 1);
    }
};

}  // namespace

TEST_F(SaveBlockTest, WordsAreLittleEndianAndBounded)
{
    writeU32(liveBlock(), 100, 0x11223344u);
    EXPECT_EQ(liveBlock()[100], 0x44);
    EXPECT_EQ(liveBlock()[103], 0x11);
    EXPECT_EQ(readU32(liveBlock(), 100), 0x11223344u);
    // Past the end: read 0, write nothing.
    writeU32(liveBlock(), kSize - 3, 0xFFFFFFFFu);
    EXPECT_EQ(readU32(liveBlock(), kSize - 3), 0u);
    EXPECT_EQ(liveBlock()[kSize - 1], 0);
    EXPECT_EQ(readU32(liveBlock(), kSize - 4), 0u);
}

TEST_F(SaveBlockTest, SummaryOfABlock)
{
    uint8_t* b = liveBlock();
    writeU32(b, kPlayTime, 7199);
    writeU32(b, kPhaseRecord, 0x310);
    writeU32(b, kCollectionLevelsA + 0, 3);
    writeU32(b, kCollectionLevelsA + 32, 2);
    writeU32(b, kCollectionLevelsA + 64, 5);
    writeU32(b, kCollectionLevelsA + 96, 0xFFFFFFFFu);  // -1 is not "3 or more"
    b[kExtraCountA] = 2;
    for (uint32_t k = 0; k < 5; ++k) writeU32(b, kCollectionLevelsB + 32 * k, 3);
    b[kExtraCountB] = 1;
    writeU32(b, kProgressWord, 0x1234);
    SaveData::SlotSummary s = SaveData::computeSummary(b);
    EXPECT_EQ(s.chapter, 3);
    EXPECT_EQ(s.playSeconds, 119u);
    EXPECT_EQ(s.countA, 4);
    EXPECT_EQ(s.countB, 6);
    EXPECT_EQ(s.zero[0], 0);
    EXPECT_EQ(s.zero[1], 0);
    EXPECT_EQ(s.progress, 0x1234u);
    writeU32(b, kPlayTime, 7200);
    EXPECT_EQ(SaveData::computeSummary(b).playSeconds, 120u);
}

TEST_F(SaveBlockTest, ChapterRules)
{
    struct Case {
        uint32_t episode, phase;
        int32_t chapter;
    } cases[] = {
        {0, 0x000, 0},     {0, 0x010, 0},    {0, 0x120, 1},  {0, 0x700, 7},  {0, 0x800, -1},
        {0, 0x900, -1},    {0, 0xA00, 0},    {0, 0xB00, -1}, {0, 0xF01, -1}, {0xC10, 0x300, 8},
        {0xD20, 0x300, 9}, {0xE00, 0x300, 3},
    };
    for (const Case& c : cases) {
        writeU32(liveBlock(), kEpisodePhase, c.episode);
        writeU32(liveBlock(), kPhaseRecord, c.phase);
        EXPECT_EQ(getChapter(liveBlock()), c.chapter) << std::hex << c.episode << " " << c.phase;
    }
}

TEST_F(SaveBlockTest, SpecialPhasesAndSaveAllowed)
{
    struct Case {
        uint32_t phase;
        bool special;
    } phases[] = {{0x000, false}, {0x310, false}, {0xC00, true},  {0xC0F, true},  {0xC10, false},
                  {0xC70, false}, {0xC71, true},  {0xC7F, true},  {0xD1F, false}, {0xD20, true},
                  {0xD2F, true},  {0xD30, false}, {0xD71, true},  {0xE00, true},  {0xEFF, true},
                  {0xF01, false}};
    for (const Case& c : phases) EXPECT_EQ(isVRMissionPhase(c.phase), c.special) << std::hex << c.phase;

    gPhase = 0x310;
    for (uint32_t kind = 0; kind < 9; ++kind) EXPECT_TRUE(isSaveAllowed(kind)) << kind;
    gPhase = 0xC05;
    for (uint32_t kind = 0; kind < 9; ++kind) EXPECT_EQ(isSaveAllowed(kind), kind >= 4 && kind <= 7) << kind;
    gPhase = 0xD20;
    EXPECT_TRUE(isSaveAllowed(0));
    EXPECT_FALSE(isSaveAllowed(1));
    EXPECT_TRUE(isSaveAllowed(5));
    gPhase = 0xD21;
    EXPECT_FALSE(isSaveAllowed(0));
}

TEST_F(SaveBlockTest, CheckpointMergeByKind)
{
    struct Region {
        uint32_t offset, size;
    };
    const Region head{0, kHeadSize}, battle{kBattleRecord, kBattleRecordSize},
        collection{kCollectionRecord, kCollectionRecordSize}, phase{kPhaseArea, kPhaseAreaSize},
        options{kOptions, kOptionsSize};
    struct Case {
        uint32_t kind;
        std::vector<Region> copied;
    } cases[] = {
        {1, {head, battle, collection, options}}, {5, {head, battle}}, {6, {options}}, {7, {head}},
        {0, {head, battle, collection, phase, options}}, {3, {head, battle, collection, phase, options}},
    };
    std::vector<uint8_t> source(kSize, 0xAB), copy(kSize);
    for (const Case& c : cases) {
        std::fill(copy.begin(), copy.end(), 0x11);
        mergeCheckpoint(copy.data(), source.data(), c.kind);
        for (uint32_t i = 0; i < kSize; ++i) {
            bool inside = false;
            for (const Region& r : c.copied) inside |= i >= r.offset && i < r.offset + r.size;
            ASSERT_EQ(copy[i], inside ? 0xAB : 0x11) << "kind " << c.kind << " byte " << i;
        }
    }
}

TEST_F(SaveBlockTest, KindFourMergeSumsTheCountWithACap)
{
    std::vector<uint8_t> source(kSize, 0), copy(kSize, 0);
    writeU32(source.data(), kCharacterWord, 77);
    writeU32(source.data(), kCharacterCount, 5);
    writeU32(copy.data(), kCharacterCount, 10);
    writeU32(source.data(), kPhaseArea, 9);  // not part of kind 4
    mergeCheckpoint(copy.data(), source.data(), 4);
    EXPECT_EQ(readU32(copy.data(), kCharacterWord), 77u);
    EXPECT_EQ(readU32(copy.data(), kCharacterCount), 15u);
    EXPECT_EQ(readU32(copy.data(), kPhaseArea), 0u);
    writeU32(source.data(), kCharacterCount, 9999990);
    mergeCheckpoint(copy.data(), source.data(), 4);
    EXPECT_EQ(readU32(copy.data(), kCharacterCount), kMaxCount);
}

TEST_F(SaveBlockTest, NewGameValues)
{
    GameHooks hooks = gameHooks();
    hooks.resetBattleRecord = [](uint8_t* record, uint32_t kind) {
        EXPECT_EQ(record, copyB() + kBattleRecord);
        gCalls.push_back("battle" + std::to_string(kind));
    };
    hooks.resetCollectionRecord = [](uint8_t* record, uint32_t part) {
        EXPECT_EQ(record, copyB() + kCollectionRecord);
        gCalls.push_back("collection" + std::to_string(part));
    };
    hooks.finishCollectionRecord = [](uint8_t*) { gCalls.push_back("finish"); };
    hooks.possessionFirstIndex = [](uint32_t kind) { return kind == 9 ? 20 : kind == 8 ? 11 : 0; };
    hooks.setDefaultGameButtons = [](uint8_t* options) { writeU32(options, 12 * 4, 87); };
    hooks.globalSettingValue = [] { return 1u; };
    hooks.platformValue = [] { return 4u; };
    hooks.textLanguageOption = [] { return 3u; };
    hooks.setVolumes = [](float bgm, float se, float voice) {
        EXPECT_FLOAT_EQ(bgm, 1.0f);
        EXPECT_FLOAT_EQ(se, 1.0f);
        EXPECT_FLOAT_EQ(voice, 1.0f);
        gCalls.push_back("volumes");
    };
    hooks.setRenderOptionBits = [](bool b23, bool b22) {
        EXPECT_TRUE(b23);
        EXPECT_FALSE(b22);
        gCalls.push_back("render");
    };
    setGameHooks(hooks);
    std::memset(&gSaveWork.copyB, 0x5A, sizeof gSaveWork.copyB);
    setGameFlagB(kUnlockSwitchFlagB);

    newGame(gSaveWork);

    EXPECT_EQ(gCalls, (std::vector<std::string>{"battle0", "battle1", "collection0", "collection1", "collection2",
                                                "finish", "render", "volumes"}));
    const uint8_t* b = copyB();
    for (uint32_t i = 0; i < kHeadSize; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(readU32(b, 27044), 0u);
    EXPECT_EQ(readU32(b, 27048), 0u);
    EXPECT_EQ(readU32(b, 27072), 0u);
    EXPECT_EQ(readU32(b, 27076), 0u);
    EXPECT_EQ(readU32(b, 27080), 11u);
    EXPECT_EQ(readU32(b, 27084), 16u);
    EXPECT_EQ(readI32(b, 27088), -1);
    for (uint32_t i = 0; i < 32; ++i)  // entries below 20 keep what the resets left
        EXPECT_EQ(readU32(b, kPossessionTable + 4 * i), i >= 20 ? 0xFFFFFFFFu : 0x5A5A5A5Au) << i;
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(readI32(b, kBattleMarks + 4 * i), -1) << i;
    for (uint32_t i = kPhaseArea; i < kPhaseArea + kPhaseAreaSize; ++i) {
        if (i >= kPhaseResetWord && i < kPhaseResetWord + 4) continue;
        if (i == kUnlockByte) continue;
        ASSERT_EQ(b[i], 0) << i;
    }
    EXPECT_EQ(readI32(b, kPhaseResetWord), -1);
    EXPECT_EQ(b[kUnlockByte], 1);
    const uint32_t options[12] = {0, 1, 0, 4, 3, 0, 0, 10, 10, 10, 5, 5};
    for (uint32_t w = 0; w < 12; ++w) EXPECT_EQ(readU32(b + kOptions, w * 4), options[w]) << w;
    EXPECT_EQ(readU32(b + kOptions, 12 * 4), 87u);
    EXPECT_EQ(readU32(b + kOptions, 35 * 4), 0u);
    EXPECT_EQ(std::memcmp(copyA(), b, kSize), 0);
    EXPECT_EQ(std::memcmp(liveBlock(), b, kSize), 0);
}

TEST_F(SaveBlockTest, UnlockSwitchSetsTheUnlockByteOnNewGameAndApply)
{
    newGame(gSaveWork);
    EXPECT_EQ(liveBlock()[kUnlockByte], 0);
    setGameFlagB(kUnlockSwitchFlagB);
    newGame(gSaveWork);
    EXPECT_EQ(liveBlock()[kUnlockByte], 1);
    std::vector<uint8_t> loaded(kSize, 0);
    writeU32(loaded.data(), kPlayTime, 42);
    apply(loaded.data());
    EXPECT_EQ(liveBlock()[kUnlockByte], 1);
    EXPECT_EQ(readU32(copyB(), kPlayTime), 42u);
    EXPECT_EQ(readU32(copyA(), kPlayTime), 42u);
    EXPECT_EQ(readU32(liveBlock(), kPlayTime), 42u);
}

TEST_F(SaveBlockTest, StoreRecordKinds)
{
    uint32_t record[12] = {0x310, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(storeRecord(0, record), 1u);
    EXPECT_EQ(readU32(liveBlock(), kPhaseRecord), 0x310u);
    EXPECT_EQ(readU32(liveBlock(), kPhaseRecord + 44), 11u);

    // An episode phase leaves the phase record alone.
    uint32_t episode[12] = {0xC20};
    std::memcpy(&episode[1], "EPISODE-NAME-ABCDEFG", 20);
    setGameFlagB(kUnlockSwitchFlagB);
    GameHooks hooks = gameHooks();
    hooks.episodeSettingBytes = [](uint8_t out[2]) {
        out[0] = 7;
        out[1] = 9;
    };
    setGameHooks(hooks);
    EXPECT_EQ(storeRecord(0, episode), 1u);
    EXPECT_EQ(readU32(liveBlock(), kPhaseRecord), 0x310u);
    EXPECT_EQ(readU32(liveBlock(), kEpisodePhase), 0xC20u);
    EXPECT_EQ(std::memcmp(liveBlock() + kEpisodeName, "EPISODE-NAME-ABCDEFG", 20), 0);
    EXPECT_EQ(liveBlock()[kEpisodeFlag], 1);
    EXPECT_EQ(liveBlock()[kEpisodeBytes], 7);
    EXPECT_EQ(liveBlock()[kEpisodeBytes + 1], 9);
    clearGameFlagB(kUnlockSwitchFlagB);
    EXPECT_EQ(storeRecord(0, record), 1u);
    EXPECT_EQ(liveBlock()[kEpisodeFlag], 0);
    EXPECT_EQ(liveBlock()[kEpisodeBytes], 0);

    EXPECT_EQ(storeRecord(1, record), 1u);
    EXPECT_EQ(readU32(liveBlock(), kSecondPhaseRecord + 4), 1u);
    std::vector<uint8_t> data(6144, 0xCD);
    EXPECT_EQ(storeRecord(2, data.data()), 1u);
    EXPECT_EQ(liveBlock()[kPhaseData], 0xCD);
    EXPECT_EQ(liveBlock()[kPhaseData + 6143], 0xCD);
    EXPECT_EQ(liveBlock()[kPhaseData + 6144], 0);
    std::vector<uint8_t> start(976, 0xEE);
    EXPECT_EQ(storeRecord(3, start.data()), 1u);
    EXPECT_EQ(liveBlock()[975], 0xEE);
    EXPECT_EQ(liveBlock()[976], 0);
    EXPECT_EQ(storeRecord(4, record), 0u);
    EXPECT_EQ(storeRecord(0, nullptr), 0u);
}

TEST_F(SaveBlockTest, RetryCheckpointRestoresFromCopyAAndCapsTheCounter)
{
    writeU32(copyA(), kPhaseArea + 100, 0xAAAA);
    writeU32(copyA(), kBattleRecord + 100, 0xBBBB);
    writeU32(liveBlock(), kPhaseArea + 100, 1);
    writeU32(liveBlock(), kBattleRecord + 100, 2);
    writeU32(liveBlock(), kRetryCounter, 9999998);
    prepareCheckpoint(3, true);
    EXPECT_EQ(readU32(liveBlock(), kPhaseArea + 100), 0xAAAAu);
    EXPECT_EQ(readU32(liveBlock(), kBattleRecord + 100), 0xBBBBu);
    EXPECT_EQ(readU32(liveBlock(), kRetryCounter), 9999999u);
    EXPECT_EQ(readU32(copyA(), kRetryCounter), 9999999u);
    EXPECT_EQ(readU32(copyB(), kRetryCounter), 9999999u);
    prepareCheckpoint(3, false);
    EXPECT_EQ(readU32(liveBlock(), kRetryCounter), kMaxCount);
}

TEST_F(SaveBlockTest, CheckpointNotifiesTheGameAndReachesCopyBOnlyWhenAllowed)
{
    GameHooks hooks = gameHooks();
    hooks.notifyPlayerManager = [] { gCalls.push_back("player"); };
    hooks.storePossessions = [] { gCalls.push_back("possessions"); };
    setGameHooks(hooks);
    for (uint32_t kind : {0u, 1u, 4u}) {
        gCalls.clear();
        prepareCheckpoint(kind, true);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"player", "possessions"})) << kind;
    }
    gCalls.clear();
    prepareCheckpoint(5, true);
    EXPECT_TRUE(gCalls.empty());

    writeU32(liveBlock(), 10, 0x77);
    prepareCheckpoint(7, false);
    EXPECT_EQ(readU32(copyA(), 10), 0x77u);
    EXPECT_EQ(readU32(copyB(), 10), 0u);
    prepareCheckpoint(7, true);
    EXPECT_EQ(readU32(copyB(), 10), 0x77u);
}

TEST_F(SaveBlockTest, EpisodesOpenWithAllMainChaptersAtOneDifficulty)
{
    EXPECT_TRUE(isEpisodeOpen(0));
    EXPECT_TRUE(isEpisodeOpen(8));
    EXPECT_FALSE(isEpisodeOpen(6));
    for (uint32_t c = 0; c < 7; ++c) clearChapter(c, 3);
    clearChapter(7, 2);  // a different difficulty does not complete the set
    EXPECT_FALSE(isEpisodeOpen(6));
    clearChapter(7, 3);
    EXPECT_TRUE(isEpisodeOpen(6));
    EXPECT_TRUE(isEpisodeOpen(7));
    std::memset(liveBlock(), 0, kSize);
    liveBlock()[kUnlockByte] = 1;
    EXPECT_TRUE(isEpisodeOpen(7));
}

TEST_F(SaveBlockTest, ChapterGroupsAndLevels)
{
    for (uint32_t c = 0; c < 10; ++c) clearChapter(c, 2);
    EXPECT_TRUE(allChaptersCleared(0));
    EXPECT_TRUE(allChaptersCleared(3));
    EXPECT_FALSE(allChaptersCleared(4));
    EXPECT_FALSE(allChaptersCleared(5));
    EXPECT_TRUE(lateChapterCleared(2));
    EXPECT_FALSE(lateChapterCleared(4));
    EXPECT_FALSE(lateChapterCleared(5));
    EXPECT_TRUE(levelOpenA());
    EXPECT_FALSE(levelOpenB());

    std::memset(liveBlock(), 0, kSize);
    writeU32(liveBlock(), kAllChaptersFlag, 1);
    EXPECT_TRUE(lateChapterCleared(4));
    EXPECT_TRUE(levelOpenA());
    EXPECT_TRUE(levelOpenB());
    EXPECT_FALSE(allChaptersCleared(0));
    liveBlock()[kUnlockByte] = 1;
    EXPECT_TRUE(allChaptersCleared(7));

    // Chapter 8 counts for the levels only once episode 6 is open.
    std::memset(liveBlock(), 0, kSize);
    clearChapter(8, 4);
    EXPECT_FALSE(levelOpenB());
    for (uint32_t c = 0; c < 8; ++c) clearChapter(c, 0);
    EXPECT_TRUE(levelOpenB());
}

TEST_F(SaveBlockTest, ContinueQueries)
{
    EXPECT_TRUE(canContinueMain() == false);  // chapter 0 with phase code 0
    writeU32(liveBlock(), kPhaseRecord, 0x010);
    EXPECT_TRUE(canContinueMain());
    writeU32(liveBlock(), kPhaseRecord, 0x500);
    EXPECT_TRUE(canContinueMain());
    writeU32(liveBlock(), kPhaseRecord, 0x800);
    EXPECT_FALSE(canContinueMain());
    writeU32(liveBlock(), kContinueWords + 39 * 4, 1);
    EXPECT_TRUE(canContinueMain());

    std::memset(liveBlock(), 0, kSize);
    EXPECT_FALSE(canContinueEpisode());
    EXPECT_FALSE(chapter8Started());
    writeU32(liveBlock(), kEpisodeWords + 24, 1);  // fifth word of chapter 9
    EXPECT_TRUE(canContinueEpisode());
    EXPECT_FALSE(chapter8Started());
    EXPECT_TRUE(chapter9Started());
    std::memset(liveBlock(), 0, kSize);
    writeU32(liveBlock(), kEpisodePhase, 0xC30);
    EXPECT_TRUE(canContinueEpisode());
    EXPECT_TRUE(chapter8Started());
    EXPECT_FALSE(chapter9Started());
    std::memset(liveBlock(), 0, kSize);
    clearChapter(9, 1);
    EXPECT_TRUE(chapter9Started());
}

TEST_F(SaveBlockTest, PendingChapter)
{
    writeU32(liveBlock(), kCompanionWord, 6);
    gPhase = 0x310;
    EXPECT_EQ(getPendingChapter(), 0u);
    for (uint32_t p : {0xC08u, 0xC09u, 0xEF3u, 0xEF7u, 0xD20u, 0xD21u}) {
        gPhase = p;
        EXPECT_EQ(getPendingChapter(), 6u) << std::hex << p;
    }
    gPhase = 0x310;
    gProgressValue = 0;
    EXPECT_EQ(getPendingChapter(), 6u);
    EXPECT_EQ(getCompanion(), 6u);
}

TEST_F(SaveBlockTest, ChapterSelectPushesTheRecordsToTheLiveBlock)
{
    GameHooks hooks = gameHooks();
    hooks.copyChapterRecords = [](uint8_t* block, uint32_t chapter, uint32_t count) {
        EXPECT_EQ(block, copyB());
        EXPECT_LE(count, 10u);
        writeU32(block, kCollectionRecord, chapter);
    };
    setGameHooks(hooks);
    writeU32(copyB(), kPhaseArea + 8, 5);
    selectChapter(gSaveWork, 4, 0x77, 12, false, 0);
    EXPECT_EQ(readU32(liveBlock(), kCollectionRecord), 4u);
    EXPECT_EQ(readU32(liveBlock(), kProgressWord), 4u);
    EXPECT_EQ(readU32(liveBlock(), kCompanionWord), 0x77u);
    EXPECT_EQ(readU32(liveBlock(), kPhaseArea + 8), 0u);
    EXPECT_EQ(readI32(liveBlock(), kPhaseResetWord), -1);
    selectChapter(gSaveWork, 0, 0x77, 1, false, 0);
    EXPECT_EQ(readU32(liveBlock(), kCompanionWord), 0u);
}

TEST_F(SaveBlockTest, PendingAchievementStep)
{
    writeU32(liveBlock(), kPendingAchievement, 5);  // achievement 53
    gPhase = 0xC60;
    runPendingAchievement(1);
    EXPECT_FALSE(isAchievementBitSet(53));
    writeU32(liveBlock(), kPendingAchievementFlag, 1);
    runPendingAchievement(2);
    EXPECT_FALSE(isAchievementBitSet(53));
    writeU32(liveBlock(), kPendingAchievementFlag, 0);
    runPendingAchievement(2);
    EXPECT_TRUE(isAchievementBitSet(53));
    EXPECT_EQ(readI32(liveBlock(), kPendingAchievement), -1);
    EXPECT_EQ(readU32(liveBlock(), kPendingAchievementFlag), 0u);
}
