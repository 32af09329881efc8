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

    uint32_t preUpdates = 0;
    uint32_t playerSetups = 0;
    uint32_t sceneEnds = 0;
    uint32_t playerHandle = 0;

private:
    uint8_t work_[240] = {};
};

class GameWorkManager {
public:
    static bool create(Hw::cHeap* heap);
    static bool createOn(Hw::cHeap* heap);
    static void destroy();
    static GameWorkManager* getInstance();
    static void endScene();
    static void frameHook();
    static bool isHoldingA();
    static bool isHoldingB();
    static uint32_t releaseScene();
    static void resetScene();
    static void setHoldStill(uint32_t on);
    static uint32_t holdStill();
    static void stepState();

    void sceneStart();
    void sceneEnd();
    void frameEnd();

    uint32_t sceneActive = 0;
    uint32_t frameEnds = 0;

    // Kill counters by method (0-3; other methods count under 3), any
    // thread.
    static constexpr uint32_t kKillMethods = 4;
    void countKill(uint32_t kind, uint32_t method);
    uint32_t killCount(uint32_t method) const { return method < kKillMethods ? kills_[method].load() : 0; }
    uint32_t lastKillKind() const { return lastKillKind_.load(); }

private:
    std::atomic<uint32_t> kills_[kKillMethods] = {};
    std::atomic<uint32_t> lastKillKind_{0};
};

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
namespace EnemyCautionRegistry {
bool initialize();
void release();
void update();
}  // namespace EnemyCautionRegistry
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
namespace ManipulatorTable {
void resetScene();
void release();
void update();
}  // namespace ManipulatorTable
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
