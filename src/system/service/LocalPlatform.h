#pragma once
// The game-platform service on this machine: a local stand-in with the
// set-and-store semantics of an online achievement service. Statistics are
// "received" as soon as they are requested; unlocked achievements and
// statistics persist in a small file of our own beside the save data
// ("PlatformStats", replaced atomically on every store); cloud storage
// reports disabled.
//
// Results reach the caller through callbacks, delivered by runCallbacks on
// the calling thread, as the online service does.
#include <cstddef>
#include <cstdint>
#include <string>

namespace LocalPlatform {

// Callback ids.
inline constexpr int kUserStatsReceived = 1101;
inline constexpr int kUserStatsStored = 1102;
inline constexpr int kUserAchievementStored = 1103;

// Result codes carried by the callbacks.
inline constexpr int32_t kResultOk = 1;
inline constexpr int32_t kResultFail = 2;

// The game's application id.
inline constexpr uint32_t kAppId = 0x51580;

struct UserStatsReceived {
    uint64_t gameId;
    int32_t result;
};
struct UserStatsStored {
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored {
    uint64_t gameId;
    char name[128];
};

// The 64-bit game id of an application id: the id in the low word and its
// sign extension in the high word.
uint64_t gameIdOf(uint32_t appId);

using CallbackFn = void (*)(void* object, const void* data);

// Start and stop the service. init reads the stored file; a missing or
// unreadable file gives an empty state (a malformed one is reported).
bool init();
void shutdown();
bool isRunning();

// Interfaces: present while the service runs.
bool hasUser();
bool hasUserStats();
bool hasRemoteStorage();
uint32_t appId();

void registerCallback(int id, void* object, CallbackFn fn);
void unregisterCallback(int id, void* object);
// Delivers every queued callback to the objects registered for its id.
void runCallbacks();

// User statistics.
bool requestCurrentStats();
bool setAchievement(const char* name);
bool getAchievement(const char* name, bool& achieved);
bool setStat(const char* name, int32_t value);
bool getStat(const char* name, int32_t& value);
// Writes the state to the file; queues the "stored" callbacks with the result.
bool storeStats();

// Remote storage: disabled on this machine, so every file call fails.
bool isCloudEnabledForAccount();
bool isCloudEnabledForApp();
bool cloudFileWrite(const char* name, const void* data, uint32_t size);
int32_t cloudFileSize(const char* name);
int32_t cloudFileRead(const char* name, void* buffer, uint32_t size);
bool cloudFileDelete(const char* name);

// The stored file.
std::string dataFilePath();

// Test switches: missing interfaces, a refused statistics request, the
// result of the statistics that arrive, and the game id the callbacks carry.
struct TestSwitches {
    bool noUser = false;
    bool noUserStats = false;
    bool refuseStatsRequest = false;
    int32_t statsReceivedResult = kResultOk;
    uint64_t callbackGameId = 0;  // 0: the game's own
};
void setTestSwitches(const TestSwitches& switches);

}  // namespace LocalPlatform
