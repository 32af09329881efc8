#pragma once
// The thin layer through which the save system, the achievement code and the
// input layer reach the platform's user and device services. On this
// platform most of them have nothing to do and answer fixed results. The
// layer holds the primary pad, the achievement mirror tables, numbered
// handles in six kinds, two tables of storage operations with their step
// machines, a space total, a path and the storage dialog table.
#include <cstddef>
#include <cstdint>

namespace Hw {
class cHeap;
class cHeapVariable;
}  // namespace Hw

namespace PlatformService {

// Operation results.
inline constexpr uint32_t kRunning = 0;
inline constexpr uint32_t kSucceeded = 1;
inline constexpr uint32_t kFailed = 2;
inline constexpr uint32_t kNoSuchOperation = 6;

inline constexpr uint32_t kOperationSlots = 20;
inline constexpr uint32_t kParameterBlockSize = 316;
inline constexpr uint32_t kFailedFlag = 0x80000000u;
inline constexpr size_t kPathLength = 260;
inline constexpr size_t kServiceHeapSize = 16384;

// An entry of the two operation tables. Kind-6 records use `variant` and
// `totalBytes`; in kind-5 records `itemsDone` holds the byte count that the
// content request reported.
struct Operation {
    uint32_t handle;  // 0: slot free
    uint32_t flags;   // bit 31: failed
    uint32_t state;   // 0: not running
    uint32_t param1;
    uint32_t result;
    uint32_t deviceRequest;
    uint32_t contentRequest;
    uint32_t param2;
    uint32_t itemCount;
    uint32_t itemsDone;
    uint32_t param4;
    uint8_t params[kParameterBlockSize];
    uint32_t variant;
    uint32_t totalBytes;
};

// Start-up and shutdown (the save system's). startup creates the service
// heap, a 16,384-byte variable heap named "Variable", in `parent` and sets up
// the lock; false when either fails. shutdown frees the achievement tables,
// deletes the lock and destroys the service heap.
bool startup(Hw::cHeap* parent);
void shutdown();
bool isStarted();
Hw::cHeapVariable& serviceHeap();

// Device part.
bool startDevices();
void updateDevices();
void stopDevices();
using DeviceCallback = void (*)(uint32_t state);
void setDeviceCallback(DeviceCallback callback);
bool pollPlatform();

// Primary pad: the pad that started the game plays the role of pad 0.
void setPrimaryPad(int32_t pad);
void clearPrimaryPad();
int32_t primaryPad();  // -1: none
// The physical pad index for a logical one: with override o, 0 gives o, o
// gives 0 and any other pad is unchanged. The input layer maps every pad
// number through here before it touches a device.
int32_t mapPad(int32_t pad);

// Achievement mirror tables: two tables of `count` bytes from `heap`,
// zero-filled; false when an allocation fails.
bool createAchievementTables(uint32_t count, Hw::cHeap* heap);
uint32_t getAchievementCount();
// The two mirror tables (count bytes each; null before creation).
const uint8_t* achievementTable(uint32_t which);
uint32_t achievementIdOf(uint32_t index);
bool unlockAchievement(uint32_t user, uint32_t id);
bool isAchievementUnlockedOnPlatform(uint32_t user, uint32_t id);

// User and device queries, answered with fixed values.
bool isUserSignedIn(uint32_t user);
bool canWriteAchievements(uint32_t user);
bool hasUserChanged(uint32_t user);
bool requestDeviceSelection(uint32_t user, uint32_t mode);
bool isDeviceSelectionDone();
// Writes "Player%d" with the user index, within `size` bytes.
bool getUserName(char* buffer, size_t size, uint32_t user);

// Handles: the top byte is the kind 1..6.
uint32_t nextHandle(uint32_t kind);
// Device and content requests of kinds 1..4: advances the kind's counter and
// makes no request (returns 0).
uint32_t issueRequest(uint32_t kind);
// Resets the counter of kind 1..4 to its range start; true.
bool resetHandleCounter(uint32_t kind);
// Test hook: sets the counter of a kind (1..6); the next handle follows it.
void setHandleCounter(uint32_t kind, uint32_t value);
// The five-word record of kind 1..4 (null for other kinds).
uint32_t* requestRecord(uint32_t kind);
// 1 for kinds 1, 3, 4, 5 and 6; 6 for any other kind.
uint32_t isValidHandleKind(uint32_t handle);

// Operations.
uint32_t createOperation(uint32_t variant, uint32_t param1, uint32_t param2, uint32_t itemCount,
                         const void* params, uint32_t param4);
uint32_t createItemOperation(uint32_t param1, uint32_t param2, uint32_t itemCount, const void* params,
                             uint32_t param4);
uint32_t queryOperation(uint32_t* outBytes, uint32_t handle);
uint32_t closeOperation(uint32_t handle);
uint32_t resetOperations();
// A copy of the record that `handle` names; false when none.
bool operationRecord(uint32_t handle, Operation& out);

// Space total and path.
uint32_t addSpace(uint32_t a, uint32_t b, uint32_t c);
uint32_t spaceFor(uint32_t a, uint32_t b, uint32_t c);
uint32_t spaceTotal();
void resetSpaceTotal();
void setPath(const char* text);
bool hasPath();
const char* path();

// Storage dialogs, seven languages in the order Japanese, English, French,
// Italian, German, Spanish, Portuguese.
inline constexpr uint32_t kLanguageCount = 7;
inline constexpr uint32_t kStorageDialogCount = 14;
struct DialogTexts {
    const char16_t* title;
    const char16_t* message;
    const char16_t* buttons[3];
    const void* end;  // always null
};
struct StorageDialog {
    uint32_t kind;
    uint32_t buttonCount;
    uint32_t defaultButton;
    DialogTexts texts[kLanguageCount];
};
const StorageDialog* storageDialog(uint32_t index);
bool isStorageNoticeDialog(const StorageDialog* dialog);

}  // namespace PlatformService
