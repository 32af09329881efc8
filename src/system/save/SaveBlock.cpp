#include "system/save/SaveBlock.h"

#include "system/flags/GameFlags.h"
#include "system/game/GameApp.h"
#include "system/game/PhaseRules.h"
#include "system/service/Achievements.h"
#include "system/service/PlatformService.h"

#include <algorithm>
#include <cstring>

namespace SaveBlock {

SaveWork gSaveWork;

namespace {

GameHooks gHooks;

void copyRange(uint8_t* dst, const uint8_t* src, uint32_t offset, uint32_t size)
{
    std::memmove(dst + offset, src + offset, size);
}

bool unlockSwitchOn() { return testGameFlagB(kUnlockSwitchFlagB); }

// Adds two counts, capped at 9,999,999.
uint32_t addCapped(uint32_t a, uint32_t b)
{
    uint64_t sum = uint64_t(a) + uint64_t(b);
    return static_cast<uint32_t>(std::min<uint64_t>(sum, kMaxCount));
}

void resetBattle(uint8_t* block, uint32_t kind)
{
    if (gHooks.resetBattleRecord) gHooks.resetBattleRecord(block + kBattleRecord, kind);
    if (kind == 1) writeU32(block, kBattleValueA, 0);
    if (kind == 2) writeU32(block, kBattleValueB, 0);
}

void resetCollection(uint8_t* block, uint32_t part)
{
    if (gHooks.resetCollectionRecord) gHooks.resetCollectionRecord(block + kCollectionRecord, part);
}

void resetPhaseArea(uint8_t* block)
{
    std::memset(block + kPhaseArea, 0, kPhaseAreaSize);
    writeU32(block, kPhaseResetWord, 0xFFFFFFFFu);
}

void fillOptions(uint8_t* block)
{
    uint8_t* options = block + kOptions;
    std::memset(options, 0, kOptionsSize);
    writeU32(options, 1 * 4, gHooks.globalSettingValue ? gHooks.globalSettingValue() : 0);
    writeU32(options, 3 * 4, gHooks.platformValue ? gHooks.platformValue() : 0);
    writeU32(options, 4 * 4, gHooks.textLanguageOption ? gHooks.textLanguageOption() : 1);
    for (uint32_t w = 7; w <= 9; ++w) writeU32(options, w * 4, 10);
    writeU32(options, 10 * 4, 5);
    writeU32(options, 11 * 4, 5);
    if (gHooks.setDefaultGameButtons) gHooks.setDefaultGameButtons(options);
}

void initNewGame(uint8_t* b)
{
    std::memset(b, 0, kHeadSize);
    resetBattle(b, 0);
    resetBattle(b, 1);
    resetCollection(b, 0);
    resetCollection(b, 1);
    // The third character's words, which the two resets above leave alone.
    writeU32(b, 27044, 0);
    writeU32(b, 27048, 0);
    writeU32(b, 27072, 0);
    writeU32(b, 27076, 0);
    writeU32(b, 27080, 11);
    writeU32(b, 27084, 16);
    writeU32(b, 27088, 0xFFFFFFFFu);
    if (gHooks.possessionFirstIndex) {
        int32_t first = gHooks.possessionFirstIndex(9);
        for (int32_t i = std::max<int32_t>(first, 0); i < int32_t(kPossessionEntries); ++i)
            writeU32(b, kPossessionTable + uint32_t(i) * 4, 0xFFFFFFFFu);
    }
    for (uint32_t i = 0; i < 16; ++i) writeU32(b, kBattleMarks + i * 4, 0xFFFFFFFFu);
    resetCollection(b, 2);
    if (gHooks.finishCollectionRecord) gHooks.finishCollectionRecord(b + kCollectionRecord);
    resetPhaseArea(b);
    b[kUnlockByte] = unlockSwitchOn() ? 1 : 0;
    fillOptions(b);
}

bool recordCleared(const uint8_t* block, uint32_t chapter, uint32_t difficulty)
{
    if (chapter >= kChapterCount || difficulty >= kDifficultyCount) return false;
    return readU32(block, kChapterRecords + chapter * kChapterStride + difficulty * kDifficultyStride) != 0;
}

// The difficulties of a group, as a bit set; 0 for a group above 4.
uint32_t groupDifficulties(uint32_t group)
{
    switch (group) {
    case 0:
    case 1:
    case 2: return 0x07;  // 0, 1, 2
    case 3: return 0x1C;  // 2, 3, 4
    case 4: return 0x18;  // 3, 4
    default: return 0;
    }
}

bool clearedInGroup(const uint8_t* block, uint32_t chapter, uint32_t difficulties)
{
    for (uint32_t d = 0; d < kDifficultyCount; ++d)
        if ((difficulties & (1u << d)) && recordCleared(block, chapter, d)) return true;
    return false;
}

bool anyWordSet(const uint8_t* block, uint32_t offset, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (readU32(block, offset + i * 4) != 0) return true;
    return false;
}

bool anyDifficultyCleared(const uint8_t* block, uint32_t chapter)
{
    return clearedInGroup(block, chapter, 0x1F);
}

}  // namespace

uint32_t readU32(const uint8_t* block, uint32_t offset)
{
    if (!block || offset > kSize - 4) return 0;
    const uint8_t* p = block + offset;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void writeU32(uint8_t* block, uint32_t offset, uint32_t value)
{
    if (!block || offset > kSize - 4) return;
    uint8_t* p = block + offset;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

void setGameHooks(const GameHooks& hooks) { gHooks = hooks; }
const GameHooks& gameHooks() { return gHooks; }
uint32_t currentPhase() { return gHooks.currentPhase ? gHooks.currentPhase() : 0; }

bool isPhaseGroupC(uint32_t phase) { return (phase & 0xF00) == 0xC00 && phase <= 0xFFF; }
bool isPhaseGroupD(uint32_t phase) { return (phase & 0xF00) == 0xD00 && phase <= 0xFFF; }

bool isSaveAllowed(uint32_t kind)
{
    uint32_t phase = currentPhase();
    if (!isVRMissionPhase(phase)) return true;
    if (kind >= 4 && kind <= 7) return true;
    return phase == 0xD20 && kind == 0;
}

uint32_t storeRecord(uint32_t kind, const void* data)
{
    if (!data || kind > 3) return 0;
    uint8_t* live = liveBlock();
    const uint8_t* src = static_cast<const uint8_t*>(data);
    switch (kind) {
    case 0: {
        uint32_t code = readU32(src, 0);
        if (isPhaseGroupC(code) || isPhaseGroupD(code)) {
            writeU32(live, kEpisodePhase, code);
            std::memcpy(live + kEpisodeName, src + 4, kEpisodeNameSize);
        } else {
            std::memcpy(live + kPhaseRecord, src, kPhaseRecordSize);
        }
        if (unlockSwitchOn()) {
            uint8_t bytes[2] = {0, 0};
            if (gHooks.episodeSettingBytes) gHooks.episodeSettingBytes(bytes);
            live[kEpisodeFlag] = 1;
            live[kEpisodeBytes] = bytes[0];
            live[kEpisodeBytes + 1] = bytes[1];
        } else {
            live[kEpisodeFlag] = 0;
            live[kEpisodeBytes] = 0;
            live[kEpisodeBytes + 1] = 0;
        }
        break;
    }
    case 1: std::memcpy(live + kSecondPhaseRecord, src, kPhaseRecordSize); break;
    case 2: std::memcpy(live + kPhaseData, src, kPhaseDataSize); break;
    case 3: std::memcpy(live + kStartRecord, src, kStartRecordSize); break;
    }
    return 1;
}

void mergeCheckpoint(uint8_t* copy, const uint8_t* source, uint32_t kind)
{
    if (!copy || !source || copy == source) return;
    switch (kind) {
    case 1:
        copyRange(copy, source, 0, kHeadSize);
        copyRange(copy, source, kBattleRecord, kBattleRecordSize);
        copyRange(copy, source, kCollectionRecord, kCollectionRecordSize);
        copyRange(copy, source, kOptions, kOptionsSize);
        break;
    case 4:
        writeU32(copy, kCharacterWord, readU32(source, kCharacterWord));
        writeU32(copy, kCharacterCount, addCapped(readU32(copy, kCharacterCount), readU32(source, kCharacterCount)));
        copyRange(copy, source, 0, kHeadSize);
        copyRange(copy, source, kOptions, kOptionsSize);
        break;
    case 5:
        copyRange(copy, source, 0, kHeadSize);
        copyRange(copy, source, kBattleRecord, kBattleRecordSize);
        break;
    case 6: copyRange(copy, source, kOptions, kOptionsSize); break;
    case 7: copyRange(copy, source, 0, kHeadSize); break;
    default: std::memmove(copy, source, kSize); break;
    }
}

void applyOptions()
{
    const uint8_t* options = liveBlock() + kOptions;
    GameApp::setControlLayout(readU32(options, kOptionControlType * 4));
    if (gHooks.setRenderOptionBits)
        gHooks.setRenderOptionBits(readU32(options, 1 * 4) != 0, readU32(options, 2 * 4) != 0);
    if (gHooks.setVolumes)
        gHooks.setVolumes(float(readU32(options, 7 * 4)) * 0.1f, float(readU32(options, 8 * 4)) * 0.1f,
                          float(readU32(options, 9 * 4)) * 0.1f);
}

void applyCopyB()
{
    std::memcpy(copyA(), copyB(), kSize);
    std::memcpy(liveBlock(), copyB(), kSize);
    if (unlockSwitchOn()) liveBlock()[kUnlockByte] = 1;
    if (gHooks.refreshPlayerSettings) gHooks.refreshPlayerSettings();
    applyOptions();
}

void apply(const uint8_t* block)
{
    if (block && block != copyB()) std::memmove(copyB(), block, kSize);
    applyCopyB();
}

void newGame(SaveWork& work)
{
    initNewGame(work.copyB.bytes);
    std::memcpy(work.copyA.bytes, work.copyB.bytes, kSize);
    std::memcpy(work.live.bytes, work.copyB.bytes, kSize);
    if (unlockSwitchOn()) work.live.bytes[kUnlockByte] = 1;
    if (gHooks.refreshPlayerSettings) gHooks.refreshPlayerSettings();
    applyOptions();
}

bool newGameFromTitle()
{
    int32_t pad = -1;
    uint32_t altBit = (gHooks.inputMode && gHooks.inputMode() == 1) ? 0x20u : 0x10u;
    for (uint32_t p = 0; p < 16 && pad < 0; ++p) {
        uint32_t state = gHooks.padState ? gHooks.padState(p) : 0;
        if (state & (0x100u | altBit)) pad = int32_t(p);
    }
    if (pad < 0) {
        if (!PlatformService::isUserSignedIn(0) && !PlatformService::isDeviceSelectionDone()) return false;
        pad = 0;
    }
    PlatformService::setPrimaryPad(pad);
    newGame(gSaveWork);
    return true;
}

void prepareCheckpoint(uint32_t kind, bool allowed)
{
    uint8_t* live = liveBlock();
    switch (kind) {
    case 0:
    case 1:
    case 4:
        if (gHooks.notifyPlayerManager) gHooks.notifyPlayerManager();
        if (gHooks.storePossessions) gHooks.storePossessions();
        break;
    case 2: newGame(gSaveWork); break;
    case 3:
        copyRange(live, copyA(), kPhaseArea, kPhaseAreaSize);
        copyRange(live, copyA(), kBattleRecord, kBattleRecordSize);
        writeU32(live, kRetryCounter, addCapped(readU32(live, kRetryCounter), 1));
        break;
    default: break;
    }
    mergeCheckpoint(copyA(), live, kind);
    if (allowed) mergeCheckpoint(copyB(), copyA(), kind);
}

void selectChapter(SaveWork& work, uint32_t chapter, uint32_t value, uint32_t count, bool resetBattle,
                   uint32_t difficulty)
{
    uint8_t* b = work.copyB.bytes;
    if (resetBattle) SaveBlock::resetBattle(b, difficulty);
    for (uint32_t part = 0; part < 3; ++part) resetCollection(b, part);
    if (gHooks.finishCollectionRecord) gHooks.finishCollectionRecord(b + kCollectionRecord);
    resetPhaseArea(b);
    if (gHooks.copyChapterRecords) gHooks.copyChapterRecords(b, chapter, std::min<uint32_t>(count, 10));
    writeU32(b, kProgressWord, chapter);
    writeU32(b, kCompanionWord, chapter == 0 ? 0 : value);
    uint8_t* live = work.live.bytes;
    copyRange(live, b, kBattleRecord, kBattleRecordSize);
    copyRange(live, b, kCollectionRecord, kCollectionRecordSize);
    copyRange(live, b, kPhaseArea, kPhaseAreaSize);
    // The progress words lie in the collection record and travel with it.
}

int32_t getChapter(const uint8_t* block)
{
    uint32_t episode = readU32(block, kEpisodePhase) & 0xF00;
    if (episode == 0xC00) return 8;
    if (episode == 0xD00) return 9;
    uint32_t group = (readU32(block, kPhaseRecord) >> 8) & 0xF;
    if (group <= 7) return int32_t(group);
    if (group == 0xA) return 0;
    return -1;
}

bool chapterCleared(uint32_t chapter, uint32_t difficulty) { return recordCleared(liveBlock(), chapter, difficulty); }

bool isEpisodeOpen(uint32_t kind)
{
    if (kind != 6 && kind != 7) return true;
    const uint8_t* live = liveBlock();
    if (live[kUnlockByte]) return true;
    for (uint32_t d = 0; d < kDifficultyCount; ++d) {
        bool all = true;
        for (uint32_t c = 0; c <= 7 && all; ++c) all = recordCleared(live, c, d);
        if (all) return true;
    }
    return false;
}

bool allChaptersCleared(uint32_t group)
{
    const uint8_t* live = liveBlock();
    if (live[kUnlockByte]) return true;
    uint32_t set = groupDifficulties(group);
    if (!set) return false;
    for (uint32_t c = 0; c < kChapterCount; ++c)
        if (!clearedInGroup(live, c, set)) return false;
    return true;
}

bool lateChapterCleared(uint32_t group)
{
    uint32_t set = groupDifficulties(group);
    if (!set) return false;
    const uint8_t* live = liveBlock();
    if (readU32(live, kAllChaptersFlag) != 0) return true;
    for (uint32_t c = 7; c <= 9; ++c)
        if (clearedInGroup(live, c, set)) return true;
    return false;
}

namespace {
bool levelOpen(uint32_t d1, uint32_t d2)
{
    const uint8_t* live = liveBlock();
    if (readU32(live, kAllChaptersFlag) != 0) return true;
    if (recordCleared(live, 7, d1) || recordCleared(live, 7, d2)) return true;
    if (isEpisodeOpen(6) && (recordCleared(live, 8, d1) || recordCleared(live, 8, d2))) return true;
    if (isEpisodeOpen(7) && (recordCleared(live, 9, d1) || recordCleared(live, 9, d2))) return true;
    return false;
}
}  // namespace

bool levelOpenA() { return levelOpen(2, 3); }
bool levelOpenB() { return levelOpen(3, 4); }

bool canContinueMain()
{
    const uint8_t* live = liveBlock();
    if (anyWordSet(live, kContinueWords, 40)) return true;
    int32_t chapter = getChapter(live);
    if (chapter >= 1 && chapter <= 7) return true;
    if (chapter == 0) return readU32(live, kPhaseRecord) != 0;
    return false;
}

bool canContinueEpisode()
{
    const uint8_t* live = liveBlock();
    if (anyWordSet(live, kEpisodeWords, 10)) return true;
    int32_t chapter = getChapter(live);
    return chapter == 8 || chapter == 9;
}

bool chapter8Started()
{
    const uint8_t* live = liveBlock();
    return anyWordSet(live, kEpisodeWords, 5) || anyDifficultyCleared(live, 8) || getChapter(live) == 8;
}

bool chapter9Started()
{
    const uint8_t* live = liveBlock();
    return anyWordSet(live, kEpisodeWords + 20, 5) || anyDifficultyCleared(live, 9) || getChapter(live) == 9;
}

uint32_t getPendingChapter()
{
    uint32_t p = currentPhase();
    bool listed = isPhaseInListA(p) || isPhaseD20orD21(p);
    bool noProgress = gHooks.phaseProgressValue && gHooks.phaseProgressValue() == 0;
    return (listed || noProgress) ? readU32(liveBlock(), kCompanionWord) : 0;
}

uint32_t getCompanion() { return readU32(liveBlock(), kCompanionWord); }

void runPendingAchievement(int32_t phaseValue)
{
    static constexpr uint32_t kSteps[7] = {16, 17, 18, 19, 20, 53, 57};
    uint8_t* live = liveBlock();
    if (readU32(live, kPendingAchievementFlag) != 0 || phaseValue < 2) return;
    int32_t step = readI32(live, kPendingAchievement);
    if (step < 0 || step > 6) return;
    unlockPhaseAchievement(kSteps[step]);
    writeU32(live, kPendingAchievement, 0xFFFFFFFFu);
    writeU32(live, kPendingAchievementFlag, 0);
}

}  // namespace SaveBlock
