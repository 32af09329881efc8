#include "managers/EnemyCautionRegistry.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "managers/GameFlagWords.h"
#include "managers/GameWork.h"
#include "phase/PhaseManager.h"
#include "sound/StageMusic.h"
#include "system/file/ErrorLog.h"
#include "system/time/SlowRate.h"
#include "ui/RadarWidget.h"

namespace {

CautionHooks gHooks;

constexpr float kNoEnemyDistance = 10000.0f;
constexpr uint32_t kEnemy20040 = 0x20040;
constexpr uint32_t kGuard21010 = 0x21010;

CautionEnemyView viewOf(const cEnemyCautionStateManager* m)
{
    CautionEnemyView v;
    if (gHooks.describe != nullptr) gHooks.describe(m, v);
    return v;
}

bool playerPosition(float out[3]) { return gHooks.playerPosition != nullptr && gHooks.playerPosition(out); }

// The stage phases in which an alert is not counted.
bool alertNotCounted()
{
    const uint32_t phase = PhaseManager::currentPhase();
    if ((phase & 0xf00u) != 0xd00) return false;
    if (phase == 3360 || phase == 3361 || phase == 3424 || (phase >= 3441 && phase <= 3445)) return true;
    const char* sub = PhaseManager::currentSubPhase();
    return phase == 3376 && sub != nullptr && std::strcmp(sub, "PD30_M2_BTL") == 0;
}

bool isGroupCorD()
{
    const uint32_t group = PhaseManager::currentPhase() & 0xf00u;
    return group == 0xc00 || group == 0xd00;
}

void showGauge(void (RadarWidget::*show)())
{
    if (RadarWidget* w = RadarWidget::widget()) (w->*show)();
}

}  // namespace

EnemyCautionRegistry& EnemyCautionRegistry::instance()
{
    static EnemyCautionRegistry registry;
    return registry;
}

void EnemyCautionRegistry::setHooks(const CautionHooks& hooks) { gHooks = hooks; }

void EnemyCautionRegistry::initialize()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::memset(managers_, 0, sizeof managers_);
    count_ = 0;
    setPhase(kNormal);
    countdown_ = calmTime_ = stepTime_ = calmLimit_ = stepTimer_ = 0.0f;
    ended_ = step_ = 0;
    nearDistance_ = farDistance_ = keepDistance_ = 0.0f;
    std::memset(stepLengths_, 0, sizeof stepLengths_);
    firstReactionA = 0;
    firstReactionB = 0;
    alertSource_.reset();
    lockEnabled_.store(true, std::memory_order_release);
}

void EnemyCautionRegistry::finalize()
{
    lockEnabled_.store(false, std::memory_order_release);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    count_ = 0;
}

void EnemyCautionRegistry::applyTuning(const float (*table)[4], uint32_t entryCount, uint32_t first)
{
    // first .. first + 5: near, middle and far rows, step time, distances,
    // calm limit.
    if (table == nullptr) return;
    if (entryCount < first + 6) {
        Hw::cErrorLog::instance().warning("caution tuning needs entry %u of a table of %u; ignored", first + 5,
                                          entryCount);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t s = 0; s < 3; ++s) stepLengths_[row][s] = table[first + row][s];
    stepTime_ = table[first + 3][0];
    nearDistance_ = table[first + 4][0];
    farDistance_ = table[first + 4][1];
    keepDistance_ = table[first + 4][2];
    calmLimit_ = table[first + 5][0];
}

void EnemyCautionRegistry::setTuning(const float (*table)[4], uint32_t entryCount)
{
    applyTuning(table, entryCount, 262);
}

void EnemyCautionRegistry::setTuningById(const float (*table)[4], uint32_t entryCount, uint32_t characterId)
{
    if (characterId == 0x11400)
        applyTuning(table, entryCount, 125);
    else if (characterId == 0x11500)
        applyTuning(table, entryCount, 88);
}

void EnemyCautionRegistry::setAlertSource(const EntityHandle& handle)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    alertSource_ = handle;
}

EntityHandle EnemyCautionRegistry::getAlertSource() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return alertSource_;
}

bool EnemyCautionRegistry::add(cEnemyCautionStateManager* manager)
{
    if (!lockEnabled_.load(std::memory_order_acquire) || manager == nullptr) return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (uint32_t i = 0; i < count_; ++i)
        if (managers_[i] == manager) return false;
    if (count_ == kCapacity) return false;
    managers_[count_++] = manager;
    return true;
}

bool EnemyCautionRegistry::removeManager(cEnemyCautionStateManager* manager)
{
    if (!lockEnabled_.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (uint32_t i = 0; i < count_; ++i)
        if (managers_[i] == manager) {
            for (uint32_t j = i + 1; j < count_; ++j) managers_[j - 1] = managers_[j];
            managers_[--count_] = nullptr;
            return true;
        }
    return false;
}

uint32_t EnemyCautionRegistry::managerCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return count_;
}

void EnemyCautionRegistry::playTheme(Theme theme)
{
    if (StageMusic::state() != 7) return;
    static const char* const kFormats[] = {"bgm_p%03x_statusSB_stage", "bgm_p%03x_statusSB_stealth",
                                           "bgm_p%03x_statusSB_battle"};
    char cue[64];
    std::snprintf(cue, sizeof cue, kFormats[int(theme)], PhaseManager::currentPhase());
    if (StageMusic::playingTheme() != cue) StageMusic::post(cue);
}

void EnemyCautionRegistry::tellAll(CautionOrder order)
{
    if (gHooks.tell == nullptr) return;
    for (uint32_t i = 0; i < count_; ++i) gHooks.tell(managers_[i], order);
}

void EnemyCautionRegistry::countAlert()
{
    const uint32_t p = currentPhase();
    if (p == kAlert || p == kEvasion || p == kForcedBattle || alertNotCounted()) return;
    if (GameWorkManager* work = GameWorkManager::getInstance()) work->countC();
}

void EnemyCautionRegistry::enterAlertLocked(bool tellEnemies)
{
    countAlert();
    countdown_ = kCountdownStart;
    setPhase(kAlert);
    if (tellEnemies) tellAll(CautionOrder::kAlert);
    step_ = 0;
    ended_ = 0;
    playTheme(Theme::kBattle);
}

void EnemyCautionRegistry::enterAlert(bool tellEnemies)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    enterAlertLocked(tellEnemies);
}

void EnemyCautionRegistry::enterForcedBattle()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    countAlert();
    setPhase(kForcedBattle);
    countdown_ = kCountdownStart;
    ended_ = 0;
    playTheme(Theme::kBattle);
}

void EnemyCautionRegistry::enterEvasion(bool tellEnemies)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setPhase(kEvasion);
    if (tellEnemies) tellAll(CautionOrder::kEvasion);
    ended_ = 0;
    playTheme(Theme::kBattle);
}

void EnemyCautionRegistry::enterCaution(bool tellEnemies, bool showGaugeToo)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    countdown_ = kCountdownStart;
    setPhase(kCaution);
    if (showGaugeToo) {
        showGauge(&RadarWidget::showCautionGauge);
        if (tellEnemies) tellAll(CautionOrder::kCautionKeepSearching);
    } else if (tellEnemies) {
        tellAll(CautionOrder::kCaution);
    }
    ended_ = 0;
    playTheme(Theme::kStealth);
}

void EnemyCautionRegistry::enterNormal(bool tellEnemies)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setPhase(kNormal);
    if (tellEnemies) tellAll(CautionOrder::kNormal);
    ended_ = 0;
    playTheme(Theme::kStage);
}

void EnemyCautionRegistry::enterNormalHideGauge(bool tellEnemies)
{
    enterNormal(tellEnemies);
    showGauge(&RadarWidget::hideGauge);
}

void EnemyCautionRegistry::releaseForcedBattle()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    setPhase(kNormal);
    ended_ = 0;
    playTheme(Theme::kStage);
}

bool EnemyCautionRegistry::isAlertPhase() const
{
    const uint32_t p = currentPhase();
    return p == kAlert || p == kForcedBattle;
}

float EnemyCautionRegistry::distanceTo(const CautionEnemyView& e, const float player[3]) const
{
    const float dx = e.position[0] - player[0], dy = e.position[1] - player[1], dz = e.position[2] - player[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool EnemyCautionRegistry::ignored(const CautionEnemyView& e) const
{
    return e.objectId == kEnemy20040 && testGameFlagWordBit(13, 17);
}

float EnemyCautionRegistry::nearestEnemyDistance() const
{
    float player[3];
    if (!playerPosition(player)) return -1.0f;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    float nearest = kNoEnemyDistance;
    for (uint32_t i = 0; i < count_; ++i) {
        const CautionEnemyView e = viewOf(managers_[i]);
        if (!e.alive || ignored(e)) continue;
        nearest = std::min(nearest, distanceTo(e, player));
    }
    return nearest;
}

bool EnemyCautionRegistry::anyEnemyWithin(float distance) const
{
    float player[3];
    if (!playerPosition(player)) return false;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (uint32_t i = 0; i < count_; ++i) {
        const CautionEnemyView e = viewOf(managers_[i]);
        if (!ignored(e) && distanceTo(e, player) < distance) return true;
    }
    return false;
}

bool EnemyCautionRegistry::keepsAlert(const CautionEnemyView& e, uint32_t phase) const
{
    if (!e.alive || !e.hasLevel || ignored(e)) return false;
    if (e.ownLevel4Alert && e.level == 4) return true;
    switch (e.objectId) {
    case 0x20040:
    case 0x20060:
        if (e.level >= 4) return true;
        break;
    case 0x20080:
    case 0x20081:
        if (e.level == 3 || e.level == 4) return true;
        break;
    case 0x20190:
    case 0x20220:
        return true;
    default:
        break;
    }
    return phase != kAlert && phase != kForcedBattle && e.level == 4;
}

bool EnemyCautionRegistry::blocksEnd(const CautionEnemyView& e) const
{
    if (ignored(e)) return false;
    if (e.alive && e.hasLevel && e.ownLevel4Alert) return true;
    switch (e.objectId) {
    case 0x20040:
    case 0x20060:
    case 0x20080:
    case 0x20081:
    case 0x20190:
    case 0x20220:
        return true;
    default:
        return false;
    }
}

void EnemyCautionRegistry::frameUpdate()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // 1
    if (gHooks.frameWork != nullptr)
        for (uint32_t i = 0; i < count_; ++i) gHooks.frameWork(managers_[i]);
    // 2
    static SlowRateReference rate;
    const float dt = SlowRateGetRate(rate);
    const float v = nearestEnemyDistance();
    float player[3] = {};
    const bool hasPlayer = playerPosition(player);

    CautionEnemyView views[kCapacity];
    for (uint32_t i = 0; i < count_; ++i) views[i] = viewOf(managers_[i]);
    const auto anyOf = [&](auto&& test) {
        for (uint32_t i = 0; i < count_; ++i)
            if (test(views[i])) return true;
        return false;
    };

    uint32_t phase = currentPhase();
    // 3
    if (phase == kCaution || phase == kEvasion) {
        if (step_ != 2) {
            stepTimer_ += dt;
            if (stepTimer_ >= stepTime_) {
                stepTimer_ = 0.0f;
                ++step_;
            }
        }
        const uint32_t rowIndex = v < nearDistance_ ? 0 : v < farDistance_ ? 1 : 2;
        const float length = stepLengths_[rowIndex][std::min(step_, 2u)];
        // An untuned (zero) row ends the countdown at once.
        const float speed = length != 0.0f ? 1.0f / length + 0.01f : countdown_;
        if (RadarWidget* w = RadarWidget::widget()) w->setGaugeSpeed(speed, countdown_);
        countdown_ -= speed;
        if (countdown_ <= 0.0f) {
            if (phase == kEvasion) {
                countdown_ = kCountdownStart;
                setPhase(kCaution);
                tellAll(CautionOrder::kCaution);
                ended_ = 0;
                playTheme(Theme::kStealth);
            } else {
                ended_ = 1;
            }
        }
        bool anyNear = false, allGuards = true;
        for (uint32_t i = 0; hasPlayer && i < count_; ++i) {
            const CautionEnemyView& e = views[i];
            if (!e.alive || !e.hasLevel || ignored(e) || distanceTo(e, player) >= keepDistance_) continue;
            anyNear = true;
            if (!(e.objectId == kGuard21010 && e.level == 1)) allGuards = false;
        }
        if (anyNear && allGuards) ended_ = 1;
        if (anyOf([&](const CautionEnemyView& e) { return keepsAlert(e, phase); })) {
            enterAlertLocked(false);
            ended_ = 0;
        }
    } else if (phase == kAlert) {
        // 4
        showGauge(&RadarWidget::showAlertGauge);
        if (anyOf([](const CautionEnemyView& e) { return e.level == 4 && e.engaged; })) {
            calmTime_ = 0.0f;
            ended_ = 0;
            stepTimer_ = 0.0f;
        } else {
            calmTime_ += dt;
            if (calmTime_ >= calmLimit_ && !anyOf([&](const CautionEnemyView& e) { return blocksEnd(e); })) {
                enterEvasion(true);
                showGauge(&RadarWidget::showEvasionGauge);
                ended_ = 0;
                stepTimer_ = 0.0f;
            }
        }
    } else if (phase == kForcedBattle) {
        // 5
        showGauge(&RadarWidget::showAlertGauge);
        ended_ = 0;
    } else if (phase == kNormal) {
        step_ = 0;
        stepTimer_ = 0.0f;
    }
    // 6
    phase = currentPhase();
    if (phase == kCaution || phase == kAlert || phase == kEvasion) {
        const bool allAtCaution1 = !anyOf([](const CautionEnemyView& e) { return e.level != 1; });
        const bool enemyKeeps = count_ > 0 && v < keepDistance_ && !allAtCaution1;
        const bool groupBlocks = isGroupCorD() && anyOf([&](const CautionEnemyView& e) { return blocksEnd(e); });
        if (!enemyKeeps && !groupBlocks) ended_ = 1;
    }
    // 7
    if (ended_ != 0 && !testGameFlagWordBit(0, 25)) {
        enterNormal(true);
        showGauge(&RadarWidget::hideGauge);
        ended_ = 0;
    }
}
