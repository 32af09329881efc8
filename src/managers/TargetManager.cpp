#include "managers/TargetManager.h"

#include <new>

#include "behavior/Entity.h"

namespace {
TargetManager* gInstance = nullptr;

bool behaviorInLockList(const Behavior* behavior)
{
    bool found = false;
    EntitySystem::instance().visitLockList([&](Entity* e) { found = found || e->getBehavior() == behavior; });
    return found;
}

template <class T, class Test>
T* keepWhileListed(T*& target, bool& valid, Test listed)
{
    if (valid && target != nullptr && listed(target)) return target;
    target = nullptr;
    valid = false;
    return nullptr;
}
}  // namespace

bool TargetManager::create()
{
    if (gInstance == nullptr) gInstance = new (std::nothrow) TargetManager;
    return gInstance != nullptr;
}

void TargetManager::destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

TargetManager* TargetManager::getInstance() { return gInstance; }

Entity* TargetManager::getTargetEntity()
{
    return keepWhileListed(targetEntity_, entityValid_,
                           [](Entity* e) { return EntitySystem::instance().isInLockList(e); });
}

Behavior* TargetManager::getTargetBehavior()
{
    return keepWhileListed(targetBehavior_, behaviorValid_, behaviorInLockList);
}

Behavior* TargetManager::getSecondTargetBehavior()
{
    return keepWhileListed(secondBehavior_, secondValid_, behaviorInLockList);
}

void TargetManager::setTargetEntity(Entity* entity)
{
    targetEntity_ = entity;
    entityValid_ = entity != nullptr;
}

void TargetManager::setTargetBehavior(Behavior* behavior)
{
    targetBehavior_ = behavior;
    behaviorValid_ = behavior != nullptr;
}

void TargetManager::setSecondTargetBehavior(Behavior* behavior)
{
    secondBehavior_ = behavior;
    secondValid_ = behavior != nullptr;
}
