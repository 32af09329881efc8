#include "system/save/GameRecords.h"

#include "support/temp_dir.h"
#include "system/file/ErrorLog.h"
#include "system/flags/GameFlags.h"
#include "system/save/SaveBlock.h"
#include "system/save/SaveData.h"
#include "system/save/save_test_support.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace SaveBlock;
using SaveData::Loadout;
using SaveData::ManagerState;

namespace {

uint32_t gPhase = 0x310;

constexpr int64_t S = -1;  // the stored word
// The fixed words of each player mode: weaponNo, equipA, equipB, equipC.
constexpr int64_t kFixed[10][4] = {
    {S, S, S, S}, {9, 0, 0, 0}, {S, S, S, S}, {S, S, S, S}, {S, 5, 0, S},
    {5, 5, 0, S}, {0, S, 0, 0}, {0, 5, 0, 0}, {10, 0, S, S}, {11, 0, S, S},
};

uint32_t errorCount()
{
    uint32_t n = 0;
    while (Hw::cErrorLog::instance().newestRecord(n)) ++n;
    return n;
}

class GameRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&gSaveWork, 0, sizeof gSaveWork);
        gPhase = 0x310;
        GameHooks hooks;
        hooks.currentPhase = [] { return gPhase; };
        setGameHooks(hooks);
        Hw::cErrorLog::instance().clear();
    }
    void TearDown() override { setGameHooks(GameHooks{}); }

    // Distinct words in every slot set: main 3/0x1A/0x1B, story 8
    // 4/0x2A/0x2B, story 9 6/0x3A/0x3B, sub weapon 2.
    static void fillSlotSets()
    {
        uint8_t* b = liveBlock();
        writeU32(b, kMainWeapon, 3);
        writeU32(b, kLoadoutWordA, 0x1A);
        writeU32(b, kLoadoutWordB, 0x1B);
        writeU32(b, kStory8MainWeapon, 4);
        writeU32(b, kStory8WordA, 0x2A);
        writeU32(b, kStory8WordB, 0x2B);
        writeU32(b, kStory9MainWeapon, 6);
        writeU32(b, kStory9WordA, 0x3A);
        writeU32(b, kStory9WordB, 0x3B);
        writeU32(b, kSubWeapon, 2);
    }
    static void equipSkill(uint32_t item, uint8_t state = 3, uint8_t equipped = 1)
    {
        uint8_t* record = liveBlock() + kItemRecords + item * kItemRecordSize;
        record[0] = state;
        record[1] = equipped;
    }
};

}  // namespace

TEST_F(GameRecordsTest, LoadoutOffsetsAreThoseOfTheCustomizationRecord)
{
    EXPECT_EQ(kMainWeapon, 18560u + 8232u);
    EXPECT_EQ(kSubWeapon, 18560u + 8236u);
    EXPECT_EQ(kLoadoutWordA, 18560u + 8240u);
    EXPECT_EQ(kLoadoutWordB, 18560u + 8244u);
    EXPECT_EQ(kStory8WordB, 18560u + 8492u);
    EXPECT_EQ(kStory8WordA, 18560u + 8496u);
    EXPECT_EQ(kStory8MainWeapon, 18560u + 8500u);
    EXPECT_EQ(kStory9WordB, 18560u + 8512u);
    EXPECT_EQ(kStory9WordA, 18560u + 8516u);
    EXPECT_EQ(kStory9MainWeapon, 18560u + 8520u);
    EXPECT_EQ(kBestResults + 49 * 192 + 192, 10624u);
}

TEST_F(GameRecordsTest, ReadLoadoutOverModesAndStories)
{
    fillSlotSets();
    const auto& fixed = kFixed;
    struct Set {
        uint32_t weapon, wordA, wordB;
    };
    const Set main{3, 0x1A, 0x1B}, story8{4, 0x2A, 0x2B}, story9{6, 0x3A, 0x3B};
    for (uint32_t phase : {0x310u, 0xC10u, 0xD10u}) {
        gPhase = phase;
        for (uint32_t mode = 0; mode < 10; ++mode) {
            const Set& set = (phase & 0xF00) == 0xC00 || mode == 8   ? story8
                             : (phase & 0xF00) == 0xD00 || mode == 9 ? story9
                                                                    : main;
            const uint32_t stored[4] = {set.weapon, 2, set.wordA, set.wordB};
            Loadout l;
            SaveData::readLoadout(l, mode);
            const uint32_t got[4] = {l.weaponNo, l.equipA, l.equipB, l.equipC};
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ(got[w], fixed[mode][w] == S ? stored[w] : uint32_t(fixed[mode][w]))
                    << std::hex << "phase " << phase << std::dec << " mode " << mode << " word " << w;
        }
    }
}

TEST_F(GameRecordsTest, AStoredWeaponEightReadsAsZero)
{
    writeU32(liveBlock(), kMainWeapon, 8);
    Loadout l;
    SaveData::readLoadout(l, 0);
    EXPECT_EQ(l.weaponNo, 0u);
    SaveData::readLoadout(l, 3);
    EXPECT_EQ(l.weaponNo, 0u);
    SaveData::readLoadout(l, 1);
    EXPECT_EQ(l.weaponNo, 9u);
    writeU32(liveBlock(), kMainWeapon, 7);
    SaveData::readLoadout(l, 0);
    EXPECT_EQ(l.weaponNo, 7u);
}

TEST_F(GameRecordsTest, EachEquippedSkillGivesItsTechniqueBit)
{
    const uint32_t bits[14] = {0x1000, 0x800, 0x1, 0x8, 0x2, 0x2000, 0x10, 0x4, 0x20, 0x80, 0x40, 0x100, 0x200, 0x400};
    for (uint32_t item = 37; item <= 50; ++item) {
        std::memset(liveBlock() + kItemRecords, 0, 257 * kItemRecordSize);
        equipSkill(item);
        Loadout l;
        SaveData::readLoadout(l, 0);
        EXPECT_EQ(l.techniqueFlags, bits[item - 37]) << item;
        EXPECT_EQ(SaveData::techniqueBitOfSkill(item), bits[item - 37]);
        // Bought but not equipped, or equipped but not bought: no bit.
        equipSkill(item, 3, 0);
        SaveData::readLoadout(l, 0);
        EXPECT_EQ(l.techniqueFlags, 0u) << item;
        equipSkill(item, 2, 1);
        SaveData::readLoadout(l, 0);
        EXPECT_EQ(l.techniqueFlags, 0u) << item;
    }
    EXPECT_EQ(SaveData::techniqueBitOfSkill(36), 0u);
    EXPECT_EQ(SaveData::techniqueBitOfSkill(51), 0u);
}

TEST_F(GameRecordsTest, TechniqueFlagsAreOffInSomeModesAndPhases)
{
    for (uint32_t item = 37; item <= 50; ++item) equipSkill(item);
    struct Case {
        uint32_t phase, mode, flags;
    } cases[] = {
        {0x310, 0, 0x3FFF}, {0x310, 3, 0x3FFF}, {0x310, 1, 0}, {0xC10, 8, 0}, {0xD10, 9, 0},
        {0xC08, 0, 0},      {0xC09, 0, 0},      {0xEF5, 0, 0}, {0xEF3, 6, 0}, {0xEF8, 6, 0x3FFF},
        {0xD20, 0, 0},      {0xD21, 0, 0},      {0xD22, 0, 0x3FFF},
    };
    for (const Case& c : cases) {
        gPhase = c.phase;
        Loadout l;
        SaveData::readLoadout(l, c.mode);
        EXPECT_EQ(l.techniqueFlags, c.flags) << std::hex << c.phase << " mode " << c.mode;
    }
}

TEST_F(GameRecordsTest, StoreThenReadRoundTripsPerMode)
{
    // Which words a mode stores: weaponNo, equipA, equipB, equipC.
    const bool stores[10][4] = {
        {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1},
        {0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1},
    };
    for (uint32_t mode = 0; mode < 10; ++mode) {
        gPhase = mode == 8 ? 0xC10 : mode == 9 ? 0xD10 : 0x310;
        std::memset(liveBlock(), 0, kSize);
        Loadout before;
        SaveData::readLoadout(before, mode);
        const Loadout in{7, 3, 0x55, 0x66, 0};
        SaveData::storeLoadout(in, mode);
        Loadout out;
        SaveData::readLoadout(out, mode);
        const uint32_t want[4] = {in.weaponNo, in.equipA, in.equipB, in.equipC};
        const uint32_t got[4] = {out.weaponNo, out.equipA, out.equipB, out.equipC};
        const uint32_t was[4] = {before.weaponNo, before.equipA, before.equipB, before.equipC};
        for (int w = 0; w < 4; ++w) {
            const uint32_t expected = kFixed[mode][w] != S ? uint32_t(kFixed[mode][w]) : stores[mode][w] ? want[w] : was[w];
            EXPECT_EQ(got[w], expected) << "mode " << mode << " word " << w;
        }
        // The stored words themselves, fixed values or not.
        const uint32_t weaponAt = mode == 8 ? kStory8MainWeapon : mode == 9 ? kStory9MainWeapon : kMainWeapon;
        EXPECT_EQ(readU32(liveBlock(), weaponAt), stores[mode][0] ? 7u : 0u) << "mode " << mode;
        EXPECT_EQ(readU32(liveBlock(), kSubWeapon), stores[mode][1] ? 3u : 0u) << "mode " << mode;
    }
}

TEST_F(GameRecordsTest, StoredWordsLandInTheirStorysSlots)
{
    const Loadout in{7, 3, 0x55, 0x66, 0};
    struct Case {
        uint32_t phase, weapon, wordA, wordB;
    } cases[] = {
        {0x310, kMainWeapon, kLoadoutWordA, kLoadoutWordB},
        {0xC10, kStory8MainWeapon, kStory8WordA, kStory8WordB},
        {0xD10, kStory9MainWeapon, kStory9WordA, kStory9WordB},
    };
    for (const Case& c : cases) {
        std::memset(liveBlock(), 0, kSize);
        gPhase = c.phase;
        SaveData::storeLoadout(in, 0);
        EXPECT_EQ(readU32(liveBlock(), c.weapon), 7u) << std::hex << c.phase;
        EXPECT_EQ(readU32(liveBlock(), kSubWeapon), 3u);
        EXPECT_EQ(readU32(liveBlock(), c.wordA), 0x55u);
        EXPECT_EQ(readU32(liveBlock(), c.wordB), 0x66u);
        // Nothing else of the block changed.
        uint32_t nonZero = 0;
        for (uint32_t o = 0; o < kSize; o += 4) nonZero += readU32(liveBlock(), o) != 0;
        EXPECT_EQ(nonZero, 4u);
    }
}

TEST_F(GameRecordsTest, AModeOutsideTheTableReadsTheMainSetAndStoresNothing)
{
    fillSlotSets();
    gPhase = 0x310;
    std::vector<uint8_t> before(liveBlock(), liveBlock() + kSize);
    const uint32_t logged = errorCount();
    Loadout l;
    SaveData::readLoadout(l, 10);
    EXPECT_EQ(l.weaponNo, 3u);
    EXPECT_EQ(l.equipB, 0x1Au);
    EXPECT_EQ(l.equipC, 0x1Bu);
    SaveData::storeLoadout(Loadout{1, 1, 1, 1, 0}, 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(before.data(), liveBlock(), kSize), 0);
    EXPECT_EQ(errorCount(), logged + 2);
}

TEST_F(GameRecordsTest, AZeroBlockReadsAsDefaults)
{
    Loadout l{9, 9, 9, 9, 9};
    SaveData::readLoadout(l, 0);
    EXPECT_EQ(l, Loadout{});
    EXPECT_EQ(SaveData::storedPoints(), 0u);
    EXPECT_EQ(SaveData::foundHealthUpgrades(), 0);
    EXPECT_EQ(SaveData::foundChargeUpgrades(), 0);
    EXPECT_EQ(SaveData::weaponUsedFlag(), 0u);
    EXPECT_FALSE(SaveData::isCostumeEventMarked(10));
    EXPECT_FALSE(SaveData::isRecording());
    EXPECT_FALSE(SaveData::hasCheckpointPhaseRecord());
    EXPECT_EQ(SaveData::readPhaseRecord().nameHash, 0u);
    EXPECT_EQ(SaveData::totalTime(), 0.0f);
    uint32_t words[48];
    ASSERT_TRUE(SaveData::readBestResult(0, 0, words));
    for (uint32_t w : words) EXPECT_EQ(w, 0u);
    EXPECT_FALSE(SaveData::isBestResultUpdated(9, 4));
}

TEST_F(GameRecordsTest, PlayerValuesAndMarks)
{
    SaveData::setStoredPoints(12345);
    EXPECT_EQ(readU32(liveBlock(), kMoney), 12345u);
    SaveData::setStoredPoints(20000000);
    EXPECT_EQ(SaveData::storedPoints(), 9999999u);
    SaveData::setFoundHealthUpgrades(3);
    SaveData::setFoundChargeUpgrades(-1);
    EXPECT_EQ(readI32(liveBlock(), kFoundLife), 3);
    EXPECT_EQ(SaveData::foundChargeUpgrades(), -1);
    SaveData::setWeaponUsedFlag(1);
    EXPECT_EQ(readU32(liveBlock(), 18560 + 8472), 1u);
    EXPECT_FALSE(SaveData::markCostumeEvent(9));
    EXPECT_FALSE(SaveData::markCostumeEvent(13));
    EXPECT_TRUE(SaveData::markCostumeEvent(11));
    EXPECT_FALSE(SaveData::markCostumeEvent(11));
    EXPECT_TRUE(SaveData::isCostumeEventMarked(11));
    EXPECT_FALSE(SaveData::isCostumeEventMarked(10));
    EXPECT_EQ(readU32(liveBlock(), kCostumeMarks + 4), 1u);
}

TEST_F(GameRecordsTest, PhaseRecordAndItsCheckpointCopy)
{
    SaveData::PhaseRecord r;
    r.nameHash = 0x1234567;
    r.time = 12.5f;
    r.points = 300;
    r.kills = 4;
    r.extra[2] = 9;
    SaveData::writePhaseRecord(r);
    EXPECT_EQ(readU32(liveBlock(), kGamePhaseRecord), 0x1234567u);
    EXPECT_EQ(std::bit_cast<float>(readU32(liveBlock(), kGamePhaseRecord + 4)), 12.5f);
    EXPECT_EQ(readU32(liveBlock(), kGamePhaseRecord + 44), 9u);
    // The saved position's phase code is another record.
    EXPECT_EQ(readU32(liveBlock(), kPhaseRecord), 0u);

    EXPECT_FALSE(SaveData::hasCheckpointPhaseRecord());
    SaveData::setCheckpointDamaged();  // no checkpoint: nothing
    EXPECT_EQ(readU32(liveBlock(), kCheckpointRecord + 24), 0u);
    SaveData::storeCheckpointPhaseRecord();
    EXPECT_TRUE(SaveData::hasCheckpointPhaseRecord());
    SaveData::setCheckpointDamaged();
    EXPECT_EQ(SaveData::readCheckpointPhaseRecord().damaged, 1u);

    SaveData::PhaseRecord later = r;
    later.points = 999;
    later.time = 40.0f;
    SaveData::writePhaseRecord(later);
    SaveData::restoreCheckpointPhaseRecord();
    SaveData::PhaseRecord back = SaveData::readPhaseRecord();
    EXPECT_EQ(back.points, 300);
    EXPECT_EQ(back.time, 12.5f);
    EXPECT_EQ(back.damaged, 1u);
    EXPECT_EQ(back.extra[2], 9u);

    SaveData::setRecordExtra(1, 5);
    SaveData::setRecordExtra(2, 5);  // no third extra
    EXPECT_EQ(SaveData::recordExtra(1), 5u);
    EXPECT_EQ(SaveData::recordExtra(2), 0u);
    SaveData::setRecording(true);
    EXPECT_TRUE(SaveData::isRecording());
}

TEST_F(GameRecordsTest, TotalsAreTheRunningChapterRecord)
{
    SaveData::setTotalTime(3599999.0f);
    SaveData::setTotalWord(3, 777);
    SaveData::setTotalWord(48, 1);  // past the block's 48 words
    EXPECT_EQ(std::bit_cast<float>(readU32(liveBlock(), 29024)), 3599999.0f);
    EXPECT_EQ(readU32(liveBlock(), 29024 + 12), 777u);
    EXPECT_EQ(readU32(liveBlock(), 29024 + 192), 0u);
    uint32_t words[48];
    SaveData::readTotals(words);
    EXPECT_EQ(words[3], 777u);
    EXPECT_EQ(SaveData::totalWord(48), 0u);
}

TEST_F(GameRecordsTest, BestResultsRefuseEntriesOutsideTheTable)
{
    uint32_t words[48];
    for (uint32_t i = 0; i < 48; ++i) words[i] = 100 + i;
    struct Case {
        int32_t chapter, difficulty;
        bool ok;
    } cases[] = {{0, 0, true}, {9, 4, true}, {3, 2, true}, {-1, 0, false}, {10, 0, false},
                 {0, -1, false}, {0, 5, false}, {12, 3, false}, {0x7FFFFFFF, 0, false}};
    for (const Case& c : cases) {
        std::memset(liveBlock(), 0, kSize);
        const uint32_t logged = errorCount();
        EXPECT_EQ(SaveData::writeBestResult(c.chapter, c.difficulty, words), c.ok) << c.chapter << "," << c.difficulty;
        EXPECT_EQ(SaveData::markBestResultUpdated(c.chapter, c.difficulty), c.ok);
        EXPECT_EQ(SaveData::isBestResultUpdated(c.chapter, c.difficulty), c.ok);
        uint32_t back[48] = {};
        EXPECT_EQ(SaveData::readBestResult(c.chapter, c.difficulty, back), c.ok);
        if (c.ok) {
            const uint32_t at = kBestResults + uint32_t(c.chapter * 5 + c.difficulty) * 192;
            EXPECT_EQ(readU32(liveBlock(), at), 100u);
            EXPECT_EQ(back[47], 147u);
            EXPECT_EQ(readU32(liveBlock(), kResultMarks + uint32_t(c.chapter * 5 + c.difficulty) * 4), 1u);
            // The rank word is the one the cleared queries read.
            EXPECT_TRUE(chapterCleared(uint32_t(c.chapter), uint32_t(c.difficulty)));
            EXPECT_TRUE(SaveData::clearBestResultUpdated(c.chapter, c.difficulty));
            EXPECT_FALSE(SaveData::isBestResultUpdated(c.chapter, c.difficulty));
            EXPECT_EQ(errorCount(), logged);
        } else {
            // Nothing written anywhere, every refusal logged.
            for (uint32_t o = 0; o < kSize; o += 4) ASSERT_EQ(readU32(liveBlock(), o), 0u) << o;
            EXPECT_EQ(back[0], 0u);
            EXPECT_GE(errorCount(), logged + 1);
        }
    }
}

// ---------------------------------------------------------------------------
// With the save file.

namespace {

class GameRecordsSaveTest : public GameRecordsTest {
protected:
    savetest::SaveEnvironment environment;
    testsupport::TempDir dir;
    testsupport::ScopedEnv env{"QTX_SAVE_DIR", dir.path() + "/QTX/SaveData"};

    void SetUp() override
    {
        GameRecordsTest::SetUp();
        clearGameFlagB(kUnlockSwitchFlagB);
        ASSERT_TRUE(environment.ok());
        ASSERT_TRUE(SaveData::startup(&environment.heap()));
    }
    void TearDown() override
    {
        SaveData::waitForThread();
        SaveData::shutdown();
        GameRecordsTest::TearDown();
    }
    static int settle(int limit = 1000) { return savetest::settle(limit); }
};

}  // namespace

TEST_F(GameRecordsSaveTest, RecordsSurviveASaveAndLoadByteForByte)
{
    ASSERT_TRUE(SaveData::manager().newGame(2));
    fillSlotSets();
    equipSkill(41);
    SaveData::storeLoadout(Loadout{5, 4, 0x77, 0x88, 0}, 0);
    SaveData::setStoredPoints(4242);
    SaveData::setFoundHealthUpgrades(2);
    SaveData::setFoundChargeUpgrades(1);
    SaveData::setWeaponUsedFlag(1);
    SaveData::markCostumeEvent(12);
    SaveData::PhaseRecord r;
    r.nameHash = 77;
    r.time = 3.25f;
    SaveData::writePhaseRecord(r);
    SaveData::storeCheckpointPhaseRecord();
    SaveData::setRecordExtra(0, 6);
    SaveData::setRecording(true);
    SaveData::setTotalTime(61.5f);
    uint32_t words[48];
    for (uint32_t i = 0; i < 48; ++i) words[i] = i * 3 + 1;
    ASSERT_TRUE(SaveData::writeBestResult(4, 2, words));
    ASSERT_TRUE(SaveData::markBestResultUpdated(4, 2));
    // A kind-5 checkpoint takes the head and the battle record; kind 0
    // (the game-work request) takes the whole block.
    ASSERT_TRUE(SaveData::requestSave(0, 0));
    settle();
    std::vector<uint8_t> saved(copyB(), copyB() + kSize);

    std::memset(&gSaveWork, 0, sizeof gSaveWork);
    ASSERT_TRUE(SaveData::manager().loadSlot(2));
    settle();
    EXPECT_EQ(std::memcmp(liveBlock(), saved.data(), kSize), 0);
    Loadout l;
    SaveData::readLoadout(l, 0);
    EXPECT_EQ(l, (Loadout{5, 4, 0x77, 0x88, 0x2}));
    EXPECT_EQ(SaveData::storedPoints(), 4242u);
    EXPECT_TRUE(SaveData::isCostumeEventMarked(12));
    EXPECT_EQ(SaveData::readPhaseRecord().time, 3.25f);
    EXPECT_EQ(SaveData::readCheckpointPhaseRecord().nameHash, 77u);
    EXPECT_EQ(SaveData::recordExtra(0), 6u);
    EXPECT_TRUE(SaveData::isRecording());
    EXPECT_EQ(SaveData::totalTime(), 61.5f);
    uint32_t back[48];
    ASSERT_TRUE(SaveData::readBestResult(4, 2, back));
    EXPECT_EQ(std::memcmp(back, words, sizeof words), 0);
    EXPECT_TRUE(SaveData::isBestResultUpdated(4, 2));
}

TEST_F(GameRecordsSaveTest, SaveRequestPermissionByPhaseAndKind)
{
    ASSERT_TRUE(SaveData::manager().newGame(0));
    struct Phase {
        uint32_t phase;
        bool vr;
    } phases[] = {{0x310, false}, {0xA10, false}, {0xC05, true}, {0xC10, false}, {0xC71, true},
                  {0xD20, true},  {0xD21, true},  {0xD75, true}, {0xE00, true},  {0xEF5, true}};
    for (const Phase& p : phases) {
        for (uint32_t kind = 0; kind < 10; ++kind) {
            if (kind == 2) continue;  // a new game: covered by the block's own tests
            gPhase = p.phase;
            const bool allowed = !p.vr || (kind >= 4 && kind <= 7) || (p.phase == 0xD20 && kind == 0);
            SaveData::manager().setAskToSave(true);
            EXPECT_EQ(SaveData::requestSave(kind, 5), allowed) << std::hex << p.phase << std::dec << " kind " << kind;
            EXPECT_EQ(SaveData::manager().tag(), 5);
            // A permitted kind other than 4 and 6 takes the pending mark.
            EXPECT_EQ(SaveData::isSaveDirty(), !allowed || kind == 4 || kind == 6)
                << std::hex << p.phase << std::dec << " kind " << kind;
            EXPECT_EQ(SaveData::isSaveBusy(), allowed);
            if (allowed) {
                EXPECT_EQ(SaveData::manager().state(), ManagerState::Saving);
                EXPECT_EQ(SaveData::manager().countdown(), 120u);
                // A second request while saving marks a follow-up save.
                EXPECT_TRUE(SaveData::requestSave(kind, 5));
                EXPECT_TRUE(SaveData::manager().saveAgain());
            }
            settle();
            EXPECT_FALSE(SaveData::isSaveBusy());
            EXPECT_FALSE(SaveData::manager().saveAgain());
        }
    }
}

TEST_F(GameRecordsSaveTest, ResultsChangedOnlyWithASelectedSlot)
{
    SaveData::clearResultsChanged();
    SaveData::notifyResultsChanged();
    EXPECT_FALSE(SaveData::resultsChanged());
    ASSERT_TRUE(SaveData::manager().newGame(1));
    SaveData::notifyResultsChanged();
    EXPECT_TRUE(SaveData::resultsChanged());
    SaveData::clearResultsChanged();
    EXPECT_FALSE(SaveData::resultsChanged());
    SaveData::markSaveDirty();
    EXPECT_TRUE(SaveData::isSaveDirty());
}
