#pragma once
// The save file and the save flow. "QTX.sav" in the save-data folder holds
// three slots of one game-work block image each (36,576 bytes), back to back
// with no header. Saving and deleting run on short threads ("DataSave",
// "SaveDataDelete") so the frame loop never waits on the disk; enumerating
// the slots and loading one run as per-frame steps. The save-and-load
// manager decides when a checkpoint saves, keeps the three slot summaries the
// menus show and applies a loaded slot to the running game.
//
// The file is always replaced as a whole through a temporary file, so a
// crash or a full disk leaves the previous file; a failed write is reported
// (lastResult, the error output), never taken as success. A file shorter or
// longer than three slots is read within its bounds: a slot that does not
// lie wholly in the file reads as empty.
#include <cstdint>
#include <string>

#include "system/save/SaveBlock.h"

namespace Hw {
class cHeap;
}

namespace SaveData {

inline constexpr uint32_t kSlotSize = SaveBlock::kSize;
inline constexpr uint32_t kSlotCount = 3;
inline constexpr uint32_t kFileSize = kSlotSize * kSlotCount;  // 109,728
inline constexpr const char* kFileName = "QTX.sav";
inline constexpr uint32_t kSaveCountdownFrames = 120;
inline constexpr uint32_t kDeviceRetryFrames = 60;

// What the menus show of a slot.
struct SlotSummary {
    int32_t chapter;       // -1: empty slot
    uint32_t playSeconds;
    uint8_t countA;
    uint8_t countB;
    uint8_t zero[2];
    uint32_t progress;
};
static_assert(sizeof(SlotSummary) == 16);

struct SlotImage {
    SlotSummary summary;
    uint8_t block[kSlotSize];
};

// Operations of the save work.
enum Operation : uint32_t {
    kIdle = 0,
    kEnumerate = 1,
    kLoad = 2,
    kSave = 3,
    kDelete = 4,
};

// Result of the last save or delete.
enum class Result : uint32_t {
    None = 0,
    Succeeded = 1,
    Failed = 2,
};

// The summary of a block image.
SlotSummary computeSummary(const uint8_t* block);
SlotSummary emptySummary();

// The save folder and file.
std::string folderPath();
std::string filePath();

// Reads the file and copies the current slot's image into image 0. Returns
// the slot's in-use value: 0 when the file is missing or unreadable or the
// slot does not lie wholly in it (image 0 is then cleared). `outSize`, when
// given, receives the file's length.
uint32_t loadSlot(uint32_t* outSize, uint32_t size);
// The save: writes image 0 into the current slot, keeping the other slots of
// the file. False (reported) when the folder or file cannot be written.
bool writeAll(uint32_t size);
// The delete: zeroes the current slot of the file. A missing file is left
// alone (true).
bool clearSlot();
// Loads the current slot from the platform's cloud copy when there is one,
// else from the local file; the in-use value.
uint32_t loadFromCloud();

// Per-frame steps of the enumerate and load operations.
void stepEnumerate();
void stepLoad();
void update();

// Operation starts. Each refuses (false) while another operation runs.
bool startEnumerate();
bool startLoad(uint32_t slot, uint8_t* destination);
bool startSave(uint32_t slot, const uint8_t* block, const SlotSummary& summary);
bool startDelete(uint32_t slot);
bool isBusy();
uint32_t operation();
Result lastResult();
// Waits for a running save or delete thread (clean-up and tests).
void waitForThread();

// In-memory slot images (image 0: the block being saved or just loaded).
const SlotImage& image(uint32_t index);

// Start-up of the save system: starts the platform service layer (its heap
// in `heap`; null: the "GLOBAL" heap) and its device part, then sets up the
// manager. False when the layer does not start. shutdown waits for a running
// save or delete thread, then stops the layer.
bool startup(Hw::cHeap* heap = nullptr);
void shutdown();
// The platform service layer's achievement mirror tables, `entries` bytes
// each on `heap` (null: the "GLOBAL" heap).
bool createProgressTables(uint32_t entries, Hw::cHeap* heap = nullptr);

// The checkpoint entry point: prepares the save copies by kind and starts a
// save of the current slot (or marks one to follow a running save). True
// when a save was started or queued.
bool requestSave(uint32_t kind, int32_t tag);
// Once per frame: steps the platform service layer, the device wait, the
// running operation and the manager.
void managerUpdate();

// The save-and-load manager.
enum class ManagerState : uint32_t {
    Idle = 0,
    Enumerating = 2,
    Saving = 3,
    LoadFinished = 4,
    NewGameOverDeleted = 5,
    DeleteFinished = 6,
    CopyToSlot = 7,
};

class SaveLoadManager {
public:
    // Menu calls. Each refuses (false) while the manager or the save work is
    // busy, or for a slot number past 2.
    bool enumerate();
    bool loadSlot(uint32_t slot);
    bool copySlot(uint32_t from, uint32_t to);
    bool newGame(uint32_t slot);
    bool deleteSlot(uint32_t slot);
    bool newGameOverSlot(uint32_t slot);

    // Menu saves of the current slot. False with no current slot.
    bool saveOptions();
    bool saveProgress();
    bool saveProgressAndBattle();
    bool saveAfterReset();

    ManagerState state() const { return state_; }
    int32_t currentSlot() const { return currentSlot_; }
    int32_t pendingSlot() const { return pendingSlot_; }
    int32_t targetSlot() const { return targetSlot_; }
    int32_t tag() const { return tag_; }
    bool saveAgain() const { return saveAgain_; }
    bool askToSave() const { return askToSave_; }
    void setAskToSave(bool on) { askToSave_ = on; }
    uint32_t countdown() const { return countdown_; }
    const SlotSummary& summary(uint32_t slot) const { return summaries_[slot < kSlotCount ? slot : 0]; }
    const uint8_t* image() const { return image_.bytes; }

private:
    friend bool SaveData::requestSave(uint32_t, int32_t);
    friend void SaveData::managerUpdate();
    friend bool SaveData::startup(Hw::cHeap*);

    void reset();
    bool idle() const;
    // Starts a save of copy B into the current slot, or marks it to follow.
    bool saveCurrent();
    bool startSaveOf(uint32_t slot, const uint8_t* block);
    void step();
    void finish();

    ManagerState state_ = ManagerState::Idle;
    bool askToSave_ = false;
    int32_t currentSlot_ = -1;
    int32_t targetSlot_ = -1;
    int32_t pendingSlot_ = -1;
    bool saveAgain_ = false;
    int32_t tag_ = -1;
    SlotSummary summaries_[kSlotCount] = {};
    SaveBlock::Block image_ = {};
    uint32_t countdown_ = 0;
};

SaveLoadManager& manager();

}  // namespace SaveData

// The device wait of the save system: asks the platform's device part for an
// operation (1 when a request flag is set, else 3 after a device-lost event,
// else 2); on refusal it waits 60 frames before asking again, on acceptance
// it waits (state 2) until the device part reports done.
namespace SaveDeviceWait {
uint32_t requestOperation();
uint32_t state();
uint32_t countdown();
// Raises the request flag and starts the wait (state 1).
void setRequestFlag();
}  // namespace SaveDeviceWait
