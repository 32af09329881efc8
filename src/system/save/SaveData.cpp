#include "system/save/SaveData.h"

#include "platform/paths.h"
#include "system/file/ErrorLog.h"
#include "system/flags/GameFlags.h"
#include "system/mem/ResourceHeaps.h"
#include "system/option/GraphicOption.h"
#include "system/os/UserFolders.h"
#include "system/service/PlatformGlue.h"
#include "system/service/PlatformService.h"
#include "system/thread/Thread.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace SaveData {

namespace {

// The process-wide save work.
struct Work {
    std::atomic<uint32_t> operation{kIdle};
    uint32_t enumerateStep = 0;
    bool visited[kSlotCount] = {};
    uint32_t loadStep = 0;
    uint32_t currentSlot = 0;
    uint8_t* loadDestination = nullptr;
    SlotSummary* summaries = nullptr;
    uint32_t thread = 0;  // engine id of the save or delete thread
    SlotImage images[kSlotCount] = {};
    std::atomic<uint32_t> result{uint32_t(Result::None)};
};
Work gWork;

constexpr uint32_t kThreadStackSize = 16384;

struct ThreadStart {
    const char* name;
    void (*body)();
};

void threadEntry(uintptr_t argument)
{
    const ThreadStart* start = reinterpret_cast<const ThreadStart*>(argument);
    pthread_setname_np(pthread_self(), start->name);
    start->body();
}

// Starts the save or delete thread on the engine's thread environment.
bool startThread(const ThreadStart& start)
{
    waitForThread();
    gWork.thread = Hw::Thread::create(&threadEntry, reinterpret_cast<uintptr_t>(&start), kThreadStackSize, 0,
                                      start.name, 0);
    if (gWork.thread == 0) {
        Hw::cErrorLog::instance().error("cannot start the thread \"%s\"", start.name);
        return false;
    }
    return true;
}

void endOperation(bool ok)
{
    gWork.result.store(uint32_t(ok ? Result::Succeeded : Result::Failed), std::memory_order_relaxed);
    gWork.operation.store(kIdle, std::memory_order_release);
}

void saveThread() { endOperation(writeAll(kFileSize)); }
void deleteThread() { endOperation(clearSlot()); }

constexpr ThreadStart kSaveThread{"DataSave", &saveThread};
constexpr ThreadStart kDeleteThread{"SaveDataDelete", &deleteThread};

enum class FileStatus { Present, Missing, Unreadable };

// Reads the save file. Anything other than a regular file the program may
// read (a folder, a FIFO, a link to nowhere, a file without permission) is
// Unreadable, with the reason in `why`, and is never written over.
FileStatus readSaveFile(std::string& bytes, std::string* why = nullptr)
{
    const std::string path = filePath();
    switch (platform::inspectFile(path, why)) {
    case platform::FileState::Missing: return FileStatus::Missing;
    case platform::FileState::Regular: break;
    default: return FileStatus::Unreadable;
    }
    // A file far beyond the save's size is damaged; it is not read whole.
    if (!platform::readWholeFile(path, bytes, why, size_t(kFileSize) * 16)) return FileStatus::Unreadable;
    return FileStatus::Present;
}

// A save file of another size than three slots is damaged: before anything
// replaces it, it is renamed aside ("QTX.sav.bad-<date>") so its bytes stay
// for the player. False when that fails (then nothing may be written).
bool keepDamagedFile(FileStatus status, const std::string& bytes)
{
    if (status != FileStatus::Present || bytes.size() == kFileSize) return true;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string path = filePath();
    std::string kept;
    if (!platform::renameAside(path, std::string(".bad-") + stamp, &kept)) {
        Hw::cErrorLog::instance().error("the save file %s is damaged (%zu bytes instead of %u) and cannot be "
                                        "renamed aside; nothing was saved",
                                        path.c_str(), bytes.size(), kFileSize);
        return false;
    }
    Hw::cErrorLog::instance().error("the save file %s was damaged (%zu bytes instead of %u); it is kept as %s and "
                                    "a new save file is written",
                                    path.c_str(), bytes.size(), kFileSize, kept.c_str());
    return true;
}

// Copies slot `slot` of a file image into `out`. A slot that does not lie
// wholly in the file reads as empty (zeros); false then.
bool slotOfFile(const std::string& bytes, uint32_t slot, uint8_t* out)
{
    size_t end = size_t(slot + 1) * kSlotSize;
    if (slot < kSlotCount && bytes.size() >= end) {
        std::memcpy(out, bytes.data() + end - kSlotSize, kSlotSize);
        return true;
    }
    std::memset(out, 0, kSlotSize);
    return false;
}

bool writeSaveFile(const uint8_t* data)
{
    std::string path = filePath();
    if (!platform::writeFileAtomic(path, data, kFileSize)) {
        Hw::cErrorLog::instance().error("cannot write the save file %s; the previous file is kept", path.c_str());
        return false;
    }
    return true;
}

bool unlockSwitchOn() { return testGameFlagB(SaveBlock::kUnlockSwitchFlagB); }

uint8_t countLevels(const uint8_t* block, uint32_t offset, uint32_t count, uint32_t extraOffset)
{
    uint32_t n = block[extraOffset];
    for (uint32_t k = 0; k < count; ++k)
        if (SaveBlock::readI32(block, offset + k * SaveBlock::kCollectionLevelStride) >= 3) ++n;
    return static_cast<uint8_t>(std::min<uint32_t>(n, 255));
}

}  // namespace

SlotSummary emptySummary()
{
    SlotSummary s{};
    s.chapter = -1;
    return s;
}

SlotSummary computeSummary(const uint8_t* block)
{
    SlotSummary s{};
    s.chapter = SaveBlock::getChapter(block);
    float seconds = float(SaveBlock::readU32(block, SaveBlock::kPlayTime)) * (1.0f / 60.0f);
    s.playSeconds = static_cast<uint32_t>(seconds);
    s.countA = countLevels(block, SaveBlock::kCollectionLevelsA, 4, SaveBlock::kExtraCountA);
    s.countB = countLevels(block, SaveBlock::kCollectionLevelsB, 5, SaveBlock::kExtraCountB);
    s.progress = SaveBlock::readU32(block, SaveBlock::kProgressWord);
    return s;
}

std::string folderPath() { return Hw::saveDataFolder(); }
std::string filePath() { return folderPath() + "/" + kFileName; }

uint32_t loadSlot(uint32_t* outSize, uint32_t /*size*/)
{
    uint8_t* image0 = gWork.images[0].block;
    std::string bytes, why;
    FileStatus status = readSaveFile(bytes, &why);
    if (outSize) *outSize = status == FileStatus::Present ? uint32_t(std::min<size_t>(bytes.size(), UINT32_MAX)) : 0;
    if (status == FileStatus::Unreadable)
        Hw::cErrorLog::instance().error("cannot read the save file %s (%s); its slots show as empty",
                                        filePath().c_str(), why.c_str());
    else if (status == FileStatus::Present && bytes.size() != kFileSize)
        Hw::cErrorLog::instance().error("the save file %s is damaged (%zu bytes instead of %u); the slots it does "
                                        "not hold whole show as empty",
                                        filePath().c_str(), bytes.size(), kFileSize);
    if (status != FileStatus::Present || !slotOfFile(bytes, gWork.currentSlot, image0)) {
        std::memset(image0, 0, kSlotSize);
        return 0;
    }
    return SaveBlock::readU32(image0, SaveBlock::kSlotInUse);
}

bool writeAll(uint32_t size)
{
    uint32_t slot = gWork.currentSlot;
    if (size != kFileSize || slot >= kSlotCount) {
        Hw::cErrorLog::instance().error("save refused: slot %u, size %u", slot, size);
        return false;
    }
    std::string folder = folderPath();
    if (!platform::makeDirectories(folder)) {
        Hw::cErrorLog::instance().error("cannot create the save folder %s; nothing was saved", folder.c_str());
        return false;
    }
    std::string bytes, why;
    const FileStatus status = readSaveFile(bytes, &why);
    if (status == FileStatus::Unreadable) {
        Hw::cErrorLog::instance().error("cannot read the save file %s (%s); nothing was saved", filePath().c_str(),
                                        why.c_str());
        return false;
    }
    if (!keepDamagedFile(status, bytes)) return false;
    // Arrange the images so that image k holds slot k: the new data moves to
    // its slot's image, the others come from the file (or are empty).
    SlotImage* img = gWork.images;
    if (slot != 0) img[slot] = img[0];
    for (uint32_t k = 0; k < kSlotCount; ++k) {
        if (k == slot) continue;
        slotOfFile(bytes, k, img[k].block);
    }
    std::vector<uint8_t> file(kFileSize);
    for (uint32_t k = 0; k < kSlotCount; ++k) std::memcpy(file.data() + k * kSlotSize, img[k].block, kSlotSize);
    return writeSaveFile(file.data());
}

bool clearSlot()
{
    uint32_t slot = gWork.currentSlot;
    std::string bytes, why;
    FileStatus status = readSaveFile(bytes, &why);
    if (status == FileStatus::Missing) return true;
    if (status == FileStatus::Unreadable || slot >= kSlotCount) {
        Hw::cErrorLog::instance().error("cannot read the save file %s (%s); nothing was deleted", filePath().c_str(),
                                        why.c_str());
        return false;
    }
    if (!keepDamagedFile(status, bytes)) return false;
    std::vector<uint8_t> file(kFileSize);
    for (uint32_t k = 0; k < kSlotCount; ++k) slotOfFile(bytes, k, file.data() + k * kSlotSize);
    std::memset(file.data() + slot * kSlotSize, 0, kSlotSize);
    PlatformGlue::cloudWriteFile(kFileName, file.data(), kFileSize);
    return writeSaveFile(file.data());
}

uint32_t loadFromCloud()
{
    constexpr int32_t kLimit = 16 << 20;
    int32_t size = PlatformGlue::cloudFileSize(kFileName);
    if (size <= 0 || size > kLimit) return loadSlot(nullptr, kFileSize);
    std::string bytes(size_t(size), '\0');
    int32_t got = PlatformGlue::cloudReadFile(kFileName, bytes.data(), uint32_t(size));
    if (got <= 0) return loadSlot(nullptr, kFileSize);
    bytes.resize(size_t(std::min(got, size)));
    uint8_t* image0 = gWork.images[0].block;
    if (!slotOfFile(bytes, gWork.currentSlot, image0)) return 0;
    uint32_t inUse = SaveBlock::readU32(image0, SaveBlock::kSlotInUse);
    if (inUse) {
        std::vector<uint8_t> file(kFileSize);
        for (uint32_t k = 0; k < kSlotCount; ++k) slotOfFile(bytes, k, file.data() + k * kSlotSize);
        std::string local;
        const FileStatus status = readSaveFile(local);
        if (status != FileStatus::Unreadable && keepDamagedFile(status, local) &&
            platform::makeDirectories(folderPath()))
            writeSaveFile(file.data());
    }
    return inUse;
}

void stepEnumerate()
{
    switch (gWork.enumerateStep) {
    case 0: gWork.enumerateStep = 1; break;
    case 1:
        gWork.enumerateStep = 3;
        for (uint32_t k = 0; k < kSlotCount; ++k) {
            if (gWork.visited[k]) continue;
            gWork.visited[k] = true;
            gWork.currentSlot = k;
            gWork.enumerateStep = 2;
            break;
        }
        break;
    case 2:
        if (loadSlot(nullptr, kFileSize) != 0 && gWork.summaries)
            gWork.summaries[gWork.currentSlot] = computeSummary(gWork.images[0].block);
        gWork.enumerateStep = 1;
        break;
    default: gWork.operation.store(kIdle, std::memory_order_release); break;
    }
}

void stepLoad()
{
    switch (gWork.loadStep) {
    case 0: gWork.loadStep = 1; break;
    case 1:
        loadSlot(nullptr, kFileSize);
        if (gWork.loadDestination) std::memcpy(gWork.loadDestination, gWork.images[0].block, kSlotSize);
        gWork.loadStep = 2;
        break;
    default:
        std::memcpy(SaveBlock::liveBlock(), gWork.images[0].block, kSlotSize);
        if (unlockSwitchOn()) SaveBlock::liveBlock()[SaveBlock::kUnlockByte] = 1;
        gWork.operation.store(kIdle, std::memory_order_release);
        break;
    }
}

void update()
{
    switch (gWork.operation.load(std::memory_order_acquire)) {
    case kEnumerate: stepEnumerate(); break;
    case kLoad: stepLoad(); break;
    default: break;
    }
}

bool isBusy() { return gWork.operation.load(std::memory_order_acquire) != kIdle; }
uint32_t operation() { return gWork.operation.load(std::memory_order_acquire); }
Result lastResult() { return Result(gWork.result.load(std::memory_order_relaxed)); }

void waitForThread()
{
    if (gWork.thread == 0) return;
    Hw::Thread::waitFor(gWork.thread);
    gWork.thread = 0;
}

const SlotImage& image(uint32_t index) { return gWork.images[index < kSlotCount ? index : 0]; }

bool startEnumerate()
{
    if (isBusy()) return false;
    gWork.enumerateStep = 0;
    for (bool& v : gWork.visited) v = false;
    gWork.operation.store(kEnumerate, std::memory_order_release);
    return true;
}

bool startLoad(uint32_t slot, uint8_t* destination)
{
    if (isBusy() || slot >= kSlotCount) return false;
    gWork.currentSlot = slot;
    gWork.loadDestination = destination;
    gWork.loadStep = 0;
    gWork.operation.store(kLoad, std::memory_order_release);
    return true;
}

bool startSave(uint32_t slot, const uint8_t* block, const SlotSummary& summary)
{
    if (isBusy() || slot >= kSlotCount || !block) return false;
    waitForThread();
    gWork.images[0].summary = summary;
    if (block != gWork.images[0].block) std::memmove(gWork.images[0].block, block, kSlotSize);
    gWork.currentSlot = slot;
    gWork.result.store(uint32_t(Result::None), std::memory_order_relaxed);
    gWork.operation.store(kSave, std::memory_order_release);
    if (!startThread(kSaveThread)) {
        endOperation(false);
        return false;
    }
    return true;
}

bool startDelete(uint32_t slot)
{
    if (isBusy() || slot >= kSlotCount) return false;
    waitForThread();
    gWork.currentSlot = slot;
    gWork.result.store(uint32_t(Result::None), std::memory_order_relaxed);
    gWork.operation.store(kDelete, std::memory_order_release);
    if (!startThread(kDeleteThread)) {
        endOperation(false);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The save-and-load manager.

SaveLoadManager& manager()
{
    static SaveLoadManager m;
    return m;
}

void SaveLoadManager::reset()
{
    state_ = ManagerState::Idle;
    askToSave_ = false;
    currentSlot_ = targetSlot_ = pendingSlot_ = -1;
    saveAgain_ = false;
    tag_ = -1;
    for (SlotSummary& s : summaries_) s = emptySummary();
    countdown_ = 0;
}

bool SaveLoadManager::idle() const { return state_ == ManagerState::Idle && !isBusy(); }

bool SaveLoadManager::startSaveOf(uint32_t slot, const uint8_t* block)
{
    SlotSummary summary = computeSummary(block);
    if (!startSave(slot, block, summary)) return false;
    summaries_[slot] = summary;
    countdown_ = kSaveCountdownFrames;
    state_ = ManagerState::Saving;
    return true;
}

bool SaveLoadManager::saveCurrent()
{
    if (currentSlot_ < 0) return false;
    if (state_ != ManagerState::Idle || isBusy()) {
        saveAgain_ = true;
        return true;
    }
    pendingSlot_ = currentSlot_;
    SaveBlock::writeU32(SaveBlock::copyB(), SaveBlock::kSlotInUse, 1);
    std::memcpy(image_.bytes, SaveBlock::copyB(), kSlotSize);
    if (!startSaveOf(uint32_t(currentSlot_), image_.bytes)) {
        pendingSlot_ = -1;
        return false;
    }
    return true;
}

void SaveLoadManager::finish()
{
    state_ = ManagerState::Idle;
    pendingSlot_ = -1;
}

void SaveLoadManager::step()
{
    if (state_ == ManagerState::Saving && countdown_ > 0) --countdown_;
    update();
    if (isBusy()) return;
    waitForThread();
    switch (state_) {
    case ManagerState::Saving:
        if (countdown_ > 0) break;
        finish();
        if (saveAgain_) {
            saveAgain_ = false;
            saveCurrent();
        }
        break;
    case ManagerState::LoadFinished:
        SaveBlock::newGame(SaveBlock::gSaveWork);
        // An empty slot leaves the fresh new game in place.
        if (SaveBlock::readU32(image_.bytes, SaveBlock::kSlotInUse) != 0) SaveBlock::apply(image_.bytes);
        currentSlot_ = pendingSlot_;
        finish();
        break;
    case ManagerState::NewGameOverDeleted:
        SaveBlock::newGame(SaveBlock::gSaveWork);
        currentSlot_ = pendingSlot_;
        std::memcpy(SaveBlock::copyA(), SaveBlock::liveBlock(), kSlotSize);
        if (SaveBlock::isSaveAllowed(0)) std::memcpy(SaveBlock::copyB(), SaveBlock::liveBlock(), kSlotSize);
        finish();
        saveCurrent();
        break;
    case ManagerState::DeleteFinished:
        if (pendingSlot_ >= 0) summaries_[pendingSlot_] = emptySummary();
        finish();
        break;
    case ManagerState::CopyToSlot: {
        int32_t target = targetSlot_;
        finish();
        targetSlot_ = -1;
        if (target >= 0) startSaveOf(uint32_t(target), image_.bytes);
        break;
    }
    case ManagerState::Enumerating: finish(); break;
    case ManagerState::Idle:
        if (saveAgain_) {
            saveAgain_ = false;
            saveCurrent();
        }
        break;
    }
}

bool SaveLoadManager::enumerate()
{
    if (!idle()) return false;
    for (SlotSummary& s : summaries_) s = emptySummary();
    if (!startEnumerate()) return false;
    state_ = ManagerState::Enumerating;
    return true;
}

bool SaveLoadManager::loadSlot(uint32_t slot)
{
    if (!idle() || slot >= kSlotCount) return false;
    if (!startLoad(slot, image_.bytes)) return false;
    pendingSlot_ = int32_t(slot);
    state_ = ManagerState::LoadFinished;
    return true;
}

bool SaveLoadManager::copySlot(uint32_t from, uint32_t to)
{
    if (!idle() || from >= kSlotCount || to >= kSlotCount) return false;
    if (!startLoad(from, image_.bytes)) return false;
    targetSlot_ = int32_t(to);
    pendingSlot_ = int32_t(from);
    state_ = ManagerState::CopyToSlot;
    return true;
}

bool SaveLoadManager::newGame(uint32_t slot)
{
    if (!idle() || slot >= kSlotCount) return false;
    SaveBlock::newGame(SaveBlock::gSaveWork);
    std::memcpy(image_.bytes, SaveBlock::copyB(), kSlotSize);
    summaries_[slot] = computeSummary(image_.bytes);
    currentSlot_ = int32_t(slot);
    return true;
}

bool SaveLoadManager::deleteSlot(uint32_t slot)
{
    if (!idle() || slot >= kSlotCount) return false;
    if (!startDelete(slot)) return false;
    pendingSlot_ = int32_t(slot);
    state_ = ManagerState::DeleteFinished;
    return true;
}

bool SaveLoadManager::newGameOverSlot(uint32_t slot)
{
    if (!idle() || slot >= kSlotCount) return false;
    if (!startDelete(slot)) return false;
    pendingSlot_ = int32_t(slot);
    state_ = ManagerState::NewGameOverDeleted;
    return true;
}

bool SaveLoadManager::saveOptions()
{
    using namespace SaveBlock;
    tag_ = -1;
    std::memcpy(copyA() + kOptions, liveBlock() + kOptions, kOptionsSize);
    std::memcpy(copyB() + kOptions, liveBlock() + kOptions, kOptionsSize);
    return saveCurrent();
}

bool SaveLoadManager::saveProgress()
{
    using namespace SaveBlock;
    tag_ = -1;
    std::memcpy(copyA(), liveBlock(), kHeadSize);
    std::memcpy(copyB(), copyA(), kHeadSize);
    askToSave_ = false;
    return saveCurrent();
}

bool SaveLoadManager::saveProgressAndBattle()
{
    using namespace SaveBlock;
    tag_ = -1;
    std::memcpy(copyA(), liveBlock(), kHeadSize);
    std::memcpy(copyB(), copyA(), kHeadSize);
    std::memcpy(copyA() + kBattleRecord, liveBlock() + kBattleRecord, kBattleRecordSize);
    std::memcpy(copyB() + kBattleRecord, copyA() + kBattleRecord, kBattleRecordSize);
    askToSave_ = false;
    return saveCurrent();
}

bool SaveLoadManager::saveAfterReset()
{
    using namespace SaveBlock;
    tag_ = 0;
    uint8_t* live = liveBlock();
    writeU32(live, kPhaseRecord, 0);
    writeU32(live, kProgressWord, 0xFFFFFFFFu);
    const GameHooks& hooks = gameHooks();
    if (hooks.notifyPlayerManager) hooks.notifyPlayerManager();
    if (hooks.storePossessions) hooks.storePossessions();
    PlatformService::clearPrimaryPad();
    std::memcpy(copyA(), live, kSize);
    if (!isSaveAllowed(0)) return false;
    std::memcpy(copyB(), live, kSize);
    return saveCurrent();
}

// ---------------------------------------------------------------------------

bool requestSave(uint32_t kind, int32_t tag)
{
    SaveLoadManager& m = manager();
    m.tag_ = tag;
    bool allowed = SaveBlock::isSaveAllowed(kind);
    SaveBlock::prepareCheckpoint(kind, allowed);
    if (!allowed) return false;
    if (kind != 4 && kind != 6) m.askToSave_ = false;
    return m.saveCurrent();
}

}  // namespace SaveData

namespace SaveDeviceWait {

namespace {
struct Wait {
    uint32_t state = 0;
    uint32_t countdown = 0;
    bool requestFlag = false;
    bool deviceLost = false;
};
Wait gWait;

void onDeviceState(uint32_t state)
{
    if (state == 0) {
        gWait.deviceLost = true;
        if (gWait.state == 0) gWait.state = 1;
    }
}

void step()
{
    if (gWait.countdown > 0) {
        --gWait.countdown;
        return;
    }
    if (gWait.state == 1)
        requestOperation();
    else if (gWait.state == 2 && PlatformService::isDeviceSelectionDone())
        gWait.state = 0;
}
}  // namespace

uint32_t requestOperation()
{
    uint32_t op = gWait.requestFlag ? 1 : gWait.deviceLost ? 3 : 2;
    if (!PlatformService::requestDeviceSelection(0, op)) {
        gWait.countdown = SaveData::kDeviceRetryFrames;
        return 0;
    }
    gWait.requestFlag = false;
    gWait.deviceLost = false;
    gWait.state = 2;
    return op;
}

uint32_t state() { return gWait.state; }
uint32_t countdown() { return gWait.countdown; }

void setRequestFlag()
{
    gWait.requestFlag = true;
    if (gWait.state == 0) gWait.state = 1;
}

// Used by the save system's start-up and per-frame update.
void resetForStartup()
{
    gWait = Wait{};
    PlatformService::setDeviceCallback(&onDeviceState);
}

void stepForFrame() { step(); }

}  // namespace SaveDeviceWait

namespace SaveData {

bool startup(Hw::cHeap* heap)
{
    if (!PlatformService::startup(heap ? heap : &g_GlobalHeap)) {
        Hw::cErrorLog::instance().error("the platform service layer did not start");
        return false;
    }
    if (!PlatformService::startDevices()) {
        Hw::cErrorLog::instance().error("the platform service devices did not start");
        return false;
    }
    // Temporaries of saves that a killed process left behind.
    for (const std::string& file : {filePath(), GraphicOption::filePath()})
        if (size_t n = platform::removeStaleTemporaries(file))
            Hw::cErrorLog::instance().info("removed %zu temporary file(s) of interrupted saves of %s", n, file.c_str());
    // Said at once, not only when a menu first reads the slots.
    std::string why;
    const std::string path = filePath();
    struct stat st {};
    switch (platform::inspectFile(path, &why)) {
    case platform::FileState::Missing: break;
    case platform::FileState::Regular:
        if (::stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) != kFileSize)
            Hw::cErrorLog::instance().warning("the save file %s is damaged (%lld bytes instead of %u); it will be "
                                              "kept aside when the game next saves",
                                              path.c_str(), static_cast<long long>(st.st_size), kFileSize);
        break;
    default:
        Hw::cErrorLog::instance().warning("the save file %s cannot be read (%s); its slots show as empty and it is "
                                          "left as it is",
                                          path.c_str(), why.c_str());
        break;
    }
    SaveDeviceWait::resetForStartup();
    SaveLoadManager& m = manager();
    m.reset();
    gWork.summaries = m.summaries_;
    gWork.result.store(uint32_t(Result::None), std::memory_order_relaxed);
    return true;
}

void shutdown()
{
    waitForThread();
    PlatformService::stopDevices();
    PlatformService::shutdown();
}

bool createProgressTables(uint32_t entries, Hw::cHeap* heap)
{
    return PlatformService::createAchievementTables(entries, heap ? heap : &g_GlobalHeap);
}

void managerUpdate()
{
    PlatformService::updateDevices();
    SaveDeviceWait::stepForFrame();
    manager().step();
}

}  // namespace SaveData
