#include "battle/BattleServices.h"

#include "battle/Collision.h"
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

BattleCollisionManager::BattleCollisionManager()
{
    lock_.initialize();
    for (Collision**& list : lists_) list = new Collision*[kListCapacity];
}

BattleCollisionManager::~BattleCollisionManager()
{
    for (int l = 0; l < 2; ++l) {
        for (uint32_t i = 0; i < count_[l]; ++i) lists_[l][i]->deactivate();
        delete[] lists_[l];
    }
    lock_.terminate();
}

bool BattleCollisionManager::add(int l, Collision* collision)
{
    if (collision == nullptr) return false;
    lock_.lock();
    bool ok = true;
    bool listed = false;
    for (uint32_t i = 0; i < count_[l] && !listed; ++i) listed = lists_[l][i] == collision;
    if (!listed) {
        ok = count_[l] < kListCapacity;
        if (ok) {
            collision->addRef();
            lists_[l][count_[l]++] = collision;
        }
    }
    lock_.unlock();
    return ok;
}

void BattleCollisionManager::remove(int l, Collision* collision)
{
    if (collision == nullptr) return;
    const uint32_t serial = collision->serial;
    Collision* found = nullptr;
    lock_.lock();
    for (uint32_t i = 0; i < count_[l]; ++i) {
        if (lists_[l][i]->serial != serial) continue;
        found = lists_[l][i];
        for (uint32_t j = i + 1; j < count_[l]; ++j) lists_[l][j - 1] = lists_[l][j];
        --count_[l];
        break;
    }
    lock_.unlock();
    if (found != nullptr) found->deactivate();
}

bool BattleCollisionManager::addToList1(Collision* collision) { return add(0, collision); }
bool BattleCollisionManager::addToList2(Collision* collision) { return add(1, collision); }
void BattleCollisionManager::removeFromList1(Collision* collision) { remove(0, collision); }
void BattleCollisionManager::removeFromList2(Collision* collision) { remove(1, collision); }

uint32_t BattleCollisionManager::copyList1(Collision** out, uint32_t max)
{
    uint32_t n = 0;
    lock_.lock();
    for (uint32_t i = 0; i < count_[0] && n < max; ++i)
        if (!lists_[0][i]->released) out[n++] = lists_[0][i];
    lock_.unlock();
    return n;
}

bool BattleParameterManager::create(Hw::cHeap* heap) { return HeapSingleton<BattleParameterManager>::create(heap); }
void BattleParameterManager::destroy() { HeapSingleton<BattleParameterManager>::destroy(); }
BattleParameterManager* BattleParameterManager::getInstance() { return HeapSingleton<BattleParameterManager>::get(); }
void BattleParameterManager::frameEnd() {}

namespace BattleSituationManager {
bool create(Hw::cHeap* heap) { return gSituation.create(heap, 12); }
void destroy() { gSituation.release(); }
}  // namespace BattleSituationManager

#include "system/file/FilePackage.h"

// ---------------------------------------------------------------- battle parameters

const BattleParameterManager::Entry* BattleParameterManager::acquire(uint32_t objId, const Hw::cFilePackage& package)
{
    return entries_.acquire(objId, [&package](Entry& e) {
        e.file = package.findFileData("_battlePrameter.bxm", 0);
        e.fileSize = e.file ? package.findFileSizeBySubstring("_battlePrameter.bxm", 0) : 0;
    });
}

void BattleParameterManager::release(uint32_t objId) { entries_.release(objId); }

const BattleParameterManager::Entry* BattleParameterManager::find(uint32_t objId) { return entries_.find(objId); }
