#include "havok/character/CharacterControlManager.h"

#include <new>

#include "havok/PhysicsLock.h"
#include "havok/character/CharacterControl.h"
#include "system/mem/ResourceHeaps.h"

namespace {
CharacterControlManager* gInstance = nullptr;
}

bool CharacterControlManager::create()
{
    if (!gInstance) gInstance = new (&g_HavokHeap) CharacterControlManager();
    return gInstance != nullptr;
}

void CharacterControlManager::destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

CharacterControlManager* CharacterControlManager::getInstance() { return gInstance; }

// Records and the manager come from "HAVOK"; their blocks know their heap,
// so a plain delete frees them.
CharacterControl* CharacterControlManager::createControl() { return new (&g_HavokHeap) CharacterControl(); }

bool CharacterControlManager::addControl(CharacterControl* control)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!control || count_ >= kCapacity) return false;
    controls_[count_++] = control;
    return true;
}

uint32_t CharacterControlManager::getCount()
{
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}

CharacterControl* CharacterControlManager::getAt(uint32_t index)
{
    std::lock_guard<std::mutex> hold(lock_);
    return index < count_ ? controls_[index] : nullptr;
}

void CharacterControlManager::requestDestroyAll()
{
    for (uint32_t i = 0; i < count_; ++i) controls_[i]->requestDestroy();
}

void CharacterControlManager::sweepDestroyed()
{
    GlobalLockScope hold;
    std::lock_guard<std::mutex> list(lock_);
    uint32_t i = 0;
    while (i < count_) {
        CharacterControl* control = controls_[i];
        if (control->flags & CharacterControl::kFlagDestroy) {
            CharacterControl::destroy(control);
            for (uint32_t j = i + 1; j < count_; ++j) controls_[j - 1] = controls_[j];
            controls_[--count_] = nullptr;
            continue;
        }
        uint32_t k = 0;
        while (k < control->subControlCount) {
            CharacterControl* sub = control->subControls[k];
            if (!(sub->flags & CharacterControl::kFlagDestroy)) {
                ++k;
                continue;
            }
            CharacterControl::destroy(sub);
            for (uint32_t j = k + 1; j < control->subControlCount; ++j) control->subControls[j - 1] = control->subControls[j];
            control->subControls[--control->subControlCount] = nullptr;
        }
        ++i;
    }
}

void CharacterControlManager::preUpdate()
{
    sweepDestroyed();
    for (uint32_t i = 0; i < count_; ++i) controls_[i]->resetCollectors();
}
