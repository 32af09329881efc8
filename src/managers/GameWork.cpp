#include "managers/GameWork.h"

#include "behavior/Entity.h"

#include "system/flags/GameFlags.h"
#include "system/mem/ResourceHeaps.h"
#include "system/util/HeapSingleton.h"

namespace {

uint32_t gProgressSteps = 0;
uint32_t gPlayerKind = 0;
uint32_t gHoldStill = 0;

// Table lists taken from "SCENE" when the table is initialised and given
// back when it is released.
enum TableList {
    kEnemyRegistry,
    kGroundQueries,
    kLayoutPrims,
    kLockOns,
    kQteAreas,
    kSwapRequests,
    kTargetQueries,
    kTableListCount
};
HeapBlock gLists[kTableListCount];

bool takeList(TableList list, uint32_t bytes) { return gLists[list].create(&g_SceneWorkHeap, bytes); }
void giveList(TableList list) { gLists[list].release(); }

}  // namespace

namespace GameProgress {
void checkpoint(uint32_t) {}
bool clearObjects() { return true; }
void releaseGame() {}
void releaseObjects() {}
void resetGame() { gProgressSteps = 0; }
void step() { ++gProgressSteps; }
uint32_t updateEvents() { return 1; }
}  // namespace GameProgress

bool isPlayerDataSettled() { return gProgressSteps >= 2; }

namespace GameWorkState {
uint32_t update() { return 1; }
void resetSceneWords() {}
void releaseSceneWords() {}
}  // namespace GameWorkState

namespace MovieState {
void releaseGame() {}
void releaseScene() {}
void resetGame() {}
void resetScene() {}
}  // namespace MovieState

bool PlayerManager::create() { return HeapSingleton<PlayerManager>::create(&g_GlobalHeap); }
void PlayerManager::destroy() { HeapSingleton<PlayerManager>::destroy(); }
PlayerManager* PlayerManager::getInstance() { return HeapSingleton<PlayerManager>::get(); }
uint32_t PlayerManager::currentPlayerKind() { return gPlayerKind; }
void PlayerManager::setCurrentPlayerKind(uint32_t kind) { gPlayerKind = kind; }
void PlayerManager::preUpdate() { ++preUpdates; }
void PlayerManager::setupPlayer() { ++playerSetups; }
void PlayerManager::sceneEnd() { ++sceneEnds; }
void PlayerManager::onMenuRequest() {}
Entity* PlayerManager::getPlayerEntity(int32_t index) const
{
    return index == 0 ? EntityHandle(playerHandle).getEntity() : nullptr;
}

void PlayerManager::setPlayerEntity(Entity* entity)
{
    playerHandle = entity != nullptr ? entity->getHandle().value() : 0u;
}

bool GameWorkManager::create(Hw::cHeap* heap) { return HeapSingleton<GameWorkManager>::create(heap); }
bool GameWorkManager::createOn(Hw::cHeap* heap) { return create(heap); }
void GameWorkManager::destroy() { HeapSingleton<GameWorkManager>::destroy(); }
GameWorkManager* GameWorkManager::getInstance() { return HeapSingleton<GameWorkManager>::get(); }
void GameWorkManager::endScene()
{
    if (GameWorkManager* m = getInstance()) m->sceneActive = 0;
}
void GameWorkManager::frameHook() {}
bool GameWorkManager::isHoldingA() { return testGameFlagA(19); }
bool GameWorkManager::isHoldingB() { return testGameFlagA(24); }
uint32_t GameWorkManager::releaseScene() { return 1; }
void GameWorkManager::resetScene() { gHoldStill = 0; }
void GameWorkManager::setHoldStill(uint32_t on)
{
    if (!on)
        gHoldStill = 0;
    else if (!gHoldStill)
        gHoldStill = 1;
}
uint32_t GameWorkManager::holdStill() { return gHoldStill; }
void GameWorkManager::stepState() {}
void GameWorkManager::sceneStart() { sceneActive = 1; }
void GameWorkManager::sceneEnd() {}
void GameWorkManager::frameEnd() { ++frameEnds; }

namespace GameWorkPool {
namespace {
HeapBlock gPool;
}
// The fixed pool of 64 records of 92 bytes and the 128 word pairs, taken
// anew for every scene: the previous scene's "SCENE" heap is gone with them.
bool create()
{
    gPool = HeapBlock{};
    return gPool.create(&g_SceneWorkHeap, 64 * 92 + 128 * 8);
}
uint32_t update() { return 1; }
uint32_t lateUpdate() { return 1; }
}  // namespace GameWorkPool

bool ScrManager::create(Hw::cHeap* heap) { return HeapSingleton<ScrManager>::create(heap); }
void ScrManager::destroy() { HeapSingleton<ScrManager>::destroy(); }
ScrManager* ScrManager::getInstance() { return HeapSingleton<ScrManager>::get(); }
void ScrManager::update() {}

bool SituationManager::create(Hw::cHeap* heap) { return HeapSingleton<SituationManager>::create(heap); }
void SituationManager::destroy() { HeapSingleton<SituationManager>::destroy(); }
SituationManager* SituationManager::getInstance() { return HeapSingleton<SituationManager>::get(); }
void GameWorkManager::countKill(uint32_t kind, uint32_t method)
{
    kills_[method < kKillMethods ? method : kKillMethods - 1].fetch_add(1);
    lastKillKind_.store(kind);
}

void SituationManager::update() { soundCount_ = 0; }
bool SituationManager::testSoundEvents(const Entity*, const Hw::cVec4& position, float radius, float scale) const
{
    const float r = radius * scale;
    for (uint32_t i = 0; i < soundCount_; ++i) {
        const float dx = sounds_[i].x - position.x, dy = sounds_[i].y - position.y, dz = sounds_[i].z - position.z;
        if (dx * dx + dy * dy + dz * dz <= r * r) return true;
    }
    return false;
}
void SituationManager::postSoundEvent(const Hw::cVec4& position)
{
    if (soundCount_ < kMaxSounds) sounds_[soundCount_++] = position;
}
void SituationManager::postEvent(uint32_t event, Entity*, const Hw::cVec4&)
{
    lastEvent_ = event;
    ++eventCount_;
}

bool SceneBgManager::create(Hw::cHeap* heap) { return HeapSingleton<SceneBgManager>::create(heap); }
void SceneBgManager::destroy() { HeapSingleton<SceneBgManager>::destroy(); }
SceneBgManager* SceneBgManager::getInstance() { return HeapSingleton<SceneBgManager>::get(); }
void SceneBgManager::update() {}

bool VoiceSubtitleManager::create(Hw::cHeap* heap) { return HeapSingleton<VoiceSubtitleManager>::create(heap); }
void VoiceSubtitleManager::destroy() { HeapSingleton<VoiceSubtitleManager>::destroy(); }
VoiceSubtitleManager* VoiceSubtitleManager::getInstance() { return HeapSingleton<VoiceSubtitleManager>::get(); }
void VoiceSubtitleManager::hand(uint32_t) {}

bool DebrisManager::create(Hw::cHeap* heap) { return HeapSingleton<DebrisManager>::create(heap); }
void DebrisManager::destroy() { HeapSingleton<DebrisManager>::destroy(); }
DebrisManager* DebrisManager::getInstance() { return HeapSingleton<DebrisManager>::get(); }
void DebrisManager::releaseScene() {}
void DebrisManager::update() {}

bool DebrisManager::addDebris(Entity* entity)
{
    if (entity == nullptr || count_ == kCapacity) return false;
    queue_[count_++] = entity;
    return true;
}

void DebrisManager::removeDebris(Entity* entity)
{
    for (uint32_t i = 0; i < count_; ++i)
        if (queue_[i] == entity) {
            for (uint32_t j = i + 1; j < count_; ++j) queue_[j - 1] = queue_[j];
            --count_;
            return;
        }
}

void DebrisManager::evictOldest()
{
    if (count_ == 0) return;
    Entity* oldest = queue_[0];
    removeDebris(oldest);
    oldest->requestRelease();
}

bool NinjaRunEventManager::create(Hw::cHeap* heap) { return HeapSingleton<NinjaRunEventManager>::create(heap); }
void NinjaRunEventManager::destroy() { HeapSingleton<NinjaRunEventManager>::destroy(); }
NinjaRunEventManager* NinjaRunEventManager::getInstance() { return HeapSingleton<NinjaRunEventManager>::get(); }
void NinjaRunEventManager::frameEnd() {}
bool NinjaRunEventManager::queryPosition(uint32_t out[3], const Hw::cVec4& position)
{
    (void)position;
    ++queryCount_;
    out[0] = out[1] = out[2] = 0;
    currentRegion_ = -1;
    return false;
}

namespace GaaWork {
bool initialize() { return true; }
void release() {}
void update() {}
}  // namespace GaaWork

namespace AreaRecordTable {
void resetScene() {}
void release() {}
void update() {}
}  // namespace AreaRecordTable
namespace DoorTable {
void initialize() {}
void release() {}
}  // namespace DoorTable
namespace EnemyCautionRegistry {
bool initialize() { return true; }
void release() {}
void update() {}
}  // namespace EnemyCautionRegistry
namespace EnemyRegistryTable {
void initialize() { takeList(kEnemyRegistry, 128 * 16); }
void release() { giveList(kEnemyRegistry); }
void update() {}
}  // namespace EnemyRegistryTable
namespace GroundQueryTable {
bool initialize() { return takeList(kGroundQueries, (16 + 9) * 32); }
void release() { giveList(kGroundQueries); }
void update() {}
}  // namespace GroundQueryTable
namespace InfraredLineTable {
void clear() {}
uint32_t initialize() { return 1; }
void release() {}
}  // namespace InfraredLineTable
namespace LayoutPrimTable {
bool initialize() { return takeList(kLayoutPrims, 1024 * 32); }
void release() { giveList(kLayoutPrims); }
void update() {}
}  // namespace LayoutPrimTable
namespace LockedEntityList {
bool initialize() { return true; }
void release() {}
void update() {}
}  // namespace LockedEntityList
namespace LockOnTable {
void initialize() { takeList(kLockOns, 2 * 512 * 8); }
void release() { giveList(kLockOns); }
void update() {}
}  // namespace LockOnTable
namespace ManipulatorTable {
void resetScene() {}
void release() {}
void update() {}
}  // namespace ManipulatorTable
namespace QteAreaTable {
void initialize() { takeList(kQteAreas, 32 * 16); }
void release() { giveList(kQteAreas); }
}  // namespace QteAreaTable
namespace RoomAreaManager {
void resetScene() {}
void release() {}
void update() {}
}  // namespace RoomAreaManager
namespace RoomPrimTable {
void resetScene() {}
void release() {}
void update() {}
}  // namespace RoomPrimTable
namespace ScaTable {
void resetScene() {}
void release() {}
void update() {}
}  // namespace ScaTable
namespace SwapRequestLists {
bool initialize() { return takeList(kSwapRequests, 2 * 48 * 16); }
void release() { giveList(kSwapRequests); }
void update() {}
}  // namespace SwapRequestLists
namespace TargetQueryTable {
void initialize() { takeList(kTargetQueries, 2 * 256 * 8); }
void release() { giveList(kTargetQueries); }
void update() {}
}  // namespace TargetQueryTable
namespace TerritoryAtTable {
bool initialize() { return true; }
void release() {}
void update() {}
void clearHead() {}
void clearHeadAgain() {}
}  // namespace TerritoryAtTable
namespace TutorialList {
void resetScene() {}
void release() {}
}  // namespace TutorialList
namespace TutorialManager {
uint32_t update() { return 1; }
}
namespace UiSoundQueue {
void resetScene() {}
void release() {}
}  // namespace UiSoundQueue

uint32_t gameWorkTablesHoldingMemory()
{
    uint32_t n = 0;
    for (const HeapBlock& list : gLists) n += list.exists();
    return n;
}
