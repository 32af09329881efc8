#include "system/save/SaveData.h"
#include "support/temp_dir.h"
#include "system/save/save_test_support.h"
#include "support/odd_files.h"

#include "system/file/ErrorLog.h"
#include "system/flags/GameFlags.h"
#include "system/service/PlatformService.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>
#include <vector>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using SaveData::kFileSize;
using SaveData::kSlotSize;
using SaveData::ManagerState;

namespace {

uint32_t gPhase = 0;

std::string blockOf(uint8_t fill, uint32_t phase = 0x310)
{
    std::string b(kSlotSize, static_cast<char>(fill));
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    SaveBlock::writeU32(p, SaveBlock::kSlotInUse, 1);
    SaveBlock::writeU32(p, SaveBlock::kPhaseRecord, phase);
    SaveBlock::writeU32(p, SaveBlock::kEpisodePhase, 0);
    return b;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The newest message of the engine's error log ("" when none).
std::string newestError()
{
    const Hw::cErrorLog::Record* r = Hw::cErrorLog::instance().newestRecord(0);
    return r ? std::string(r->text) : std::string();
}

class SaveFileTest : public ::testing::Test {
protected:
    savetest::SaveEnvironment environment;
    TempDir dir;
    ScopedEnv env{"QTX_SAVE_DIR", dir.path() + "/QTX/SaveData"};

    std::string folder() const { return dir.path() + "/QTX/SaveData"; }
    std::string file() const { return folder() + "/QTX.sav"; }

    void SetUp() override
    {
        std::memset(&SaveBlock::gSaveWork, 0, sizeof SaveBlock::gSaveWork);
        gPhase = 0;
        SaveBlock::GameHooks hooks;
        hooks.currentPhase = [] { return gPhase; };
        SaveBlock::setGameHooks(hooks);
        clearGameFlagB(SaveBlock::kUnlockSwitchFlagB);
        ASSERT_TRUE(environment.ok());
        ASSERT_TRUE(SaveData::startup(&environment.heap()));
    }
    void TearDown() override
    {
        SaveData::waitForThread();
        SaveData::shutdown();
        SaveBlock::setGameHooks({});
        clearGameFlagB(SaveBlock::kUnlockSwitchFlagB);
    }

    void writeSaveFile(const std::string& content)
    {
        ASSERT_TRUE(std::filesystem::create_directories(folder()) || std::filesystem::is_directory(folder()));
        ASSERT_TRUE(testsupport::writeFile(file(), content));
    }
    std::string threeSlots() { return blockOf(0x11) + blockOf(0x22) + blockOf(0x33); }
    std::string fileBytes() { return testsupport::readFile(file()).value_or(std::string()); }

    // Runs a save of `block` into `slot` on its thread and waits for it.
    SaveData::Result save(uint32_t slot, const std::string& block)
    {
        SaveData::SlotSummary summary = SaveData::computeSummary(bytes(block));
        if (!SaveData::startSave(slot, bytes(block), summary)) return SaveData::Result::None;
        EXPECT_TRUE(SaveData::isBusy() || SaveData::lastResult() != SaveData::Result::None);
        SaveData::waitForThread();
        EXPECT_FALSE(SaveData::isBusy());
        return SaveData::lastResult();
    }
    SaveData::Result erase(uint32_t slot)
    {
        if (!SaveData::startDelete(slot)) return SaveData::Result::None;
        SaveData::waitForThread();
        return SaveData::lastResult();
    }
    static int settle(int limit = 1000) { return savetest::settle(limit); }
    void leftoverTemporaries()
    {
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
};

}  // namespace

TEST_F(SaveFileTest, FirstSaveCreatesTheWholeFileWithTheOtherSlotsEmpty)
{
    for (uint32_t slot = 0; slot < 3; ++slot) {
        std::filesystem::remove_all(folder());
        std::string block = blockOf(0x40 + uint8_t(slot));
        ASSERT_EQ(save(slot, block), SaveData::Result::Succeeded) << slot;
        std::string f = fileBytes();
        ASSERT_EQ(f.size(), kFileSize);
        for (uint32_t k = 0; k < 3; ++k) {
            std::string expected = k == slot ? block : std::string(kSlotSize, '\0');
            EXPECT_TRUE(f.compare(k * kSlotSize, kSlotSize, expected) == 0) << "slot " << slot << " region " << k;
        }
    }
}

TEST_F(SaveFileTest, SavingOneSlotKeepsTheOthersByteForByte)
{
    for (uint32_t slot = 0; slot < 3; ++slot) {
        std::string before = threeSlots();
        writeSaveFile(before);
        std::string block = blockOf(0x99);
        ASSERT_EQ(save(slot, block), SaveData::Result::Succeeded);
        std::string after = fileBytes();
        ASSERT_EQ(after.size(), kFileSize);
        for (uint32_t k = 0; k < 3; ++k) {
            const std::string& expected = k == slot ? block : before;
            uint32_t from = k == slot ? 0 : k * kSlotSize;
            EXPECT_TRUE(after.compare(k * kSlotSize, kSlotSize, expected, from, kSlotSize) == 0)
                << "slot " << slot << " region " << k;
        }
        // Image k holds slot k after the save.
        EXPECT_EQ(std::memcmp(SaveData::image(slot).block, block.data(), kSlotSize), 0);
    }
    leftoverTemporaries();
}

TEST_F(SaveFileTest, DeletingSlotOneZeroesExactlyItsBytes)
{
    std::string before = threeSlots();
    writeSaveFile(before);
    ASSERT_EQ(erase(1), SaveData::Result::Succeeded);
    std::string after = fileBytes();
    ASSERT_EQ(after.size(), kFileSize);
    for (uint32_t i = 0; i < kFileSize; ++i) {
        bool cleared = i >= 36576 && i <= 73151;
        ASSERT_EQ(after[i], cleared ? '\0' : before[i]) << i;
    }
}

TEST_F(SaveFileTest, DeletingWithoutAFileWritesNothing)
{
    ASSERT_EQ(erase(2), SaveData::Result::Succeeded);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SaveFileTest, ShortAndLongFilesAreReadWithinTheirBounds)
{
    struct Case {
        size_t size;
        bool whole[3];
    } cases[] = {
        {0, {false, false, false}},
        {100, {false, false, false}},
        {kSlotSize, {true, false, false}},
        {kSlotSize + 100, {true, false, false}},
        {2 * kSlotSize, {true, true, false}},
        {kFileSize - 1, {true, true, false}},
        {kFileSize, {true, true, true}},
        {kFileSize + 5000, {true, true, true}},
    };
    std::string full = threeSlots() + std::string(5000, '\x7F');
    for (const Case& c : cases) {
        writeSaveFile(full.substr(0, c.size));
        for (uint32_t slot = 0; slot < 3; ++slot) {
            ASSERT_TRUE(SaveData::startLoad(slot, nullptr));
            SaveData::stepLoad();  // step 0
            uint32_t size = 0;
            uint32_t inUse = SaveData::loadSlot(&size, kFileSize);
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(inUse, c.whole[slot] ? 1u : 0u) << c.size << " slot " << slot;
            const uint8_t* image = SaveData::image(0).block;
            if (c.whole[slot])
                EXPECT_EQ(std::memcmp(image, full.data() + slot * kSlotSize, kSlotSize), 0);
            else
                EXPECT_EQ(std::count(image, image + kSlotSize, 0), ptrdiff_t(kSlotSize));
            SaveData::stepLoad();
            SaveData::stepLoad();
            ASSERT_FALSE(SaveData::isBusy());
        }
    }
}

TEST_F(SaveFileTest, SavingOverAShortOrLongFileWritesThreeWholeSlots)
{
    std::string full = threeSlots();
    // Slot 1 is cut short: it reads as empty and is written as empty.
    writeSaveFile(full.substr(0, kSlotSize + 1000));
    std::string block = blockOf(0x55);
    ASSERT_EQ(save(2, block), SaveData::Result::Succeeded);
    std::string after = fileBytes();
    ASSERT_EQ(after.size(), kFileSize);
    EXPECT_TRUE(after.compare(0, kSlotSize, full, 0, kSlotSize) == 0);
    EXPECT_TRUE(after.compare(kSlotSize, kSlotSize, std::string(kSlotSize, '\0')) == 0);
    EXPECT_TRUE(after.compare(2 * kSlotSize, kSlotSize, block) == 0);

    writeSaveFile(full + std::string(777, 'x'));
    ASSERT_EQ(save(0, block), SaveData::Result::Succeeded);
    after = fileBytes();
    ASSERT_EQ(after.size(), kFileSize);
    EXPECT_TRUE(after.compare(kSlotSize, 2 * kSlotSize, full, kSlotSize, 2 * kSlotSize) == 0);
}

TEST_F(SaveFileTest, AWrongSizeFileIsKeptAsideOnceBeforeItIsReplaced)
{
    for (const std::string& damaged : {threeSlots().substr(0, kSlotSize + 1000), threeSlots() + "tail"}) {
        std::filesystem::remove_all(folder());
        writeSaveFile(damaged);
        Hw::cErrorLog::instance().clear();
        ASSERT_EQ(save(2, blockOf(0x55)), SaveData::Result::Succeeded);
        EXPECT_NE(newestError().find("kept as " + file() + ".bad-"), std::string::npos) << newestError();
        std::vector<std::string> kept;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            if (e.path().filename().string().rfind("QTX.sav.bad-", 0) == 0) kept.push_back(e.path().string());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(testsupport::readFile(kept[0]).value(), damaged);
        EXPECT_EQ(fileBytes().size(), kFileSize);
        // The new file is whole: the next save keeps nothing more aside.
        ASSERT_EQ(save(1, blockOf(0x66)), SaveData::Result::Succeeded);
        ASSERT_EQ(erase(0), SaveData::Result::Succeeded);
        size_t aside = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            aside += e.path().filename().string().rfind("QTX.sav.bad-", 0) == 0;
        EXPECT_EQ(aside, 1u);
        leftoverTemporaries();
    }
}

TEST_F(SaveFileTest, ADeleteOfADamagedFileKeepsItAsideToo)
{
    const std::string damaged = threeSlots().substr(0, 2 * kSlotSize);
    writeSaveFile(damaged);
    ASSERT_EQ(erase(0), SaveData::Result::Succeeded);
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(folder()))
        if (e.path().filename().string().rfind("QTX.sav.bad-", 0) == 0)
            found = testsupport::readFile(e.path().string()).value() == damaged;
    EXPECT_TRUE(found);
    EXPECT_EQ(fileBytes().size(), kFileSize);
}

TEST_F(SaveFileTest, SomethingElseInItsPlaceShowsEmptySlotsAndIsNeverWritten)
{
    std::filesystem::create_directories(folder());
    const char* reasons[] = {"a folder", "a FIFO", "a symbolic link to nowhere", "Permission denied"};
    for (testsupport::OddFile kind : testsupport::oddFileKinds()) {
        SCOPED_TRACE(testsupport::oddFileName(kind));
        ASSERT_TRUE(testsupport::makeOddFile(file(), kind));
        const std::string before = testsupport::describeFile(file());
        Hw::cErrorLog::instance().clear();
        uint32_t size = 1;
        EXPECT_EQ(SaveData::loadSlot(&size, kFileSize), 0u);  // at once, even for a FIFO
        EXPECT_EQ(size, 0u);
        EXPECT_NE(newestError().find(reasons[int(kind)]), std::string::npos) << newestError();
        EXPECT_EQ(save(0, blockOf(1)), SaveData::Result::Failed);
        EXPECT_NE(newestError().find("nothing was saved"), std::string::npos) << newestError();
        EXPECT_EQ(erase(1), SaveData::Result::Failed);
        EXPECT_EQ(testsupport::describeFile(file()), before);
        testsupport::removeOddFile(file());
        leftoverTemporaries();
    }
}

TEST_F(SaveFileTest, TemporariesOfInterruptedSavesGoAtStartUp)
{
    std::filesystem::create_directories(folder());
    const std::vector<std::string> stale = {"QTX.sav.tmp-a1B2c3", "QTX.sav.tmp-zzzzzz", "GraphicOption.tmp-Q9w8E7"};
    const std::vector<std::string> kept = {"QTX.sav.tmp-toolong7", "QTX.sav.tmp-", "other.tmp-abcdef", "QTX.sav"};
    for (const auto& name : stale) ASSERT_TRUE(testsupport::writeFile(folder() + "/" + name, "half"));
    for (const auto& name : kept) ASSERT_TRUE(testsupport::writeFile(folder() + "/" + name, "keep"));
    ASSERT_TRUE(testsupport::makeOddFile(folder() + "/QTX.sav.tmp-folder", testsupport::OddFile::Folder));
    SaveData::shutdown();
    ASSERT_TRUE(SaveData::startup(&environment.heap()));
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(folder() + "/" + name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(folder() + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(folder() + "/QTX.sav.tmp-folder"));
}

TEST_F(SaveFileTest, AFailedWriteIsReportedAndKeepsWhatWasThere)
{
    // The save folder is a file: no folder can be made.
    std::filesystem::create_directories(dir.path() + "/QTX");
    ASSERT_TRUE(testsupport::writeFile(folder(), "not a folder"));
    Hw::cErrorLog::instance().clear();
    EXPECT_EQ(save(0, blockOf(1)), SaveData::Result::Failed);
    EXPECT_NE(newestError().find("cannot create the save folder"), std::string::npos) << newestError();
    EXPECT_EQ(erase(0), SaveData::Result::Succeeded);  // nothing to delete
    EXPECT_EQ(testsupport::readFile(folder()).value(), "not a folder");

    // The save file's name is taken by a folder: it is left alone.
    std::filesystem::remove(folder());
    std::filesystem::create_directories(file() + "/inside");
    Hw::cErrorLog::instance().clear();
    EXPECT_EQ(save(1, blockOf(2)), SaveData::Result::Failed);
    EXPECT_NE(newestError().find("(a folder); nothing was saved"), std::string::npos) << newestError();
    EXPECT_TRUE(std::filesystem::is_directory(file() + "/inside"));
    leftoverTemporaries();
}

TEST_F(SaveFileTest, AReadOnlyFolderGivesAReportedFailure)
{
    std::string before = threeSlots();
    writeSaveFile(before);
    ASSERT_EQ(::chmod(folder().c_str(), 0555), 0);
    auto attempt = [this] {
        return save(0, blockOf(1)) == SaveData::Result::Failed && erase(1) == SaveData::Result::Failed;
    };
    bool failed = false;
    if (::geteuid() != 0) {
        failed = attempt();
    } else {
        // Permissions do not bind the superuser: try as an ordinary user in a
        // child process.
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::permissions(dir.path() + "/QTX", std::filesystem::perms(0755));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && attempt();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        failed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ::chmod(folder().c_str(), 0755);
    EXPECT_TRUE(failed);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(SaveFileTest, ASaveInterruptedAtAnyWriteLeavesThePreviousFile)
{
    // A file size limit makes the write fail part way, as a full disk does.
    std::string before = threeSlots();
    writeSaveFile(before);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(4096), rlim_t(kSlotSize), rlim_t(2 * kSlotSize),
                         rlim_t(kFileSize - 1)}) {
        rlimit small = saved;
        small.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        SaveData::Result saveResult = save(1, blockOf(0x77));
        SaveData::Result deleteResult = erase(2);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(saveResult, SaveData::Result::Failed) << limit;
        EXPECT_NE(newestError().find("the previous file is kept"), std::string::npos) << newestError();
        EXPECT_EQ(deleteResult, SaveData::Result::Failed) << limit;
        EXPECT_EQ(fileBytes(), before) << limit;
        leftoverTemporaries();
    }
    ::sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(save(1, blockOf(0x77)), SaveData::Result::Succeeded);
}

TEST_F(SaveFileTest, OperationsRefuseWhileOneRuns)
{
    ASSERT_TRUE(SaveData::startEnumerate());
    EXPECT_TRUE(SaveData::isBusy());
    EXPECT_EQ(SaveData::operation(), uint32_t(SaveData::kEnumerate));
    std::string block = blockOf(1);
    EXPECT_FALSE(SaveData::startSave(0, bytes(block), SaveData::emptySummary()));
    EXPECT_FALSE(SaveData::startDelete(0));
    EXPECT_FALSE(SaveData::startLoad(0, nullptr));
    EXPECT_FALSE(SaveData::startEnumerate());
    EXPECT_FALSE(SaveData::manager().enumerate());
    EXPECT_FALSE(SaveData::manager().loadSlot(0));
    for (int i = 0; i < 20 && SaveData::isBusy(); ++i) SaveData::update();
    EXPECT_FALSE(SaveData::isBusy());
    EXPECT_FALSE(SaveData::startSave(3, bytes(block), SaveData::emptySummary()));
    EXPECT_FALSE(SaveData::startDelete(3));
    EXPECT_FALSE(SaveData::manager().loadSlot(3));
}

TEST_F(SaveFileTest, EnumerateFillsTheSummariesOfSlotsInUse)
{
    std::string episode = blockOf(0, 0x310);
    SaveBlock::writeU32(reinterpret_cast<uint8_t*>(episode.data()), SaveBlock::kEpisodePhase, 0xC10);
    std::string main = blockOf(0, 0x520);
    SaveBlock::writeU32(reinterpret_cast<uint8_t*>(main.data()), SaveBlock::kPlayTime, 7199);
    writeSaveFile(main + std::string(kSlotSize, '\0') + episode);
    ASSERT_TRUE(SaveData::manager().enumerate());
    EXPECT_EQ(SaveData::manager().state(), ManagerState::Enumerating);
    int frames = settle();
    EXPECT_EQ(frames, 9);  // one step per frame: 0, then visit and load each slot, then done
    EXPECT_EQ(SaveData::manager().summary(0).chapter, 5);
    EXPECT_EQ(SaveData::manager().summary(0).playSeconds, 119u);
    EXPECT_EQ(SaveData::manager().summary(1).chapter, -1);
    EXPECT_EQ(SaveData::manager().summary(2).chapter, 8);
}

TEST_F(SaveFileTest, EnumerateWithoutAFileLeavesEmptySummaries)
{
    ASSERT_TRUE(SaveData::manager().enumerate());
    settle();
    for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(SaveData::manager().summary(k).chapter, -1);
}

TEST_F(SaveFileTest, LoadingASlotAppliesItToTheGame)
{
    std::string slot2 = blockOf(0x33, 0x420);
    writeSaveFile(blockOf(0x11) + blockOf(0x22) + slot2);
    setGameFlagB(SaveBlock::kUnlockSwitchFlagB);
    ASSERT_TRUE(SaveData::manager().loadSlot(2));
    EXPECT_EQ(SaveData::manager().state(), ManagerState::LoadFinished);
    settle();
    EXPECT_EQ(SaveData::manager().currentSlot(), 2);
    EXPECT_EQ(SaveData::manager().pendingSlot(), -1);
    std::string expected = slot2;
    for (uint8_t* b : {SaveBlock::copyA(), SaveBlock::copyB(), SaveBlock::liveBlock()}) {
        EXPECT_EQ(std::memcmp(b, expected.data(), SaveBlock::kUnlockByte), 0);
    }
    EXPECT_EQ(SaveBlock::liveBlock()[SaveBlock::kUnlockByte], 1);
}

TEST_F(SaveFileTest, CheckpointSaveRunsItsCountdown)
{
    EXPECT_FALSE(SaveData::requestSave(0, 3));  // no current slot
    ASSERT_TRUE(SaveData::manager().newGame(1));
    EXPECT_EQ(SaveData::manager().currentSlot(), 1);
    EXPECT_EQ(SaveData::manager().summary(1).chapter, 0);
    SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kPlayTime, 600);
    SaveData::manager().setAskToSave(true);
    ASSERT_TRUE(SaveData::requestSave(0, 3));
    EXPECT_EQ(SaveData::manager().tag(), 3);
    EXPECT_FALSE(SaveData::manager().askToSave());
    EXPECT_EQ(SaveData::manager().state(), ManagerState::Saving);
    EXPECT_EQ(SaveData::manager().countdown(), 120u);
    EXPECT_EQ(SaveData::manager().summary(1).playSeconds, 10u);
    SaveData::waitForThread();
    for (int frame = 1; frame < 120; ++frame) {
        SaveData::managerUpdate();
        ASSERT_EQ(SaveData::manager().state(), ManagerState::Saving) << frame;
    }
    SaveData::managerUpdate();
    EXPECT_EQ(SaveData::manager().state(), ManagerState::Idle);
    EXPECT_EQ(SaveData::lastResult(), SaveData::Result::Succeeded);
    std::string f = fileBytes();
    ASSERT_EQ(f.size(), kFileSize);
    EXPECT_EQ(std::memcmp(f.data() + kSlotSize, SaveBlock::copyB(), kSlotSize), 0);
    EXPECT_EQ(SaveBlock::readU32(bytes(f) + kSlotSize, SaveBlock::kSlotInUse), 1u);
    EXPECT_EQ(SaveBlock::readU32(bytes(f) + kSlotSize, SaveBlock::kPlayTime), 600u);
    EXPECT_TRUE(f.compare(0, kSlotSize, std::string(kSlotSize, '\0')) == 0);
}

TEST_F(SaveFileTest, ARequestDuringASaveIsSavedAfterIt)
{
    ASSERT_TRUE(SaveData::manager().newGame(0));
    ASSERT_TRUE(SaveData::requestSave(1, -1));
    SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kPlayTime, 1234);
    ASSERT_TRUE(SaveData::requestSave(1, -1));
    EXPECT_TRUE(SaveData::manager().saveAgain());
    SaveData::waitForThread();
    EXPECT_EQ(SaveBlock::readU32(bytes(fileBytes()), SaveBlock::kPlayTime), 0u);
    for (int frame = 0; frame < 120; ++frame) SaveData::managerUpdate();
    EXPECT_EQ(SaveData::manager().state(), ManagerState::Saving);
    EXPECT_FALSE(SaveData::manager().saveAgain());
    EXPECT_EQ(SaveData::manager().countdown(), 120u);
    settle();
    EXPECT_EQ(SaveBlock::readU32(bytes(fileBytes()), SaveBlock::kPlayTime), 1234u);
}

TEST_F(SaveFileTest, SpecialPhasesKeepCheckpointsOutOfTheFile)
{
    ASSERT_TRUE(SaveData::manager().newGame(0));
    gPhase = 0xC05;
    SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kPlayTime, 99);
    EXPECT_FALSE(SaveData::requestSave(0, 1));
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyA(), SaveBlock::kPlayTime), 99u);
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyB(), SaveBlock::kPlayTime), 0u);
    EXPECT_EQ(SaveData::manager().state(), ManagerState::Idle);
    // Kinds 4 to 7 save anywhere.
    EXPECT_TRUE(SaveData::requestSave(7, 1));
    settle();
    EXPECT_EQ(SaveBlock::readU32(bytes(fileBytes()), SaveBlock::kPlayTime), 99u);
}

TEST_F(SaveFileTest, MenuSavesCopyTheirPartsFirst)
{
    EXPECT_FALSE(SaveData::manager().saveOptions());  // no current slot
    ASSERT_TRUE(SaveData::manager().newGame(0));
    SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kOptions + 28, 3);
    SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kPlayTime, 60);
    ASSERT_TRUE(SaveData::manager().saveOptions());
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyB(), SaveBlock::kOptions + 28), 3u);
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyB(), SaveBlock::kPlayTime), 0u);
    settle();

    SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kBattleRecord, 8);
    ASSERT_TRUE(SaveData::manager().saveProgress());
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyB(), SaveBlock::kPlayTime), 60u);
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyB(), SaveBlock::kBattleRecord), 0u);
    settle();
    ASSERT_TRUE(SaveData::manager().saveProgressAndBattle());
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyB(), SaveBlock::kBattleRecord), 8u);
    settle();

    PlatformService::setPrimaryPad(2);
    SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kPhaseRecord, 0x310);
    ASSERT_TRUE(SaveData::manager().saveAfterReset());
    EXPECT_EQ(SaveData::manager().tag(), 0);
    EXPECT_EQ(PlatformService::primaryPad(), -1);
    EXPECT_EQ(SaveBlock::readU32(SaveBlock::copyB(), SaveBlock::kPhaseRecord), 0u);
    EXPECT_EQ(SaveBlock::readI32(SaveBlock::copyB(), SaveBlock::kProgressWord), -1);
    settle();
    EXPECT_EQ(SaveBlock::readI32(bytes(fileBytes()), SaveBlock::kProgressWord), -1);

    gPhase = 0xE10;
    EXPECT_FALSE(SaveData::manager().saveAfterReset());
    EXPECT_EQ(SaveData::manager().state(), ManagerState::Idle);
}

TEST_F(SaveFileTest, ManagerDeleteCopyAndNewGameOverASlot)
{
    writeSaveFile(threeSlots());
    ASSERT_TRUE(SaveData::manager().enumerate());
    settle();
    ASSERT_EQ(SaveData::manager().summary(1).chapter, 3);

    ASSERT_TRUE(SaveData::manager().deleteSlot(1));
    settle();
    EXPECT_EQ(SaveData::manager().summary(1).chapter, -1);
    EXPECT_TRUE(fileBytes().compare(kSlotSize, kSlotSize, std::string(kSlotSize, '\0')) == 0);

    ASSERT_TRUE(SaveData::manager().copySlot(0, 1));
    settle();
    std::string f = fileBytes();
    EXPECT_TRUE(f.compare(kSlotSize, kSlotSize, f, 0, kSlotSize) == 0);
    EXPECT_EQ(SaveData::manager().summary(1).chapter, 3);

    ASSERT_TRUE(SaveData::manager().newGameOverSlot(2));
    EXPECT_EQ(SaveData::manager().state(), ManagerState::NewGameOverDeleted);
    settle();
    EXPECT_EQ(SaveData::manager().currentSlot(), 2);
    f = fileBytes();
    EXPECT_EQ(SaveBlock::readU32(bytes(f) + 2 * kSlotSize, SaveBlock::kSlotInUse), 1u);
    EXPECT_EQ(SaveBlock::readU32(bytes(f) + 2 * kSlotSize, SaveBlock::kPhaseRecord), 0u);
    EXPECT_EQ(SaveBlock::readI32(bytes(f) + 2 * kSlotSize, SaveBlock::kPhaseResetWord), -1);
}

TEST_F(SaveFileTest, DeviceWaitAsksThenWaitsForTheDevicePart)
{
    EXPECT_EQ(SaveDeviceWait::state(), 0u);
    SaveDeviceWait::setRequestFlag();
    EXPECT_EQ(SaveDeviceWait::state(), 1u);
    SaveData::managerUpdate();
    EXPECT_EQ(SaveDeviceWait::state(), 2u);
    SaveData::managerUpdate();
    EXPECT_EQ(SaveDeviceWait::state(), 0u);
    EXPECT_EQ(SaveDeviceWait::requestOperation(), 2u);
}

TEST_F(SaveFileTest, TheFrameLoopRunsOnWhileTheSaveThreadWrites)
{
    ASSERT_TRUE(SaveData::manager().newGame(0));
    ASSERT_TRUE(SaveData::requestSave(0, 1));
    int frames = 0;
    bool requestedAgain = false;
    while (SaveData::manager().state() != ManagerState::Idle || SaveData::isBusy()) {
        SaveData::managerUpdate();
        ASSERT_LT(++frames, 5000);
        if (SaveData::manager().state() == ManagerState::Idle && !SaveData::isBusy()) break;
        SaveBlock::writeU32(SaveBlock::liveBlock(), SaveBlock::kPlayTime, uint32_t(frames));
        EXPECT_FALSE(SaveData::manager().enumerate());
        if (frames == 3) requestedAgain = SaveData::requestSave(7, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(requestedAgain);
    EXPECT_GE(frames, 240);  // two saves of at least 120 frames each
    EXPECT_EQ(SaveData::lastResult(), SaveData::Result::Succeeded);
    EXPECT_EQ(SaveBlock::readU32(bytes(fileBytes()), SaveBlock::kPlayTime), 3u);
}
