#pragma once
// Achievements and statistics with the game platform: a small glue object
// requests the user's statistics once, keeps the platform's callbacks pumped
// every frame, unlocks achievements by number and writes files to the
// platform's cloud storage when that is enabled.
#include <cstdint>

// One achievement of the table, in achievement-number order.
struct AchievementRecord {
    int32_t number;
    const char* apiName;
    char displayName[128];
    char description[256];
    uint8_t achieved;
    int32_t icon;
};

inline constexpr uint32_t kAchievementTableCount = 60;
extern AchievementRecord gAchievementTable[kAchievementTableCount];

// The platform's user statistics for this game: whether they have arrived,
// and the three user-statistics callbacks bound to this object.
class CSteamAchievements {
public:
    CSteamAchievements(AchievementRecord* table, uint32_t count);
    ~CSteamAchievements();
    CSteamAchievements(const CSteamAchievements&) = delete;
    CSteamAchievements& operator=(const CSteamAchievements&) = delete;

    bool statsReceived() const { return statsReceived_ != 0; }
    void clearStatsReceived() { statsReceived_ = 0; }
    uint32_t appId() const { return appId_; }
    const AchievementRecord* table() const { return table_; }
    uint32_t count() const { return count_; }
    // Sets the named achievement and stores the statistics.
    bool setAchievement(const char* apiName);

private:
    bool isOurGame(uint64_t gameId) const;
    static void onUserStatsReceived(void* self, const void* data);
    static void onUserStatsStored(void* self, const void* data);
    static void onAchievementStored(void* self, const void* data);

    uint32_t statsReceived_ = 0;
    uint32_t appId_ = 0;
    AchievementRecord* table_ = nullptr;
    uint32_t count_ = 0;
};

namespace PlatformGlue {

// Once per frame: step 0 starts the platform and creates the statistics
// object, step 1 requests the statistics (again each frame until the request
// is accepted), step 2 runs the platform's callbacks. Returns 1 (0 in step 2
// when an interface is missing).
uint32_t update();
// Whether the platform's user and user-statistics interfaces exist.
bool isAvailable();
void runCallbacks();
// Unlocks achievement `number` once the statistics have arrived; otherwise
// (or for a number past the table) nothing. True when it was set and stored.
bool unlock(uint32_t number);
bool unlockByName(const char* name);
// Clears the flags, frees the statistics object and stops the platform.
void shutdown();

// The step (0 create, 1 request statistics, 2 running) and whether the
// statistics have arrived.
uint32_t step();
bool statsReceived();

// Cloud storage: each call requires the remote storage and cloud storage
// enabled for the account and for the game; otherwise it returns 0.
bool cloudWriteFile(const char* name, const void* data, uint32_t size);
int32_t cloudFileSize(const char* name);
int32_t cloudReadFile(const char* name, void* buffer, uint32_t size);
bool cloudDeleteFile(const char* name);

}  // namespace PlatformGlue
