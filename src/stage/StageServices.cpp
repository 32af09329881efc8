#include "stage/StageServices.h"

#include "managers/GameWork.h"
#include "system/mem/ResourceHeaps.h"
#include "system/util/HeapSingleton.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "behavior/Behavior.h"
#include "behavior/Entity.h"

namespace {
HeapBlock gAntiqueScroll;
HeapBlock gWaypoints;
std::atomic<uint32_t> gVoiceSubtitleRequest{0};
}  // namespace

bool AnimationMapManager::create(Hw::cHeap* heap) { return HeapSingleton<AnimationMapManager>::create(heap); }
void AnimationMapManager::destroy() { HeapSingleton<AnimationMapManager>::destroy(); }
AnimationMapManager* AnimationMapManager::getInstance() { return HeapSingleton<AnimationMapManager>::get(); }
void AnimationMapManager::frameEnd() {}

const AnimationMapManager::Record* AnimationMapManager::find(uint32_t typeObjId) const
{
    for (uint32_t i = 0; i < count_; ++i)
        if (records_[i].typeObjId == typeObjId) return &records_[i];
    return nullptr;
}

bool AnimationMapManager::provide(uint32_t typeObjId, const AnimationMap* map)
{
    if (Record* r = const_cast<Record*>(find(typeObjId))) {
        r->map = map;
        return true;
    }
    if (count_ >= kCapacity) return false;
    records_[count_++] = {typeObjId, map, 0};
    return true;
}

const AnimationMap* AnimationMapManager::acquire(uint32_t typeObjId, const Hw::cFilePackage&)
{
    Record* r = const_cast<Record*>(find(typeObjId));
    if (r == nullptr || r->map == nullptr) return nullptr;
    ++r->uses;
    return r->map;
}

void AnimationMapManager::release(uint32_t objId, const void* record)
{
    Record* r = const_cast<Record*>(find(objId));
    if (r == nullptr || r->map != record)
        for (uint32_t i = 0; i < count_; ++i)
            if (record != nullptr && records_[i].map == record) r = &records_[i];
    if (r != nullptr && r->uses > 0) --r->uses;
}

uint32_t AnimationMapManager::useCount(uint32_t typeObjId) const
{
    const Record* r = find(typeObjId);
    return r != nullptr ? r->uses : 0;
}

namespace AntiqueScroll {
void create() { gAntiqueScroll.create(&g_SceneWorkHeap, 976); }
void destroy() { gAntiqueScroll.release(); }
void update() {}
}  // namespace AntiqueScroll

BulletTablePackage& BulletTablePackage::construct(BulletTablePackage& record)
{
    record = BulletTablePackage{};
    return record;
}
namespace BulletTables {
void clear() {}
bool load(const BulletTablePackage&) { return true; }
void release() {}
}  // namespace BulletTables

namespace DatsuSet {
void resetScene() {}
void release() {}
}  // namespace DatsuSet

bool DatsuSetTables::create(Hw::cHeap* heap) { return HeapSingleton<DatsuSetTables>::create(heap); }
void DatsuSetTables::destroy() { HeapSingleton<DatsuSetTables>::destroy(); }
DatsuSetTables* DatsuSetTables::getInstance() { return HeapSingleton<DatsuSetTables>::get(); }
void DatsuSetTables::load(const Hw::cFilePackage&) {}

bool DebrisExplosionParams::create(Hw::cHeap* heap) { return HeapSingleton<DebrisExplosionParams>::create(heap); }
void DebrisExplosionParams::destroy() { HeapSingleton<DebrisExplosionParams>::destroy(); }
DebrisExplosionParams* DebrisExplosionParams::getInstance() { return HeapSingleton<DebrisExplosionParams>::get(); }
void DebrisExplosionParams::load(const Hw::cFilePackage&) {}

namespace {
std::mutex gDebrisLock;
DebrisHandleList::Record gDebris[DebrisHandleList::kCapacity];
uint32_t gDebrisCount = 0;
// Owner groups: a flag and a notice count each.
std::unordered_map<uint32_t, std::pair<bool, uint32_t>> gDebrisGroups;
}  // namespace

namespace DebrisHandleList {
void initialize()
{
    std::lock_guard<std::mutex> guard(gDebrisLock);
    gDebrisCount = 0;
    gDebrisGroups.clear();
}
void release() { initialize(); }
bool isGroupFlagged(uint32_t group)
{
    std::lock_guard<std::mutex> guard(gDebrisLock);
    auto it = gDebrisGroups.find(group);
    return it != gDebrisGroups.end() && it->second.first;
}
void flagGroup(uint32_t group)
{
    std::lock_guard<std::mutex> guard(gDebrisLock);
    gDebrisGroups[group].first = true;
}
void noteTarget(uint32_t group)
{
    std::lock_guard<std::mutex> guard(gDebrisLock);
    ++gDebrisGroups[group].second;
}
uint32_t targetNotices(uint32_t group)
{
    std::lock_guard<std::mutex> guard(gDebrisLock);
    auto it = gDebrisGroups.find(group);
    return it != gDebrisGroups.end() ? it->second.second : 0u;
}
void frame() {}
bool add(Entity* entity, uint32_t value, uint32_t word)
{
    Behavior* actor = entity != nullptr ? entity->getBehavior() : nullptr;
    if (actor == nullptr) return false;
    std::lock_guard<std::mutex> guard(gDebrisLock);
    if (gDebrisCount >= kCapacity) return false;
    gDebris[gDebrisCount++] = {entity->getHandle().value(), actor->debrisListGroup, value, word};
    return true;
}
uint32_t count()
{
    std::lock_guard<std::mutex> guard(gDebrisLock);
    return gDebrisCount;
}
Record recordAt(uint32_t n)
{
    std::lock_guard<std::mutex> guard(gDebrisLock);
    return n < gDebrisCount ? gDebris[n] : Record{};
}
}  // namespace DebrisHandleList

bool GameStageManager::create(Hw::cHeap* heap) { return HeapSingleton<GameStageManager>::create(heap); }
void GameStageManager::destroy() { HeapSingleton<GameStageManager>::destroy(); }
GameStageManager* GameStageManager::getInstance() { return HeapSingleton<GameStageManager>::get(); }
void GameStageManager::update() { ++updates; }

namespace GimmickTable {
uint32_t resetScene() { return 1; }
uint32_t release() { return 1; }
uint32_t update() { return 1; }
}  // namespace GimmickTable

namespace HostageList {
uint32_t initialize() { return 1; }
void release() {}
void update() {}
}  // namespace HostageList

namespace QtePositions {
void clear() {}
void release() {}
}  // namespace QtePositions

namespace VoiceSubtitleRequest {
uint32_t clear() { return gVoiceSubtitleRequest.exchange(0); }
int32_t dispatch()
{
    uint32_t value = gVoiceSubtitleRequest.exchange(0);
    if (value == 0) return 0;
    if (VoiceSubtitleManager* manager = VoiceSubtitleManager::getInstance()) manager->hand(value);
    return 1;
}
}  // namespace VoiceSubtitleRequest

namespace WaypointGraph {
bool initialize() { return gWaypoints.create(&g_SceneWorkHeap, 8192); }
void release() { gWaypoints.release(); }
void update() {}
}  // namespace WaypointGraph
