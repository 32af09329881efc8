#include "battle/BattleServices.h"

#include "system/util/HeapSingleton.h"

namespace {
HeapBlock gFilter;
HeapBlock gIdAllocators;
HeapBlock gSituation;
}  // namespace

namespace BattleCollisionFilter {
bool create(Hw::cHeap* heap) { return gFilter.create(heap, 1024); }
void destroy() { gFilter.release(); }
}  // namespace BattleCollisionFilter

bool BattleCollisionManager::create(Hw::cHeap* heap)
{
    bool ok = HeapSingleton<BattleCollisionManager>::create(heap);
    return gIdAllocators.create(heap, 48 + 48) && ok;
}
void BattleCollisionManager::destroy()
{
    gIdAllocators.release();
    HeapSingleton<BattleCollisionManager>::destroy();
}
BattleCollisionManager* BattleCollisionManager::getInstance() { return HeapSingleton<BattleCollisionManager>::get(); }
void BattleCollisionManager::update() {}

bool BattleParameterManager::create(Hw::cHeap* heap) { return HeapSingleton<BattleParameterManager>::create(heap); }
void BattleParameterManager::destroy() { HeapSingleton<BattleParameterManager>::destroy(); }
BattleParameterManager* BattleParameterManager::getInstance() { return HeapSingleton<BattleParameterManager>::get(); }
void BattleParameterManager::frameEnd() {}

namespace BattleSituationManager {
bool create(Hw::cHeap* heap) { return gSituation.create(heap, 12); }
void destroy() { gSituation.release(); }
}  // namespace BattleSituationManager

// ---------------------------------------------------------------- collision lists

#include <algorithm>

#include "battle/Collision.h"
#include "system/container/Array.h"
#include "system/file/FilePackage.h"

namespace {
bool addTo(Collision** list, uint32_t& count, Collision* c)
{
    if (c == nullptr || count >= BattleCollisionManager::kListCapacity) return false;
    list[count++] = c;
    return true;
}
void removeFrom(Collision** list, uint32_t& count, const Collision* c)
{
    Collision** end = list + count;
    Collision** it = std::find(list, end, c);
    if (it == end) return;
    std::copy(it + 1, end, it);
    list[--count] = nullptr;
}
}  // namespace

bool BattleCollisionManager::addToList1(Collision* c)
{
    std::lock_guard<std::mutex> guard(lock_);
    return addTo(list1_, count1_, c);
}
bool BattleCollisionManager::addToList2(Collision* c)
{
    std::lock_guard<std::mutex> guard(lock_);
    return addTo(list2_, count2_, c);
}
void BattleCollisionManager::removeFromList1(const Collision* c)
{
    std::lock_guard<std::mutex> guard(lock_);
    removeFrom(list1_, count1_, c);
}
void BattleCollisionManager::removeFromList2(const Collision* c)
{
    std::lock_guard<std::mutex> guard(lock_);
    removeFrom(list2_, count2_, c);
}
void BattleCollisionManager::copyList1(lib::Array<Collision*>& out)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (uint32_t i = 0; i < count1_; ++i)
        if (list1_[i]->released == 0) out.pushBack(list1_[i]);
}
bool BattleCollisionManager::isInList1(const Collision* c)
{
    std::lock_guard<std::mutex> guard(lock_);
    return std::find(list1_, list1_ + count1_, c) != list1_ + count1_;
}
bool BattleCollisionManager::isInList2(const Collision* c)
{
    std::lock_guard<std::mutex> guard(lock_);
    return std::find(list2_, list2_ + count2_, c) != list2_ + count2_;
}

// ---------------------------------------------------------------- battle parameters

const BattleParameterManager::Entry* BattleParameterManager::acquire(uint32_t objId, const Hw::cFilePackage& package)
{
    std::lock_guard<std::mutex> guard(lock_);
    Entry* freeEntry = nullptr;
    for (Entry& e : entries_) {
        if (e.references != 0 && e.objId == objId) {
            ++e.references;
            return &e;
        }
        if (e.references == 0 && freeEntry == nullptr) freeEntry = &e;
    }
    if (freeEntry == nullptr) return nullptr;
    freeEntry->objId = objId;
    freeEntry->references = 1;
    freeEntry->file = package.findFileData("_battlePrameter.bxm", 0);
    freeEntry->fileSize = freeEntry->file ? package.findFileSizeBySubstring("_battlePrameter.bxm", 0) : 0;
    return freeEntry;
}

void BattleParameterManager::release(uint32_t objId)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (Entry& e : entries_)
        if (e.references != 0 && e.objId == objId) {
            if (--e.references == 0) e = Entry{};
            return;
        }
}

const BattleParameterManager::Entry* BattleParameterManager::find(uint32_t objId)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (Entry& e : entries_)
        if (e.references != 0 && e.objId == objId) return &e;
    return nullptr;
}
