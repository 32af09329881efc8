#pragma once
// The stage-wide alert state: the list of enemy caution managers, the
// stage's alert phase (0 calm, 1 caution, 2 alert, 4 held alert), the enemy
// that raised the last alert and the two one-shot ride-notice words. Thin
// until the stage's alert logic exists: the phase only moves when asked.
#include <atomic>
#include <cstdint>
#include <vector>

#include "behavior/EntityHandle.h"
#include <mutex>

class cEnemyCautionStateManager;

class AlertPhaseState {
public:
    static AlertPhaseState& instance();

    void registerManager(cEnemyCautionStateManager* manager);
    void unregisterManager(cEnemyCautionStateManager* manager);
    uint32_t managerCount();

    uint32_t getState() const { return state_.load(std::memory_order_acquire); }
    bool isState(uint32_t state) const { return getState() == state; }
    // Caution: the stage's phase becomes 1.
    void raiseToState1(bool forced, bool announce);
    // Alert: the stage's phase becomes 2.
    void raiseToState2(bool forced);
    void setState(uint32_t state) { state_.store(state, std::memory_order_release); }

    void setAlertRaiser(const EntityHandle& handle);
    EntityHandle getAlertRaiser();

    // The first and second ride-notice words the watched-soldier check
    // sets once.
    std::atomic<uint32_t> firstRideNotice{0};
    std::atomic<uint32_t> secondRideNotice{0};

    // Back to calm with no managers and no raiser (stage change, tests).
    void reset();

private:
    std::mutex lock_;
    std::vector<cEnemyCautionStateManager*> managers_;
    std::atomic<uint32_t> state_{0};
    EntityHandle raiser_;
};
