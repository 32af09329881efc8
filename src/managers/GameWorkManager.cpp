// The game-work manager's implementation: the frame's battle counters, the
// combo and streak windows, the running totals and achievements and the
// record of the current phase.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "managers/BattleResult.h"
#include "managers/EnemyCautionRegistry.h"
#include "managers/GameFlagWords.h"
#include "managers/GameWork.h"
#include "phase/PhaseManager.h"
#include "phase/PhasePackages.h"
#include "system/file/ErrorLog.h"
#include "system/game/PhaseRules.h"
#include "system/hash/NameHash.h"
#include "system/save/GameRecords.h"
#include "system/save/SaveRequests.h"
#include "system/service/Achievements.h"
#include "system/util/HeapSingleton.h"

const KillKindAchievement kKillKindAchievements[kKillKindCount] = {
    {100, 21}, {100, 22}, {100, 23}, {10, 24}, {10, 25}, {10, 26},
    {5, 27},   {10, 28},  {10, 29},  {10, 30}, {30, 31}, {0, -1},
};

namespace {

constexpr float kBaseByKills[11] = {50, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95};
constexpr float kComboWindow = 6.0f;
constexpr float kDamagedComboWindow = 1.0f;
constexpr float kStreakWindow = 60.0f;

constexpr float kFactorA[21] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
constexpr float kFactorB[21] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                1.0f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};

int32_t clampI(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

bool inGroup(uint32_t phase, uint32_t group) { return (phase & 0xf00u) == group; }
bool isGroupC(uint32_t phase) { return inGroup(phase, 0xc00) || phase == 0xf31 || phase == 0xf32; }
bool isGroupD(uint32_t phase) { return inGroup(phase, 0xd00) || phase == 0xf33 || phase == 0xf34; }
// The VR-mission phases keep no story totals.
bool isVrMissionPhase(uint32_t phase) { return inGroup(phase, 0xe00); }

using Counter = std::atomic<int32_t>;

// Adds `delta` to a total word, capped; true once the total reaches `at`
// (or the cap).
bool growTotal(uint32_t word, int32_t delta, int32_t cap, int32_t at)
{
    int64_t v = int64_t(int32_t(SaveData::totalWord(word))) + delta;
    if (v > cap) v = cap;
    if (v < 0) v = 0;
    SaveData::setTotalWord(word, uint32_t(v));
    return v >= at || v >= cap;
}

void unlockAt(uint32_t word, int32_t delta, int32_t threshold, uint32_t achievement)
{
    if (growTotal(word, delta, kTotalCap, threshold)) unlockPhaseAchievement(achievement);
}

float addTime(float total, float dt) { return std::min(total + dt, kTimeCap); }

void raiseFlag(Counter& flag) { flag.store(1, std::memory_order_release); }

class GameWorkManagerImplement final : public GameWorkManager {
public:
    uint32_t reset() override
    {
        clearFrameCounters();
        comboPending = 0;
        comboHits = 0;
        comboHitsB = 0;
        lastHitTarget = 0;
        comboKills = 0;
        comboTimer = 0.0f;
        streakCount = 0;
        streakTimer = 0.0f;
        return 0;
    }
    void sceneEnd() override {}

    void update(float dt) override
    {
        if (PlayerManager::currentPlayerKind() == 2) return;
        const uint32_t phase = PhaseManager::currentPhase();
        if (phase == 0xc08 || phase == 0xc09 || (phase >= 0xef3 && phase <= 0xef7) || inGroup(phase, 0xa00))
            pendingPoints = 0;
        if (testGameFlagWordBit(13, 20) || (phase >= 0xf04 && phase <= 0xf09) || phase == 0xf30) dt = 0.0f;
        stepCombo(dt, false);
        stepAchievements(phase, dt);
        stepTotals(phase, dt);
        stepRecord(phase, dt);
        clearFrameCounters();
    }

    void beginPhaseRecord(const char* name, uint32_t force) override
    {
        SaveData::setRecording(true);
        const uint32_t h = name != nullptr ? NameHash(name) : 0;
        SaveData::PhaseRecord live = SaveData::readPhaseRecord();
        if (h != live.nameHash || force != 0) {
            live = SaveData::PhaseRecord{};
            live.nameHash = h;
            SaveData::writePhaseRecord(live);
            std::memcpy(phaseRecord, &live, sizeof phaseRecord);
            SaveData::setRecordExtra(0, 0);
            SaveData::setRecordExtra(1, 0);
            recordExtraA = 0;
            recordExtraB = SaveData::recordExtra(1);
        } else {
            live.nameHash = h;
            SaveData::writePhaseRecord(live);
        }
        recordFresh = true;
        const uint32_t cautionPhase = EnemyCautionRegistry::instance().currentPhase();
        if (isGroupD(PhaseManager::currentPhase()) && (cautionPhase == 2 || cautionPhase == 4)) {
            SaveData::setRecordExtra(1, 1);
            recordExtraB = 1;
        }
        if (SaveData::hasCheckpointPhaseRecord()) {
            live = SaveData::readPhaseRecord();
            live.damaged = SaveData::readCheckpointPhaseRecord().damaged;
            SaveData::writePhaseRecord(live);
        }
    }

    void endPhaseRecord() override
    {
        const uint32_t phase = PhaseManager::currentPhase();
        stepCombo(0.0f, true);
        recordFresh = false;
        stepRecord(phase, 0.0f);
        SaveData::setRecording(false);
        const SaveData::PhaseRecord live = SaveData::readPhaseRecord();
        std::memcpy(phaseRecord, &live, sizeof phaseRecord);
        recordExtraA = SaveData::recordExtra(0);
        recordExtraB = SaveData::recordExtra(1);
        SaveData::writePhaseRecord(SaveData::PhaseRecord{});
        SaveData::setRecordExtra(0, 0);
        SaveData::setRecordExtra(1, 0);
        if (testGameFlagWordBit(14, 31) && GameProgress::chapterNumber() >= 10) storeRatedResult(live);
    }

    void restorePhaseRecord() override { SaveData::restoreCheckpointPhaseRecord(); }

    uint32_t clearPhaseRecord() override
    {
        SaveData::PhaseRecord live = SaveData::readPhaseRecord();
        live.points = live.datsuKills = live.bestCombo = live.kills = live.counterB = 0;
        SaveData::writePhaseRecord(live);
        SaveData::setRecording(false);
        return 0;
    }
    uint32_t getRecordNameHash() const override { return SaveData::readPhaseRecord().nameHash; }
    uint32_t isRecording() const override { return SaveData::isRecording() ? 1u : 0u; }

    void commitDamage() override
    {
        if (playerDamaged.load() == 0) return;
        SaveData::setTotalWord(TotalWord::kDamaged, 1);
        SaveData::PhaseRecord live = SaveData::readPhaseRecord();
        live.damaged = 1;
        SaveData::writePhaseRecord(live);
        SaveData::setCheckpointDamaged();
    }

    uint32_t markPlayerDamaged() override { return uint32_t(playerDamaged.exchange(1)); }
    uint32_t markStreakBreak() override { return uint32_t(streakBreak.exchange(1)); }

    void registerHit(uint32_t target) override
    {
        if (target != 0) {
            // Only the worker that swaps the target in counts the hit.
            uint32_t last = lastHitTarget.load();
            do {
                if (last == target) return;
            } while (!lastHitTarget.compare_exchange_weak(last, target));
        } else {
            lastHitTarget.store(0);
        }
        comboHits.fetch_add(1);
        raiseFlag(comboPending);
    }
    void registerHitB() override
    {
        comboHitsB.fetch_add(1);
        raiseFlag(comboPending);
    }

    int32_t addPendingPoints(int32_t delta) override
    {
        int32_t old = pendingPoints.load();
        int32_t next;
        do {
            const int64_t sum = int64_t(old) + delta;
            next = sum < 1 ? 0 : sum > kPointsCap ? kPointsCap : int32_t(sum);
        } while (!pendingPoints.compare_exchange_weak(old, next));
        return next;
    }

    void countStreakEvent() override { streakEvents.fetch_add(1); }

    void registerKill(uint32_t kind, uint32_t type) override
    {
        if (type == 3) registerHit(0);
        killsTotal.fetch_add(1);
        if (kind < kKillKindCount) {
            killsByKind[kind].fetch_add(1);
            if (kind <= 2) raiseFlag(killedKind0to2);
        } else {
            Hw::cErrorLog::instance().warning("kill of unknown enemy kind %u counted in the totals only", kind);
        }
        if (type <= 3)
            killsByType[type].fetch_add(1);
        else if (type == 4)
            killsType4.fetch_add(1);
        raiseFlag(comboPending);
    }

    void countDatsuKill() override { datsuKills.fetch_add(1); }
    void countB() override { counterB.fetch_add(1); }
    void countC() override { counterC.fetch_add(1); }
    void countE() override { counterE.fetch_add(1); }
    void countKillType4() override { killsType4.fetch_add(1); }
    void countNinjaKill() override { killsByType[3].fetch_add(1); }
    void countBonus(uint32_t index) override
    {
        if (index >= 5) {
            Hw::cErrorLog::instance().warning("bonus index %u out of range; not counted", index);
            return;
        }
        bonusByIndex[index].fetch_add(1);
    }
    void countDatsu() override { datsuCount.fetch_add(1); }
    void countA() override { counterA.fetch_add(1); }
    void countD() override { counterD.fetch_add(1); }
    void countCureUsed() override { curesUsed.fetch_add(1); }

    int32_t getComboHits() const override { return comboHits.load(); }
    int32_t getComboHitsB() const override { return comboHitsB.load(); }
    int32_t getComboKills() const override { return comboKills; }
    bool isComboActive() const override { return comboTimer > 0.0f; }
    int32_t getTotalKills() const override { return int32_t(SaveData::totalWord(TotalWord::kKills)); }
    int32_t getTotalDatsuKills() const override { return int32_t(SaveData::totalWord(TotalWord::kDatsuKills)); }
    int32_t getTotalNinjaKills() const override { return int32_t(SaveData::totalWord(TotalWord::kKillsByType + 3)); }
    int32_t getTotalCounterC() const override { return int32_t(SaveData::totalWord(TotalWord::kCounterC)); }
    int32_t getTotalNinjaKillsB() const override { return int32_t(SaveData::totalWord(TotalWord::kNinjaKillsB)); }
    float getTotalTime() const override { return SaveData::totalTime(); }
    void setMessageWord(uint32_t word) override { messageWord = word; }
    uint32_t getMessageWord() const override { return messageWord; }
    uint32_t getRecordExtraA() const override { return recordExtraA; }
    uint32_t getRecordExtraB() const override { return recordExtraB; }
    const uint32_t* getPhaseResult() const override { return phaseRecord; }
    uint32_t clearPhaseResult() override
    {
        std::memset(phaseRecord, 0, sizeof phaseRecord);
        recordExtraA = recordExtraB = 0;
        return 0;
    }

private:
    // Rates the closed record, pays the score and keeps the result in the
    // best-results table unless a better one is there.
    void storeRatedResult(const SaveData::PhaseRecord& live)
    {
        const int32_t chapter = int32_t(GameProgress::chapterNumber()) - 10;
        const int32_t difficulty = getEffectiveDifficulty();
        const BattleResultRating rating =
            evaluateBattleResult(PhaseManager::packageForCurrentPhase(), live, int32_t(recordExtraA), recordExtraB == 0);
        if (PlayerManager* players = PlayerManager::getInstance()) players->addPoints(rating.score);
        uint32_t block[SaveData::kTotalWords];
        SaveData::readTotals(block);
        std::memcpy(&block[TotalWord::kTime], &live.time, 4);
        block[TotalWord::kRankCode] = rating.rank;
        block[TotalWord::kRatedScore] = uint32_t(rating.score);
        block[TotalWord::kRatedFlags] = rating.hitRated | rating.seizeRated << 1 | rating.killedRated << 2 |
                                        rating.noDamageDefined << 3 | rating.noAlertDefined << 4 |
                                        rating.noKilledDefined << 5;
        uint32_t best[SaveData::kTotalWords] = {};
        bool keep = false;
        if (SaveData::readBestResult(chapter, difficulty, best)) {
            float bestTime;
            std::memcpy(&bestTime, &best[TotalWord::kTime], 4);
            keep = bestTime > 0.0f && best[TotalWord::kRankCode] <= rating.rank;
        }
        if (!keep) SaveData::writeBestResult(chapter, difficulty, block);
        SaveData::markBestResultUpdated(chapter, difficulty);
        SaveData::storeModeAndCheckPlayer(0);
    }

    // The combo window. `settleNow` settles an open combo at once (the end
    // of a phase record).
    void stepCombo(float dt, bool settleNow)
    {
        if (testGameFlagWordBit(13, 24)) {
            comboHits.store(0);
            comboPending.store(0);
        }
        if (comboPending.exchange(0) != 0) comboTimer = kComboWindow;
        if (playerDamaged.load() != 0) comboTimer = std::min(comboTimer, kDamagedComboWindow);
        if (comboTimer <= 0.0f) return;
        comboKills += killsTotal.load();
        if (settleNow || testGameFlagWordBit(1, 24))
            comboTimer = 0.0f;
        else
            comboTimer -= dt;
        if (comboTimer > 0.0f) return;
        const int32_t bonus = computeComboBonus(comboKills, comboHits.load(), comboHitsB.load());
        if (bonus > 0) addPendingPoints(bonus);
        if (comboHits.load() > 0) finishedCombo = comboHits.load();
        comboKills = 0;
        comboHits.store(0);
        comboTimer = 0.0f;
        comboHitsB.store(0);
        comboPending.store(0);
    }

    void stepAchievements(uint32_t phase, float dt)
    {
        if (isGroupC(phase)) {
            if (growTotal(TotalWord::kExtraTotalA, killsType4.load(), kTotalCap, 100)) unlockPhaseAchievement(55);
            return;
        }
        if (isGroupD(phase)) {
            if (growTotal(TotalWord::kExtraTotalB, killsByType[3].load(), kTotalCap, 30)) unlockPhaseAchievement(59);
            return;
        }
        if (isVrMissionPhase(phase)) return;
        for (uint32_t k = 0; k < kKillKindCount; ++k) {
            const int32_t n = killsByKind[k].load();
            const KillKindAchievement& row = kKillKindAchievements[k];
            const bool reached = growTotal(TotalWord::kKindKills + k, n, kTotalCap, row.threshold);
            if (row.achievement >= 0 && n > 0 && reached) unlockPhaseAchievement(uint32_t(row.achievement));
        }
        const int32_t events = streakEvents.load();
        if (events > 0) {
            if (streakCount < 1) streakTimer = kStreakWindow;
            streakCount += events;
            if (streakCount >= 10) unlockPhaseAchievement(34);
        }
        streakTimer -= dt;
        if (streakTimer <= 0.0f || streakBreak.load() != 0) {
            streakCount = 0;
            streakTimer = 0.0f;
        }
        // The kill totals below are grown with the running totals; here
        // only their thresholds are looked at.
        const auto at = [](uint32_t word, int32_t add, int32_t threshold, uint32_t achievement) {
            if (add > 0 && int64_t(int32_t(SaveData::totalWord(word))) + add >= threshold)
                unlockPhaseAchievement(achievement);
        };
        at(TotalWord::kDatsuKills, datsuKills.load(), 50, 33);
        at(TotalWord::kKillsByType + 3, killsByType[3].load(), 30, 35);
        unlockAt(TotalWord::kDatsuCount, datsuCount.load(), 50, 36);
        at(TotalWord::kKillsByType + 1, killsByType[1].load(), 100, 39);
    }

    void stepTotals(uint32_t phase, float dt)
    {
        SaveData::setTotalTime(addTime(SaveData::totalTime(), dt));
        growTotal(TotalWord::kPoints, pendingPoints.load(), kPointsCap, kPointsCap);
        growTotal(TotalWord::kDatsuKills, datsuKills.load(), kTotalCap, kTotalCap);
        for (uint32_t t = 0; t < 4; ++t) growTotal(TotalWord::kKillsByType + t, killsByType[t].load(), kTotalCap, kTotalCap);
        growTotal(TotalWord::kKills, killsTotal.load(), kTotalCap, kTotalCap);
        growTotal(TotalWord::kCounterB, counterB.load(), kTotalCap, kTotalCap);
        growTotal(TotalWord::kCounterC, isGroupC(phase) ? counterE.load() : counterC.load(), kTotalCap, kTotalCap);
        growTotal(TotalWord::kKillsType4, killsType4.load(), kTotalCap, kTotalCap);
        growTotal(TotalWord::kNinjaKillsB, killsByType[3].load(), kTotalCap, kTotalCap);
        growTotal(TotalWord::kCounterD, counterD.load(), kTotalCap, kTotalCap);
        growTotal(TotalWord::kCuresUsed, curesUsed.load(), kTotalCap, kTotalCap);
        for (uint32_t i = 0; i < 5; ++i) growTotal(TotalWord::kBonus + i, bonusByIndex[i].load(), kTotalCap, kTotalCap);
        if (finishedCombo > int32_t(SaveData::totalWord(TotalWord::kBestCombo)))
            SaveData::setTotalWord(TotalWord::kBestCombo, uint32_t(finishedCombo));
        if (playerDamaged.load() != 0) SaveData::setTotalWord(TotalWord::kDamaged, 1);
        if (killsByKind[0].load() || killsByKind[1].load() || killsByKind[2].load())
            SaveData::setTotalWord(TotalWord::kKilledKind0to2, 1);

        float second;
        const uint32_t secondWord = SaveData::totalWord(TotalWord::kSecondTime);
        std::memcpy(&second, &secondWord, 4);
        second = addTime(second, dt);
        uint32_t secondBits;
        std::memcpy(&secondBits, &second, 4);
        SaveData::setTotalWord(TotalWord::kSecondTime, secondBits);
        const int32_t points = pendingPoints.load();
        if (points != 0) {
            scenePoints += points;
            if (PlayerManager* players = PlayerManager::getInstance()) players->addPoints(points);
        }
        if (playerDamaged.load() != 0) SaveData::setCheckpointDamaged();
    }

    void stepRecord(uint32_t phase, float dt)
    {
        if (!SaveData::isRecording()) return;
        if (recordFresh) {
            recordFresh = false;
            return;
        }
        SaveData::PhaseRecord r = SaveData::readPhaseRecord();
        r.time += dt;
        r.points += pendingPoints.load();
        r.datsuKills += datsuKills.load();
        r.bestCombo = std::max(r.bestCombo, finishedCombo);
        r.kills += killsTotal.load();
        if (playerDamaged.load() != 0) r.damaged = 1;
        if (killedKind0to2.load() != 0) r.killedKind0to2 = 1;
        r.counterB += counterB.load();
        SaveData::writePhaseRecord(r);
        if (isGroupD(phase)) {
            SaveData::setRecordExtra(0, SaveData::recordExtra(0) + uint32_t(killsByType[3].load()));
            SaveData::setRecordExtra(1, SaveData::recordExtra(1) + uint32_t(counterC.load()));
        }
    }

    void clearFrameCounters()
    {
        finishedCombo = 0;
        playerDamaged = 0;
        streakBreak = 0;
        killedKind0to2 = 0;
        datsuCount = 0;
        for (Counter& c : killsByKind) c = 0;
        counterA = 0;
        datsuKills = 0;
        pendingPoints = 0;
        for (Counter& c : killsByType) c = 0;
        counterB = 0;
        killsTotal = 0;
        streakEvents = 0;
        counterC = 0;
        for (Counter& c : bonusByIndex) c = 0;
        counterD = 0;
        curesUsed = 0;
        counterE = 0;
        killsType4 = 0;
    }

    uint32_t messageWord = 0;
    Counter comboPending{0};
    Counter comboHits{0};
    Counter comboHitsB{0};
    std::atomic<uint32_t> lastHitTarget{0};
    int32_t finishedCombo = 0;
    int32_t comboKills = 0;
    float comboTimer = 0.0f;
    Counter playerDamaged{0};
    Counter streakBreak{0};
    Counter killedKind0to2{0};
    Counter datsuCount{0};
    Counter killsByKind[kKillKindCount] = {};
    Counter counterA{0};
    Counter datsuKills{0};
    Counter pendingPoints{0};
    Counter killsByType[4] = {};
    Counter counterB{0};
    Counter killsTotal{0};
    Counter streakEvents{0};
    Counter counterC{0};
    Counter bonusByIndex[5] = {};
    Counter counterD{0};
    Counter curesUsed{0};
    Counter counterE{0};
    Counter killsType4{0};
    int32_t streakCount = 0;
    float streakTimer = 0.0f;
    bool recordFresh = false;
    uint32_t phaseRecord[12] = {};
    uint32_t recordExtraA = 0;
    uint32_t recordExtraB = 0;
    int64_t scenePoints = 0;
};

}  // namespace

int32_t computeComboBonus(int32_t comboKills, int32_t comboHits, int32_t comboHitsB)
{
    const int32_t level = clampI(comboKills, 0, 10);
    const float factor = kFactorA[clampI(comboHits / 5, 0, 20)] + kFactorB[clampI(comboHitsB / 5, 0, 20)];
    const float base = kBaseByKills[level];
    const float bonus = comboKills < 1 ? base * factor : base * (factor + 1.0f) * float(comboKills);
    return int32_t(bonus);
}

bool GameWorkManager::create(Hw::cHeap* heap)
{
    return HeapSingleton<GameWorkManagerImplement>::create(heap);
}
void GameWorkManager::destroy() { HeapSingleton<GameWorkManagerImplement>::destroy(); }
GameWorkManager* GameWorkManager::getInstance() { return HeapSingleton<GameWorkManagerImplement>::get(); }
