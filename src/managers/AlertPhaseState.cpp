#include "managers/AlertPhaseState.h"

#include <algorithm>

AlertPhaseState& AlertPhaseState::instance()
{
    static AlertPhaseState state;
    return state;
}

void AlertPhaseState::registerManager(cEnemyCautionStateManager* manager)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (std::find(managers_.begin(), managers_.end(), manager) == managers_.end()) managers_.push_back(manager);
}

void AlertPhaseState::unregisterManager(cEnemyCautionStateManager* manager)
{
    std::lock_guard<std::mutex> guard(lock_);
    managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
}

uint32_t AlertPhaseState::managerCount()
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<uint32_t>(managers_.size());
}

void AlertPhaseState::raiseToState1(bool, bool) { setState(1); }
void AlertPhaseState::raiseToState2(bool) { setState(2); }

void AlertPhaseState::setAlertRaiser(const EntityHandle& handle)
{
    std::lock_guard<std::mutex> guard(lock_);
    raiser_ = handle;
}

EntityHandle AlertPhaseState::getAlertRaiser()
{
    std::lock_guard<std::mutex> guard(lock_);
    return raiser_;
}

void AlertPhaseState::reset()
{
    std::lock_guard<std::mutex> guard(lock_);
    managers_.clear();
    raiser_.reset();
    state_.store(0, std::memory_order_release);
    firstRideNotice.store(0);
    secondRideNotice.store(0);
}
