#pragma once
// The game-work block: the whole persistent progress of a game in one
// 36,576-byte image. One live copy is read and written by the running game;
// copies A and B hold the state as of the last checkpoint; a save writes a
// block image into a slot of the save file and a load copies a slot back.
//
// Values in the block are 32-bit little-endian words at fixed offsets. This
// file owns the places of the regions and the words that the save code reads
// or writes; the inner layouts of the battle record, the collection record,
// the phase area and the start record belong to the game side, which reaches
// the save code through the hooks below.
#include <cstddef>
#include <cstdint>

namespace SaveBlock {

inline constexpr uint32_t kSize = 36576;

// Region and word offsets.
inline constexpr uint32_t kStartRecord = 0;  // 976 bytes, replaced as a whole
inline constexpr uint32_t kStartRecordSize = 976;
inline constexpr uint32_t kChapterRecords = 1108;  // record (c, d) at 1108 + 960 c + 192 d
inline constexpr uint32_t kChapterStride = 960;
inline constexpr uint32_t kDifficultyStride = 192;
inline constexpr uint32_t kChapterCount = 10;
inline constexpr uint32_t kDifficultyCount = 5;
inline constexpr uint32_t kPlayTime = 18384;         // frames
inline constexpr uint32_t kAchievementBits = 18388;  // MSB-first bit array
inline constexpr uint32_t kAllChaptersFlag = 18480;
inline constexpr uint32_t kBattleValueA = 18500;  // reset with the kind-1 battle record
inline constexpr uint32_t kBattleValueB = 18524;  // reset with the kind-2 battle record
inline constexpr uint32_t kSlotInUse = 18532;
inline constexpr uint32_t kHeadSize = 18560;  // bytes before the battle record
inline constexpr uint32_t kBattleRecord = 18560;
inline constexpr uint32_t kBattleRecordSize = 8544;
inline constexpr uint32_t kCollectionLevelsA = 19456;  // 4 words, 32 bytes apart
inline constexpr uint32_t kCollectionLevelsB = 19584;  // 5 words, 32 bytes apart
inline constexpr uint32_t kCollectionLevelStride = 32;
inline constexpr uint32_t kCharacterWord = 26796;   // copied by a kind-4 checkpoint
inline constexpr uint32_t kCharacterCount = 26812;  // summed by a kind-4 checkpoint
inline constexpr uint32_t kExtraCountA = 26816;     // byte
inline constexpr uint32_t kExtraCountB = 26820;     // byte
inline constexpr uint32_t kPossessionTable = 26828;  // 32 entries
inline constexpr uint32_t kPossessionEntries = 32;
inline constexpr uint32_t kBattleMarks = 26956;  // 16 words
inline constexpr uint32_t kCollectionRecord = 27104;
inline constexpr uint32_t kCollectionRecordSize = 2736;
inline constexpr uint32_t kRetryCounter = 28816;
inline constexpr uint32_t kCheckpointRecord = 29216;  // 12 words
inline constexpr uint32_t kProgressWord = 29264;
inline constexpr uint32_t kCompanionWord = 29268;
inline constexpr uint32_t kPendingAchievement = 29400;  // -1 none
inline constexpr uint32_t kPendingAchievementFlag = 29404;
inline constexpr uint32_t kContinueWords = 29408;  // 40 words
inline constexpr uint32_t kEpisodeWords = 29568;   // 10 words: 5 for chapter 8, 5 for chapter 9
inline constexpr uint32_t kPhaseArea = 29840;
inline constexpr uint32_t kPhaseAreaSize = 6592;
inline constexpr uint32_t kPhaseRecord = 29840;        // 12 words; the phase code first
inline constexpr uint32_t kSecondPhaseRecord = 29888;  // 12 words
inline constexpr uint32_t kPhaseRecordSize = 48;
inline constexpr uint32_t kPhaseData = 29936;  // 6144 bytes
inline constexpr uint32_t kPhaseDataSize = 6144;
inline constexpr uint32_t kPhaseResetWord = 36080;  // -1 after a reset
inline constexpr uint32_t kEpisodePhase = 36388;
inline constexpr uint32_t kEpisodeName = 36392;  // 20 characters
inline constexpr uint32_t kEpisodeNameSize = 20;
inline constexpr uint32_t kEpisodeFlag = 36412;  // byte
inline constexpr uint32_t kUnlockByte = 36413;
inline constexpr uint32_t kEpisodeBytes = 36414;  // two bytes
inline constexpr uint32_t kOptions = 36432;
inline constexpr uint32_t kOptionsSize = 144;  // 36 words

inline constexpr uint32_t kMaxCount = 9999999;  // retry counter and summed counts
inline constexpr uint32_t kAchievementCount = 60;
inline constexpr uint32_t kUnlockSwitchFlagB = 66;  // game flag B66

// Option record words.
inline constexpr uint32_t kOptionControlType = 0;   // the control layout 0..3
inline constexpr uint32_t kOptionAssist = 5;        // the assist switch
inline constexpr uint32_t kOptionGameButtons = 12;  // 23 entries, words 12..34
inline constexpr uint32_t kGameButtonCount = 23;

// The difficulty of the running game (0-4, -1 none) is the progress word.
inline constexpr uint32_t kDifficulty = kProgressWord;

// Best results: one 192-byte record (48 words) per chapter 0..9 and
// difficulty 0..4, entry chapter x 5 + difficulty; the play time (f32) is
// its first word, the rank code its word 21, which kChapterRecords names
// (non-zero once the chapter was cleared at that difficulty).
inline constexpr uint32_t kBestResults = 1024;
inline constexpr uint32_t kResultRecordSize = 192;
inline constexpr uint32_t kResultRecordWords = kResultRecordSize / 4;
inline constexpr uint32_t kResultRankWord = 21;
static_assert(kBestResults + kResultRankWord * 4 == kChapterRecords);
static_assert(kChapterStride == kDifficultyCount * kResultRecordSize && kDifficultyStride == kResultRecordSize);
// The battle totals of the running chapter, in the result-record form.
inline constexpr uint32_t kTotals = 29024;
// The checkpoint's copy of the game-work phase record (12 words).
static_assert(kCheckpointRecord + kPhaseRecordSize <= kProgressWord);

// Words of the battle record (the customization record) that the loadout
// and the player values use. Each story keeps its main weapon and its two
// loadout words; the sub-weapon code is shared.
inline constexpr uint32_t kItemRecords = kBattleRecord;  // 257 records of 32 bytes
inline constexpr uint32_t kItemRecordSize = 32;
inline constexpr uint32_t kMainWeapon = kBattleRecord + 8232;
inline constexpr uint32_t kSubWeapon = kBattleRecord + 8236;
inline constexpr uint32_t kLoadoutWordA = kBattleRecord + 8240;
inline constexpr uint32_t kLoadoutWordB = kBattleRecord + 8244;
inline constexpr uint32_t kMoney = kBattleRecord + 8252;        // the player's points
inline constexpr uint32_t kFoundLife = kBattleRecord + 8256;    // found health upgrades
inline constexpr uint32_t kFoundEnergy = kBattleRecord + 8260;  // found charge-cell upgrades
inline constexpr uint32_t kWeaponChanged = kBattleRecord + 8472;
inline constexpr uint32_t kStory8WordB = kBattleRecord + 8492;
inline constexpr uint32_t kStory8WordA = kBattleRecord + 8496;
inline constexpr uint32_t kStory8MainWeapon = kBattleRecord + 8500;
inline constexpr uint32_t kStory9WordB = kBattleRecord + 8512;
inline constexpr uint32_t kStory9WordA = kBattleRecord + 8516;
inline constexpr uint32_t kStory9MainWeapon = kBattleRecord + 8520;
static_assert(kSubWeapon == kCharacterWord && kMoney == kCharacterCount);

// The game side's own records, placed here and nowhere else.
// In the record area (kept until a new game): the one-time marks of
// costumes 10, 11 and 12.
inline constexpr uint32_t kCostumeMarks = 18536;  // 3 words
// In the phase area (reset with it): the live game-work phase record, its
// two extras, the recording flag and the best results' updated marks (one
// word per entry).
inline constexpr uint32_t kGamePhaseRecord = 36084;   // 12 words
inline constexpr uint32_t kGameRecordExtras = 36132;  // 2 words
inline constexpr uint32_t kGameRecording = 36140;
inline constexpr uint32_t kResultMarks = 36144;  // 50 words
static_assert(kCostumeMarks >= kSlotInUse + 4 && kCostumeMarks + 12 <= kHeadSize);
static_assert(kGamePhaseRecord >= kPhaseResetWord + 4 &&
              kResultMarks + kChapterCount * kDifficultyCount * 4 <= 36356 /* the story flag words */);

// One block, aligned so that its words can be reached atomically.
struct alignas(16) Block {
    uint8_t bytes[kSize];
};

// The save work: copies A and B, the graphics options and the live block.
struct SaveWork {
    Block copyA;
    Block copyB;
    uint32_t graphicOptions[12];
    Block live;
};
extern SaveWork gSaveWork;

inline uint8_t* liveBlock() { return gSaveWork.live.bytes; }
inline uint8_t* copyA() { return gSaveWork.copyA.bytes; }
inline uint8_t* copyB() { return gSaveWork.copyB.bytes; }

// Little-endian word access; offsets past the block read 0 and write nothing.
uint32_t readU32(const uint8_t* block, uint32_t offset);
void writeU32(uint8_t* block, uint32_t offset, uint32_t value);
inline int32_t readI32(const uint8_t* block, uint32_t offset) { return static_cast<int32_t>(readU32(block, offset)); }

// What the save code needs of the game. Every hook may be left null: the step
// it stands for is then skipped (queries answer the value given).
struct GameHooks {
    // The running phase's id (0 when unset).
    uint32_t (*currentPhase)() = nullptr;
    // The current phase's progress value (pending chapter rule; unset: 1).
    int32_t (*phaseProgressValue)() = nullptr;
    // The player manager is told of a checkpoint before the copies are prepared.
    void (*notifyPlayerManager)() = nullptr;
    // The running character's possessions go into the live block.
    void (*storePossessions)() = nullptr;
    // The player's settings are refreshed after a block was applied.
    void (*refreshPlayerSettings)() = nullptr;
    // Battle record (8,544 bytes) reset for character kind 0, 1 or 2.
    void (*resetBattleRecord)(uint8_t* record, uint32_t kind) = nullptr;
    // Collection record (2,736 bytes) reset of part 0, 1 or 2, and its finish.
    void (*resetCollectionRecord)(uint8_t* record, uint32_t part) = nullptr;
    void (*finishCollectionRecord)(uint8_t* record) = nullptr;
    // Chapter select: copies up to `count` chapter records of `chapter` of the
    // block into its collection record.
    void (*copyChapterRecords)(uint8_t* block, uint32_t chapter, uint32_t count) = nullptr;
    // Writes the 23 default game-button entries into the options record.
    void (*setDefaultGameButtons)(uint8_t* optionsRecord) = nullptr;
    // First entry of a player kind's section of the possession table.
    int32_t (*possessionFirstIndex)(uint32_t playerKind) = nullptr;
    // Option words of a new game: the global setting (word 1), the platform
    // layer's value (word 3), the text language in its option form (word 4;
    // unset: 1).
    uint32_t (*globalSettingValue)() = nullptr;
    uint32_t (*platformValue)() = nullptr;
    uint32_t (*textLanguageOption)() = nullptr;
    // The two episode bytes taken from the global settings.
    void (*episodeSettingBytes)(uint8_t out[2]) = nullptr;
    // Applying the options: render flag bits 23 and 22, and the three volumes.
    void (*setRenderOptionBits)(bool bit23, bool bit22) = nullptr;
    void (*setVolumes)(float bgm, float se, float voice) = nullptr;
    // The title's new game: the state word of pad 0..15 and the input mode.
    uint32_t (*padState)(uint32_t pad) = nullptr;
    uint32_t (*inputMode)() = nullptr;
};
void setGameHooks(const GameHooks& hooks);
const GameHooks& gameHooks();
// The current phase through the hook (0 when none is set).
uint32_t currentPhase();

// Phase rules.
bool isPhaseGroupC(uint32_t phase);  // 0xC00..0xCFF
bool isPhaseGroupD(uint32_t phase);  // 0xD00..0xDFF
// Whether a checkpoint of `kind` may reach copy B and the file in the
// current phase: not in a VR-mission phase (isVRMissionPhase) for kinds
// below 4 or above 7, except kind 0 in phase 0xD20.
bool isSaveAllowed(uint32_t kind);

// Stores a record of the running game into the live block: kind 0 a 12-word
// phase record (the phase code first, the episode name in bytes 4..23),
// kind 1 the 12-word second phase record, kind 2 the 6,144 bytes of phase
// data, kind 3 the 976-byte start record. 1 on success, 0 for a null record
// or a kind above 3.
uint32_t storeRecord(uint32_t kind, const void* data);

// Copies parts of `source` into `copy` by checkpoint kind.
void mergeCheckpoint(uint8_t* copy, const uint8_t* source, uint32_t kind);

// Re-initialises copy B as a new game, copies it to A and to the live block
// and applies it.
void newGame(SaveWork& work);
// The title's new game: finds the pad that started the game (its index
// becomes the primary pad), then a new game on the global copies. False when
// no pad pressed start and the platform is not ready.
bool newGameFromTitle();
// Copies `block` into copy B, then applies copy B.
void apply(const uint8_t* block);
// Copies B to A and to the live block, sets the unlock byte, refreshes the
// player settings and applies the options.
void applyCopyB();
// Applies the live block's options record (render bits and volumes).
void applyOptions();

// Prepares the save copies for a checkpoint of `kind` (see the save flow);
// copy B is merged only when `allowed`.
void prepareCheckpoint(uint32_t kind, bool allowed);

// Chapter select on copy B of `work`: optional battle-record reset for the
// difficulty, collection record and phase area reset, chapter records copied
// in, progress word and companion set; the battle record, collection record
// and phase area then go to the live block.
void selectChapter(SaveWork& work, uint32_t chapter, uint32_t value, uint32_t count, bool resetBattle,
                   uint32_t difficulty);

// Queries.
// Chapter index of a block: 0..9, or -1.
int32_t getChapter(const uint8_t* block);
// Whether chapter c was cleared at difficulty d in the live block.
bool chapterCleared(uint32_t chapter, uint32_t difficulty);
bool isEpisodeOpen(uint32_t kind);
bool allChaptersCleared(uint32_t group);
bool lateChapterCleared(uint32_t group);
bool levelOpenA();
bool levelOpenB();
bool canContinueMain();
bool canContinueEpisode();
bool chapter8Started();
bool chapter9Started();
uint32_t getPendingChapter();
uint32_t getCompanion();

// The pending achievement step: while the pending flag is clear and the
// current phase's value is at least 2, step 0..6 unlocks achievement 16, 17,
// 18, 19, 20, 53 or 57; then the step is -1 and the flag 0.
void runPendingAchievement(int32_t phaseValue);

}  // namespace SaveBlock
