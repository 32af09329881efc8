#pragma once
// The enemy caution registry: turns the alert levels of the single enemies
// into the stage-wide alert phase (normal, caution, alert, evasion, forced
// battle) with its countdowns, radar gauge, stage music and alert count.
// Every enemy's caution state manager registers itself here.
//
// The registry reaches the caution state managers through `CautionHooks`,
// which the enemy code installs: their per-frame work, what the registry
// needs to know of each (alive, level, own alert, engaged, object id and
// position) and the orders it gives them. The player's position comes the
// same way.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "behavior/EntityHandle.h"

class cEnemyCautionStateManager;

struct CautionEnemyView {
    bool alive = false;
    bool hasLevel = false;
    int32_t level = 0;
    bool ownLevel4Alert = false;
    bool engaged = false;
    uint32_t objectId = 0;
    float position[3] = {};
};

enum class CautionOrder : uint32_t { kAlert, kEvasion, kCautionKeepSearching, kCaution, kNormal };

struct CautionHooks {
    void (*frameWork)(cEnemyCautionStateManager* manager) = nullptr;
    void (*describe)(const cEnemyCautionStateManager* manager, CautionEnemyView& out) = nullptr;
    void (*tell)(cEnemyCautionStateManager* manager, CautionOrder order) = nullptr;
    // The player's position; false without a player character.
    bool (*playerPosition)(float out[3]) = nullptr;
};

class EnemyCautionRegistry {
public:
    static constexpr uint32_t kCapacity = 32;
    static constexpr float kCountdownStart = 99.99f;
    enum Phase : uint32_t { kNormal = 0, kCaution = 1, kAlert = 2, kEvasion = 3, kForcedBattle = 4 };

    static EnemyCautionRegistry& instance();
    static void setHooks(const CautionHooks& hooks);

    // Scene set-up: the list emptied, every field 0, the lock usable.
    void initialize();
    // Scene clean-up: the list is emptied and the lock refused.
    void finalize();

    // Tuning from the player character's parameter table (entries of x, y,
    // z, w); nothing with a null table. A table too short for the entries
    // read is refused with a log line.
    void setTuning(const float (*table)[4], uint32_t entryCount);
    // The same for the downloadable characters (ids 0x11400 and 0x11500);
    // any other id changes nothing.
    void setTuningById(const float (*table)[4], uint32_t entryCount, uint32_t characterId);

    bool add(cEnemyCautionStateManager* manager);
    bool removeManager(cEnemyCautionStateManager* manager);
    uint32_t managerCount() const;

    void enterAlert(bool tellEnemies);
    void enterForcedBattle();
    void enterEvasion(bool tellEnemies);
    void enterCaution(bool tellEnemies, bool showGauge);
    void enterNormal(bool tellEnemies);
    void enterNormalHideGauge(bool tellEnemies);
    // Ends a forced battle from the battle flags: phase and `ended` 0 and
    // the stage music.
    void releaseForcedBattle();

    bool isAlertPhase() const;
    uint32_t currentPhase() const { return phase_.load(std::memory_order_acquire); }
    float nearestEnemyDistance() const;
    bool anyEnemyWithin(float distance) const;

    void frameUpdate();

    // Views of the state.
    float countdown() const { return countdown_; }
    uint32_t ended() const { return ended_; }
    uint32_t step() const { return step_; }
    float calmTime() const { return calmTime_; }

    // The actor that caused the last alert (written and read by the
    // caution state managers).
    void setAlertSource(const EntityHandle& handle);
    EntityHandle getAlertSource() const;

    // Once-only flags that enemies set and test directly.
    std::atomic<uint32_t> firstReactionA{0};
    std::atomic<uint32_t> firstReactionB{0};

private:
    enum class Theme { kStage, kStealth, kBattle };
    void playTheme(Theme theme);
    void setPhase(uint32_t phase) { phase_.store(phase, std::memory_order_release); }
    void tellAll(CautionOrder order);
    void enterAlertLocked(bool tellEnemies);
    void countAlert();
    bool keepsAlert(const CautionEnemyView& e, uint32_t phase) const;
    bool blocksEnd(const CautionEnemyView& e) const;
    bool ignored(const CautionEnemyView& e) const;
    float distanceTo(const CautionEnemyView& e, const float player[3]) const;
    void applyTuning(const float (*table)[4], uint32_t entryCount, uint32_t first);

    mutable std::recursive_mutex lock_;
    std::atomic<bool> lockEnabled_{false};
    cEnemyCautionStateManager* managers_[kCapacity] = {};
    uint32_t count_ = 0;
    std::atomic<uint32_t> phase_{0};
    float countdown_ = 0.0f;
    uint32_t ended_ = 0;
    float calmTime_ = 0.0f;
    float stepTime_ = 0.0f;
    float calmLimit_ = 0.0f;
    uint32_t step_ = 0;
    float stepTimer_ = 0.0f;
    float nearDistance_ = 0.0f;
    float farDistance_ = 0.0f;
    float keepDistance_ = 0.0f;
    float stepLengths_[3][3] = {};
    EntityHandle alertSource_;
};
