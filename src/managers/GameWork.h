#pragma once
// The game-work managers as the application drives them: the manager
// singletons of the running game, the game-progress and game-work state,
// and the per-scene tables of the game-work layer. Thin until the managers
// exist: singletons are created on the heap their caller names and tables
// take their lists from "SCENE", so the scene's heaps see their real use.
#include <atomic>
#include <cstdint>

#include "system/math/Types.h"

namespace Hw {
class cHeap;
}

namespace GameProgress {
// The game-progress step at the start of a phase's loading.
void checkpoint(uint32_t phaseId);
bool clearObjects();
void releaseGame();
void releaseObjects();
void resetGame();
// The per-frame step.
void step();
uint32_t updateEvents();
// The chapter number of the running game (rated battle chapters are 10 and
// above). Thin: set by its caller.
uint32_t chapterNumber();
void setChapterNumber(uint32_t number);
}  // namespace GameProgress

// The player data is settled: no read pending for the player's data (thin:
// at least two game-progress steps since the game start). The scene loader
// waits on it.
bool isPlayerDataSettled();

namespace GameWorkState {
uint32_t update();
void resetSceneWords();
void releaseSceneWords();
}  // namespace GameWorkState

namespace MovieState {
void releaseGame();
void releaseScene();
void resetGame();
void resetScene();
}  // namespace MovieState

class Entity;

class PlayerManager {
public:
    // "PlayerManagerImplement" (256 bytes) on "GLOBAL".
    static bool create();
    static void destroy();
    static PlayerManager* getInstance();
    // The kind of the character the player plays (8 and 9: the two
    // downloadable characters).
    static uint32_t currentPlayerKind();
    static void setCurrentPlayerKind(uint32_t kind);

    void preUpdate();
    // Creates the player character of the scene (thin: counts the scenes).
    void setupPlayer();
    void sceneEnd();
    // Told of a phase change requested from a menu.
    void onMenuRequest();
    // The entity of player 0 or 1 (1: the partner); null while the scene
    // has no such player or it is gone (no partner exists yet).
    Entity* getPlayerEntity(int32_t index = 0) const;
    void setPlayerEntity(Entity* entity);
    // Pays points to the player (thin: into the save data's stored points,
    // which keep them within 0..9,999,999).
    void addPoints(int32_t points);

    uint32_t preUpdates = 0;
    uint32_t playerSetups = 0;
    uint32_t sceneEnds = 0;
    uint32_t playerHandle = 0;

private:
    uint8_t work_[240] = {};
};

// The battle statistics of the stage being played: the frame's counters of
// kills, hits, cut-and-take events, bonuses and damage (reported from any
// thread with atomic increments), the combo and streak windows, the running
// totals and achievements, and the record of the current phase. `update`
// folds the frame's counters in once per frame on the scene task.
class GameWorkManager {
public:
    // Allocates the implementation on `heap` ("GLOBAL" at start-up).
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static GameWorkManager* getInstance();
    static bool isHoldingA();
    static bool isHoldingB();
    static void setHoldStill(uint32_t on);
    static uint32_t holdStill();
    // The scene-level steps of the game-work layer around the manager.
    static void endScene();
    static void frameHook();
    static uint32_t releaseScene();
    static void resetScene();
    static void stepState();

    virtual ~GameWorkManager() = default;
    virtual uint32_t reset() = 0;
    // Called at the scene's end; does nothing.
    virtual void sceneEnd() = 0;
    virtual void update(float dt) = 0;
    virtual void beginPhaseRecord(const char* name, uint32_t force) = 0;
    virtual void endPhaseRecord() = 0;
    virtual void restorePhaseRecord() = 0;
    virtual uint32_t clearPhaseRecord() = 0;
    virtual uint32_t getRecordNameHash() const = 0;
    virtual uint32_t isRecording() const = 0;
    virtual void commitDamage() = 0;
    virtual uint32_t markPlayerDamaged() = 0;
    virtual uint32_t markStreakBreak() = 0;
    virtual void registerHit(uint32_t target) = 0;
    virtual void registerHitB() = 0;
    virtual int32_t addPendingPoints(int32_t delta) = 0;
    virtual void countStreakEvent() = 0;
    virtual void registerKill(uint32_t kind, uint32_t type) = 0;
    virtual void countDatsuKill() = 0;
    virtual void countB() = 0;
    virtual void countC() = 0;
    virtual void countE() = 0;
    virtual void countKillType4() = 0;
    virtual void countNinjaKill() = 0;
    virtual void countBonus(uint32_t index) = 0;
    virtual void countDatsu() = 0;
    virtual void countA() = 0;
    virtual void countD() = 0;
    virtual void countCureUsed() = 0;
    virtual int32_t getComboHits() const = 0;
    virtual int32_t getComboHitsB() const = 0;
    virtual int32_t getComboKills() const = 0;
    virtual bool isComboActive() const = 0;
    virtual int32_t getTotalKills() const = 0;
    virtual int32_t getTotalDatsuKills() const = 0;
    virtual int32_t getTotalNinjaKills() const = 0;
    virtual int32_t getTotalCounterC() const = 0;
    virtual int32_t getTotalNinjaKillsB() const = 0;
    virtual float getTotalTime() const = 0;
    virtual void setMessageWord(uint32_t word) = 0;
    virtual uint32_t getMessageWord() const = 0;
    virtual uint32_t getRecordExtraA() const = 0;
    virtual uint32_t getRecordExtraB() const = 0;
    virtual const uint32_t* getPhaseResult() const = 0;
    virtual uint32_t clearPhaseResult() = 0;
};

// The combo bonus of a settled combo (truncated toward zero).
int32_t computeComboBonus(int32_t comboKills, int32_t comboHits, int32_t comboHitsB);

// Kill-kind achievements: kind 0..11 → threshold and achievement (-1: none).
struct KillKindAchievement {
    int32_t threshold;
    int32_t achievement;
};
inline constexpr uint32_t kKillKindCount = 12;
extern const KillKindAchievement kKillKindAchievements[kKillKindCount];

// Where the running totals live in the save data's 48-word totals block
// (word 0 is the play time, word 21 the rank code of a stored result).
namespace TotalWord {
enum : uint32_t {
    kTime = 0,
    kPoints = 1,
    kDatsuKills = 2,
    kKillsByType = 3,  // four words
    kKills = 7,
    kCounterB = 8,
    kCounterC = 9,
    kKillsType4 = 10,
    kNinjaKillsB = 11,
    kCounterD = 12,
    kCuresUsed = 13,
    kBonus = 14,  // five words
    kBestCombo = 19,
    kDamaged = 20,
    kRankCode = 21,
    kKindKills = 22,  // twelve words
    kExtraTotalA = 34,
    kExtraTotalB = 35,
    kDatsuCount = 36,
    kKilledKind0to2 = 37,
    kSecondTime = 38,
    kRatedScore = 39,
    kRatedFlags = 40,
};
}  // namespace TotalWord

inline constexpr int32_t kTotalCap = 999999;
inline constexpr int32_t kPointsCap = 9999999;
inline constexpr float kTimeCap = 3599999.0f;

namespace GameWorkPool {
bool create();
uint32_t update();
uint32_t lateUpdate();
}  // namespace GameWorkPool

// Singletons of the scene with a per-frame operation.
class ScrManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static ScrManager* getInstance();
    void update();

private:
    uint8_t work_[17496] = {};
};

class SituationManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static SituationManager* getInstance();
    // Forgets the sounds of the last frame.
    void update();
    // Whether a sound of this frame lies within radius x scale of the
    // position (thin: the sounds posted with postSoundEvent).
    bool testSoundEvents(const Entity* listener, const Hw::cVec4& position, float radius, float scale) const;
    void postSoundEvent(const Hw::cVec4& position);
    // An event of the stage's situation (5: a stage object is ready) about
    // an entity at a position; thin: the last one is kept.
    void postEvent(uint32_t event, Entity* entity, const Hw::cVec4& position);
    uint32_t lastEvent() const { return lastEvent_; }
    uint32_t eventCount() const { return eventCount_; }

private:
    uint8_t work_[48] = {};
    static constexpr uint32_t kMaxSounds = 16;
    Hw::cVec4 sounds_[kMaxSounds] = {};
    uint32_t soundCount_ = 0;
    uint32_t lastEvent_ = 0;
    uint32_t eventCount_ = 0;
};

class SceneBgManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static SceneBgManager* getInstance();
    void update();

private:
    uint8_t work_[71128] = {};
};

class VoiceSubtitleManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static VoiceSubtitleManager* getInstance();
    void hand(uint32_t value);

private:
    uint8_t work_[24] = {};
};

// The debris manager, as far as the entity system uses it: the queue of
// debris entities, oldest first, and the eviction of the oldest.
class Entity;
class DebrisManager {
public:
    static constexpr uint32_t kCapacity = 256;

    static bool create(Hw::cHeap* heap);
    static void destroy();
    static DebrisManager* getInstance();
    static void releaseScene();
    void update();

    // Appends a debris entity; false when the queue is full.
    bool addDebris(Entity* entity);
    void removeDebris(Entity* entity);
    uint32_t getQueuedCount() const { return count_; }
    // Takes the oldest queued debris entity off the queue and requests its
    // release.
    void evictOldest();

private:
    Entity* queue_[kCapacity] = {};
    uint32_t count_ = 0;
};

class NinjaRunEventManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static NinjaRunEventManager* getInstance();
    void frameEnd();
    // Finds the free-run event unit whose box holds the position, fills the
    // three words of `out` with its data (zeros when none) and makes its
    // region the current one (-1 when none). No units are loaded yet, so
    // every query finds none.
    bool queryPosition(uint32_t out[3], const Hw::cVec4& position);
    int32_t getCurrentRegion() const { return currentRegion_; }
    uint32_t getQueryCount() const { return queryCount_; }

private:
    uint8_t work_[28] = {};
    int32_t currentRegion_ = -1;
    uint32_t queryCount_ = 0;
};

namespace GaaWork {
bool initialize();
void release();
void update();
}  // namespace GaaWork

// The per-scene tables.
namespace AreaRecordTable {
void resetScene();
void release();
void update();
}  // namespace AreaRecordTable
namespace DoorTable {
void initialize();
void release();
}  // namespace DoorTable
namespace EnemyRegistryTable {
void initialize();
void release();
void update();
}  // namespace EnemyRegistryTable
namespace GroundQueryTable {
bool initialize();
void release();
void update();
}  // namespace GroundQueryTable
namespace InfraredLineTable {
void clear();
uint32_t initialize();
void release();
}  // namespace InfraredLineTable
namespace LayoutPrimTable {
bool initialize();
void release();
void update();
}  // namespace LayoutPrimTable
namespace LockedEntityList {
bool initialize();
void release();
void update();
}  // namespace LockedEntityList
namespace LockOnTable {
void initialize();
void release();
void update();
}  // namespace LockOnTable
namespace QteAreaTable {
void initialize();
void release();
}  // namespace QteAreaTable
namespace RoomAreaManager {
void resetScene();
void release();
void update();
}  // namespace RoomAreaManager
namespace RoomPrimTable {
void resetScene();
void release();
void update();
}  // namespace RoomPrimTable
namespace ScaTable {
void resetScene();
void release();
void update();
}  // namespace ScaTable
namespace SwapRequestLists {
bool initialize();
void release();
void update();
}  // namespace SwapRequestLists
namespace TargetQueryTable {
void initialize();
void release();
void update();
}  // namespace TargetQueryTable
namespace TerritoryAtTable {
bool initialize();
void release();
void update();
void clearHead();
void clearHeadAgain();
}  // namespace TerritoryAtTable
namespace TutorialList {
void resetScene();
void release();
}  // namespace TutorialList
namespace TutorialManager {
uint32_t update();
}
namespace UiSoundQueue {
void resetScene();
void release();
}  // namespace UiSoundQueue

// Whether every per-scene table that takes memory from "SCENE" holds it
// (tests of the scene's set-up and tear-down).
uint32_t gameWorkTablesHoldingMemory();
