#pragma once
// The game's records in the live save block: the player's loadout for each
// story, the player values carried between scenes, the game-work phase
// record with its checkpoint copy, the battle totals of the running chapter
// and the best-results table; and the small save requests of the game
// (the ask-to-save mark, the busy query). The checkpoint save request
// itself is SaveData::requestSave.
//
// Loadout: five words. weaponNo, equipB and equipC come from one of three
// slot sets (the first downloadable story's for phases of group 0xC00 or
// player mode 8, the second's for group 0xD00 or mode 9, else the main
// story's); equipA, the sub-weapon code, is shared by all stories.
#include <cstdint>

namespace SaveData {

struct Loadout {
    uint32_t weaponNo = 0;
    uint32_t equipA = 0;
    uint32_t equipB = 0;
    uint32_t equipC = 0;
    uint32_t techniqueFlags = 0;
    bool operator==(const Loadout&) const = default;
};

inline constexpr uint32_t kPlayerModeCount = 10;
inline constexpr uint32_t kResultEntries = 50;  // chapter x 5 + difficulty

// Fills the loadout of player mode 0-9 from the live block: the slot set's
// words, a stored weaponNo 8 read as 0, the fixed values of the mode (1:
// weaponNo 9, equipA/B/C 0; 4: equipA 5, equipB 0; 5: weaponNo 5, equipA
// 5, equipB 0; 6: weaponNo 0, equipB 0, equipC 0; 7: weaponNo 0, equipA 5,
// equipB 0, equipC 0; 8: weaponNo 10, equipA 0; 9: weaponNo 11, equipA 0)
// and the technique flags of the equipped skills (none in modes 1, 8, 9,
// in the phases that store no progress and in 0xD20 and 0xD21). A mode
// outside 0-9 reads the main set as mode 0 does, and logs.
void readLoadout(Loadout& out, uint32_t playerMode);
// Stores the loadout of player mode 0-9: modes 1, 2 and 7 store nothing;
// mode 4 weaponNo and equipC into the current set; mode 5 equipC; mode 6
// equipA; every other mode equipA and weaponNo, equipB and equipC into the
// current set. A mode outside 0-9 stores nothing, and logs.
void storeLoadout(const Loadout& loadout, uint32_t playerMode);
// The technique bit of skill item 37-50 (0 for other items).
uint32_t techniqueBitOfSkill(uint32_t item);

// The player values: points (0-9,999,999; a larger value is stored as the
// cap) and the found health and charge-cell upgrades.
uint32_t storedPoints();
void setStoredPoints(uint32_t points);
int32_t foundHealthUpgrades();
void setFoundHealthUpgrades(int32_t count);
int32_t foundChargeUpgrades();
void setFoundChargeUpgrades(int32_t count);
// The weapon-in-use word (set to 1 when a story phase starts with a main
// weapon other than the first).
void setWeaponUsedFlag(uint32_t value);
uint32_t weaponUsedFlag();
// The one-time event marks of costumes 10, 11 and 12: marking answers true
// the first time only (false for other costumes).
bool isCostumeEventMarked(uint32_t costume);
bool markCostumeEvent(uint32_t costume);

// The save manager: the ask-to-save mark (a checkpoint save of kind other
// than 4 and 6 clears it) and whether a save is being shown (its state word
// is non-zero).
void markSaveDirty();
bool isSaveDirty();
bool isSaveBusy();

// The game-work phase record (12 words).
struct PhaseRecord {
    uint32_t nameHash = 0;
    float time = 0.0f;
    int32_t points = 0;
    int32_t datsuKills = 0;
    int32_t bestCombo = 0;
    int32_t kills = 0;
    uint32_t damaged = 0;
    uint32_t killedKind0to2 = 0;
    int32_t counterB = 0;
    uint32_t extra[3] = {};
};
static_assert(sizeof(PhaseRecord) == 48);
inline constexpr uint32_t kPhaseRecordDamagedWord = 6;

PhaseRecord readPhaseRecord();
void writePhaseRecord(const PhaseRecord& record);
// The checkpoint's copy: stored from the live record, restored into it; the
// save data holds a checkpoint while the copy names a phase (non-zero
// hash). setCheckpointDamaged marks the copy's damaged word when it does.
PhaseRecord readCheckpointPhaseRecord();
void storeCheckpointPhaseRecord();
void restoreCheckpointPhaseRecord();
bool hasCheckpointPhaseRecord();
void setCheckpointDamaged();
// The record's two downloadable extras and the recording flag.
uint32_t recordExtra(uint32_t index);
void setRecordExtra(uint32_t index, uint32_t value);
bool isRecording();
void setRecording(bool on);

// The battle totals of the running chapter: 48 words in the form of a
// result record (play time in seconds as f32 in word 0). Word indices past
// 47 read 0 and write nothing.
inline constexpr uint32_t kTotalWords = 48;
uint32_t totalWord(uint32_t index);
void setTotalWord(uint32_t index, uint32_t value);
float totalTime();
void setTotalTime(float seconds);
void readTotals(uint32_t out[kTotalWords]);

// The best-results table, entry chapter x 5 + difficulty, 48 words each
// (time first, rank code in word 21), with one updated mark per entry.
// A chapter outside 0-9 or a difficulty outside 0-4 is refused (false) and
// logged; nothing is read or written then.
bool readBestResult(int32_t chapter, int32_t difficulty, uint32_t out[kTotalWords]);
bool writeBestResult(int32_t chapter, int32_t difficulty, const uint32_t words[kTotalWords]);
bool markBestResultUpdated(int32_t chapter, int32_t difficulty);
bool isBestResultUpdated(int32_t chapter, int32_t difficulty);
bool clearBestResultUpdated(int32_t chapter, int32_t difficulty);

// Sets the results-changed word when a save slot is selected.
void notifyResultsChanged();
bool resultsChanged();
void clearResultsChanged();

}  // namespace SaveData
