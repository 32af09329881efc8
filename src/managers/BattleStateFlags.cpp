#include "managers/BattleStateFlags.h"

#include "managers/EnemyCautionRegistry.h"
#include "ui/RadarWidget.h"

void BattleStateFlags::setBit(uint32_t bit, bool on)
{
    if (on)
        current_.fetch_or(1u << bit, std::memory_order_acq_rel);
    else
        current_.fetch_and(~(1u << bit), std::memory_order_acq_rel);
}

void BattleStateFlags::clearBattleFlags()
{
    current_.store(0);
    previous_.store(0);
}

void BattleStateFlags::updateBattleFlags()
{
    previous_.store(current_.load());
    setBit(0, EnemyCautionRegistry::instance().currentPhase() >= EnemyCautionRegistry::kAlert);
}

bool BattleStateFlags::isNowBattle() { return (current_.load() & 0xfu) != 0; }
void BattleStateFlags::setPhaseBattle(uint32_t value) { setBit(1, value == 1); }

void BattleStateFlags::setForceBattle(uint32_t mode)
{
    EnemyCautionRegistry& registry = EnemyCautionRegistry::instance();
    setBit(3, mode == 1);
    if (mode != 0) {
        registry.enterForcedBattle();
        return;
    }
    registry.releaseForcedBattle();
    if (RadarWidget* widget = RadarWidget::widget()) widget->hideGauge();
    registry.releaseForcedBattle();
}

bool BattleStateFlags::testBit0() { return (current_.load() & 1u) != 0; }
bool BattleStateFlags::testBit1() { return (current_.load() & 2u) != 0; }
bool BattleStateFlags::testBit3() { return (current_.load() & 8u) != 0; }
void BattleStateFlags::setBit0(uint32_t value) { setBit(0, value == 1); }
uint32_t BattleStateFlags::current() { return current_.load(); }
uint32_t BattleStateFlags::previous() { return previous_.load(); }
