#include "system/save/GameRecords.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>

#include "system/file/ErrorLog.h"
#include "system/game/PhaseRules.h"
#include "system/save/SaveBlock.h"
#include "system/save/SaveData.h"

namespace SaveData {

namespace {

using namespace SaveBlock;

std::atomic<uint32_t> gResultsChanged{0};

uint8_t* live() { return liveBlock(); }

// The three slot sets: main weapon, loadout word A (equipB), loadout word
// B (equipC).
struct SlotSet {
    uint32_t weapon;
    uint32_t wordA;
    uint32_t wordB;
};
constexpr SlotSet kMainSet{kMainWeapon, kLoadoutWordA, kLoadoutWordB};
constexpr SlotSet kStory8Set{kStory8MainWeapon, kStory8WordA, kStory8WordB};
constexpr SlotSet kStory9Set{kStory9MainWeapon, kStory9WordA, kStory9WordB};

const SlotSet& slotSetFor(uint32_t mode)
{
    const uint32_t phase = currentPhase();
    if (isPhaseGroupC(phase) || mode == 8) return kStory8Set;
    if (isPhaseGroupD(phase) || mode == 9) return kStory9Set;
    return kMainSet;
}

// Technique bit of skill items 37..50.
constexpr uint32_t kFirstSkill = 37;
constexpr uint32_t kSkillCount = 14;
constexpr uint32_t kTechniqueBits[kSkillCount] = {0x1000, 0x800, 0x1, 0x8,  0x2,   0x2000, 0x10,
                                                  0x4,    0x20,  0x80, 0x40, 0x100, 0x200,  0x400};

// A skill counts while it is bought (state 3) and equipped.
bool skillOn(uint32_t item)
{
    const uint8_t* record = live() + kItemRecords + item * kItemRecordSize;
    return record[0] == 3 && record[1] != 0;
}

uint32_t techniqueFlags(uint32_t mode)
{
    const uint32_t phase = currentPhase();
    if (mode == 1 || mode == 8 || mode == 9 || isPhaseInListA(phase) || isPhaseD20orD21(phase)) return 0;
    uint32_t flags = 0;
    for (uint32_t k = 0; k < kSkillCount; ++k)
        if (skillOn(kFirstSkill + k)) flags |= kTechniqueBits[k];
    return flags;
}

bool resultIndex(int32_t chapter, int32_t difficulty, uint32_t& index)
{
    if (chapter < 0 || chapter >= int32_t(kChapterCount) || difficulty < 0 || difficulty >= int32_t(kDifficultyCount)) {
        Hw::cErrorLog::instance().warning("best results: chapter %d, difficulty %d lies outside the table", chapter,
                                          difficulty);
        return false;
    }
    index = uint32_t(chapter) * kDifficultyCount + uint32_t(difficulty);
    return true;
}

PhaseRecord readRecordAt(uint32_t offset)
{
    std::array<uint32_t, 12> words{};
    for (uint32_t i = 0; i < 12; ++i) words[i] = readU32(live(), offset + i * 4);
    return std::bit_cast<PhaseRecord>(words);
}

void writeRecordAt(uint32_t offset, const PhaseRecord& record)
{
    const auto words = std::bit_cast<std::array<uint32_t, 12>>(record);
    for (uint32_t i = 0; i < 12; ++i) writeU32(live(), offset + i * 4, words[i]);
}

void copyWords(uint32_t to, uint32_t from, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) writeU32(live(), to + i * 4, readU32(live(), from + i * 4));
}

}  // namespace

uint32_t techniqueBitOfSkill(uint32_t item)
{
    return item >= kFirstSkill && item < kFirstSkill + kSkillCount ? kTechniqueBits[item - kFirstSkill] : 0;
}

void readLoadout(Loadout& out, uint32_t mode)
{
    if (mode >= kPlayerModeCount) {
        Hw::cErrorLog::instance().warning("loadout of unknown player mode %u read as the main story's", mode);
        mode = 0;
    }
    const SlotSet& set = slotSetFor(mode);
    out.weaponNo = readU32(live(), set.weapon);
    out.equipA = readU32(live(), kSubWeapon);
    out.equipB = readU32(live(), set.wordA);
    out.equipC = readU32(live(), set.wordB);
    if (out.weaponNo == 8) out.weaponNo = 0;
    switch (mode) {
    case 1: out.weaponNo = 9, out.equipA = 0, out.equipB = 0, out.equipC = 0; break;
    case 4: out.equipA = 5, out.equipB = 0; break;
    case 5: out.weaponNo = 5, out.equipA = 5, out.equipB = 0; break;
    case 6: out.weaponNo = 0, out.equipB = 0, out.equipC = 0; break;
    case 7: out.weaponNo = 0, out.equipA = 5, out.equipB = 0, out.equipC = 0; break;
    case 8: out.weaponNo = 10, out.equipA = 0; break;
    case 9: out.weaponNo = 11, out.equipA = 0; break;
    default: break;
    }
    out.techniqueFlags = techniqueFlags(mode);
}

void storeLoadout(const Loadout& loadout, uint32_t mode)
{
    if (mode >= kPlayerModeCount) {
        Hw::cErrorLog::instance().warning("loadout of unknown player mode %u not stored", mode);
        return;
    }
    const SlotSet& set = slotSetFor(mode);
    switch (mode) {
    case 1:
    case 2:
    case 7: break;
    case 4:
        writeU32(live(), set.weapon, loadout.weaponNo);
        writeU32(live(), set.wordB, loadout.equipC);
        break;
    case 5: writeU32(live(), set.wordB, loadout.equipC); break;
    case 6: writeU32(live(), kSubWeapon, loadout.equipA); break;
    default:
        writeU32(live(), kSubWeapon, loadout.equipA);
        writeU32(live(), set.weapon, loadout.weaponNo);
        writeU32(live(), set.wordA, loadout.equipB);
        writeU32(live(), set.wordB, loadout.equipC);
        break;
    }
}

uint32_t storedPoints() { return readU32(live(), kMoney); }
void setStoredPoints(uint32_t points) { writeU32(live(), kMoney, std::min(points, kMaxCount)); }
int32_t foundHealthUpgrades() { return readI32(live(), kFoundLife); }
void setFoundHealthUpgrades(int32_t count) { writeU32(live(), kFoundLife, uint32_t(count)); }
int32_t foundChargeUpgrades() { return readI32(live(), kFoundEnergy); }
void setFoundChargeUpgrades(int32_t count) { writeU32(live(), kFoundEnergy, uint32_t(count)); }
void setWeaponUsedFlag(uint32_t value) { writeU32(live(), kWeaponChanged, value); }
uint32_t weaponUsedFlag() { return readU32(live(), kWeaponChanged); }

bool isCostumeEventMarked(uint32_t costume)
{
    return costume >= 10 && costume <= 12 && readU32(live(), kCostumeMarks + (costume - 10) * 4) != 0;
}

bool markCostumeEvent(uint32_t costume)
{
    if (costume < 10 || costume > 12 || isCostumeEventMarked(costume)) return false;
    writeU32(live(), kCostumeMarks + (costume - 10) * 4, 1);
    return true;
}

void markSaveDirty() { manager().setAskToSave(true); }
bool isSaveDirty() { return manager().askToSave(); }
bool isSaveBusy() { return manager().state() != ManagerState::Idle; }

PhaseRecord readPhaseRecord() { return readRecordAt(kGamePhaseRecord); }
void writePhaseRecord(const PhaseRecord& record) { writeRecordAt(kGamePhaseRecord, record); }
PhaseRecord readCheckpointPhaseRecord() { return readRecordAt(kCheckpointRecord); }
void storeCheckpointPhaseRecord() { copyWords(kCheckpointRecord, kGamePhaseRecord, 12); }
void restoreCheckpointPhaseRecord() { copyWords(kGamePhaseRecord, kCheckpointRecord, 12); }
bool hasCheckpointPhaseRecord() { return readU32(live(), kCheckpointRecord) != 0; }

void setCheckpointDamaged()
{
    if (hasCheckpointPhaseRecord()) writeU32(live(), kCheckpointRecord + kPhaseRecordDamagedWord * 4, 1);
}

uint32_t recordExtra(uint32_t index) { return index < 2 ? readU32(live(), kGameRecordExtras + index * 4) : 0; }
void setRecordExtra(uint32_t index, uint32_t value)
{
    if (index < 2) writeU32(live(), kGameRecordExtras + index * 4, value);
}
bool isRecording() { return readU32(live(), kGameRecording) != 0; }
void setRecording(bool on) { writeU32(live(), kGameRecording, on ? 1 : 0); }

uint32_t totalWord(uint32_t index) { return index < kTotalWords ? readU32(live(), kTotals + index * 4) : 0; }
void setTotalWord(uint32_t index, uint32_t value)
{
    if (index < kTotalWords) writeU32(live(), kTotals + index * 4, value);
}
float totalTime() { return std::bit_cast<float>(totalWord(0)); }
void setTotalTime(float seconds) { setTotalWord(0, std::bit_cast<uint32_t>(seconds)); }
void readTotals(uint32_t out[kTotalWords])
{
    for (uint32_t i = 0; i < kTotalWords; ++i) out[i] = totalWord(i);
}

bool readBestResult(int32_t chapter, int32_t difficulty, uint32_t out[kTotalWords])
{
    uint32_t index = 0;
    if (!resultIndex(chapter, difficulty, index)) return false;
    for (uint32_t i = 0; i < kTotalWords; ++i) out[i] = readU32(live(), kBestResults + index * kResultRecordSize + i * 4);
    return true;
}

bool writeBestResult(int32_t chapter, int32_t difficulty, const uint32_t words[kTotalWords])
{
    uint32_t index = 0;
    if (!resultIndex(chapter, difficulty, index)) return false;
    for (uint32_t i = 0; i < kTotalWords; ++i) writeU32(live(), kBestResults + index * kResultRecordSize + i * 4, words[i]);
    return true;
}

bool markBestResultUpdated(int32_t chapter, int32_t difficulty)
{
    uint32_t index = 0;
    if (!resultIndex(chapter, difficulty, index)) return false;
    writeU32(live(), kResultMarks + index * 4, 1);
    return true;
}

bool isBestResultUpdated(int32_t chapter, int32_t difficulty)
{
    uint32_t index = 0;
    return resultIndex(chapter, difficulty, index) && readU32(live(), kResultMarks + index * 4) != 0;
}

bool clearBestResultUpdated(int32_t chapter, int32_t difficulty)
{
    uint32_t index = 0;
    if (!resultIndex(chapter, difficulty, index)) return false;
    writeU32(live(), kResultMarks + index * 4, 0);
    return true;
}

void notifyResultsChanged()
{
    if (manager().currentSlot() != -1) gResultsChanged.store(1, std::memory_order_release);
}
bool resultsChanged() { return gResultsChanged.load(std::memory_order_acquire) != 0; }
void clearResultsChanged() { gResultsChanged.store(0, std::memory_order_release); }

}  // namespace SaveData
