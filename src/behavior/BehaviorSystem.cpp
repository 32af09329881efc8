#include "behavior/BehaviorSystem.h"

#include <mutex>
#include <new>

#include "behavior/Behavior.h"
#include "behavior/BehaviorHeaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {
struct ClassRow {
    uint32_t id;
    BehaviorSystem::CreateFunction create;
};
std::mutex gRowsLock;
ClassRow gRows[BehaviorSystem::kClassRows];
uint32_t gRowCount = 0;

BehaviorSystem gScene;
bool gSceneInitialized = false;

// Actors live on the scene's heap.
Behavior* createPlainBehavior(uint32_t)
{
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(Behavior));
    return block ? new (block) Behavior : nullptr;
}
}  // namespace

bool BehaviorSystem::registerClass(uint32_t classObjId, CreateFunction create)
{
    if (create == nullptr) return false;
    std::lock_guard<std::mutex> guard(gRowsLock);
    for (uint32_t i = 0; i < gRowCount; ++i)
        if (gRows[i].id == classObjId) {
            gRows[i].create = create;
            return true;
        }
    if (gRowCount == kClassRows) return false;
    gRows[gRowCount++] = {classObjId, create};
    return true;
}

void BehaviorSystem::unregisterClass(uint32_t classObjId)
{
    std::lock_guard<std::mutex> guard(gRowsLock);
    for (uint32_t i = 0; i < gRowCount; ++i)
        if (gRows[i].id == classObjId) {
            gRows[i] = gRows[--gRowCount];
            return;
        }
}

Behavior* BehaviorSystem::createBehavior(Entity*, uint32_t classObjId, BehaviorUniqueRecord* record)
{
    CreateFunction create = &createPlainBehavior;
    {
        std::lock_guard<std::mutex> guard(gRowsLock);
        for (uint32_t i = 0; i < gRowCount; ++i)
            if (gRows[i].id == classObjId) create = gRows[i].create;
    }
    Behavior* behavior = create(classObjId);
    if (behavior != nullptr) behavior->uniqueRecord = record;
    return behavior;
}

bool BehaviorSystem::initialize()
{
    if (list_ != nullptr) return true;
    list_ = new (std::nothrow) Behavior*[kCapacity];
    count_ = 0;
    return list_ != nullptr;
}

void BehaviorSystem::finalize()
{
    delete[] list_;
    list_ = nullptr;
    count_ = 0;
}

bool BehaviorSystem::addBehavior(Behavior* behavior)
{
    if (list_ == nullptr || behavior == nullptr || count_ == kCapacity) return false;
    if (contains(behavior)) return true;
    behavior->updateListIndex = int32_t(count_);
    list_[count_++] = behavior;
    return true;
}

bool BehaviorSystem::contains(const Behavior* behavior) const
{
    const int32_t i = behavior ? behavior->updateListIndex : -1;
    return i >= 0 && uint32_t(i) < count_ && list_[i] == behavior;
}

void BehaviorSystem::destroyBehavior(Behavior* behavior)
{
    if (behavior == nullptr) return;
    if (contains(behavior)) {
        const uint32_t i = uint32_t(behavior->updateListIndex);
        list_[i] = list_[--count_];
        list_[i]->updateListIndex = int32_t(i);
        behavior->updateListIndex = -1;
    }
    behavior->cleanup();
    delete behavior;
}

namespace SceneBehaviorSystem {
bool initialize()
{
    gSceneInitialized = gScene.initialize();
    return gSceneInitialized;
}
void finalize()
{
    gScene.finalize();
    gSceneInitialized = false;
}
BehaviorSystem* get() { return &gScene; }
}  // namespace SceneBehaviorSystem
