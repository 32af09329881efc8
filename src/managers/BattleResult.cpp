#include "managers/BattleResult.h"

#include <cerrno>
#include <cstdlib>

#include "lib/xml/XmlBinary.h"
#include "system/file/ErrorLog.h"
#include "system/file/FilePackage.h"
#include "system/hash/NameHash.h"

namespace {

constexpr uint32_t kRankCount = 5;
constexpr uint32_t kLabelBytes = 64;
const char* const kRankNames[kRankCount] = {"Rank_S", "Rank_A", "Rank_B", "Rank_C", "Rank_D"};

enum Criterion { kTime, kPoints, kSeize, kHit, kKilled, kHunting, kRank, kCriterionCount };
const char* const kCriterionNames[kCriterionCount] = {"ID_TIME",   "ID_BP",      "ID_SEIZE", "ID_HIT",
                                                      "ID_KILLED", "ID_HUNTING", "ID_RANK"};

enum Condition { kNoDamage, kNoParts, kNoKilled, kNoAlert, kConditionCount };
const char* const kConditionNames[kConditionCount] = {"ID_NODAMAGE", "ID_NOPARTS", "ID_NOKILLED", "ID_NOALERT"};

struct CriterionTable {
    int32_t border[kRankCount] = {};
    int32_t bonus[kRankCount] = {};
    bool rated = false;
};

struct ConditionBonus {
    int32_t bonus = 0;
    bool defined = false;
};

// The node's value as a whole number; false (and a log line) when the text
// is missing, empty, not a number or out of range.
bool readInteger(const cXmlBinary& xml, int32_t node, const char* what, int32_t& out)
{
    const char* text = xml.getNodeValueText(node);
    if (text == nullptr || *text == '\0') {
        Hw::cErrorLog::instance().warning("%s: \"%s\" has no value; ignored", kBattleResultFile, what);
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    if (end == text || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        Hw::cErrorLog::instance().warning("%s: \"%s\" holds \"%.32s\", not a whole number; ignored", kBattleResultFile,
                                          what, text);
        return false;
    }
    out = int32_t(v);
    return true;
}

void readCriterion(const cXmlBinary& xml, int32_t phaseNode, Criterion c, CriterionTable& table)
{
    const int32_t node = xml.findChild(phaseNode, kCriterionNames[c]);
    if (node < 0) return;
    for (uint32_t k = 0; k < kRankCount; ++k) {
        const int32_t rankNode = xml.findChild(node, kRankNames[k]);
        if (rankNode < 0) continue;
        const int32_t borderNode = xml.findChild(rankNode, "Border");
        const int32_t bonusNode = xml.findChild(rankNode, "Bonus");
        if (borderNode < 0 || bonusNode < 0) continue;
        int32_t border = 0, bonus = 0;
        if (!readInteger(xml, borderNode, kCriterionNames[c], border) ||
            !readInteger(xml, bonusNode, kCriterionNames[c], bonus))
            continue;
        table.border[k] = border;
        table.bonus[k] = bonus;
        table.rated = true;
    }
}

void readCondition(const cXmlBinary& xml, int32_t phaseNode, Condition c, ConditionBonus& out)
{
    const int32_t node = xml.findChild(phaseNode, kConditionNames[c]);
    if (node < 0) return;
    const int32_t bonusNode = xml.findChild(node, "Bonus");
    if (bonusNode < 0) return;
    int32_t bonus = 0;
    if (!readInteger(xml, bonusNode, kConditionNames[c], bonus)) return;
    out.bonus = bonus;
    out.defined = true;
}

// The first rank (S first) whose border the value reaches; -1 when none.
int32_t firstReached(const CriterionTable& t, int64_t value)
{
    for (uint32_t k = 0; k < kRankCount; ++k)
        if (t.border[k] != -1 && value >= t.border[k]) return int32_t(k);
    return -1;
}

int32_t firstReachedTime(const CriterionTable& t, float seconds)
{
    for (uint32_t k = 0; k < kRankCount; ++k)
        if (t.border[k] != -1 && float(t.border[k]) / 60.0f > seconds) return int32_t(k);
    return -1;
}

int32_t findPhaseNode(const cXmlBinary& xml, uint32_t nameHash)
{
    const int32_t root = xml.getRoot();
    const int32_t count = xml.getChildCount(root);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t child = xml.getChild(root, i);
        const int32_t labelNode = xml.findChild(child, "Label");
        if (labelNode < 0) continue;
        char label[kLabelBytes + 1] = {};
        xml.getNodeValueString(labelNode, label, kLabelBytes);
        if (NameHash(label) == nameHash) return child;
    }
    return -1;
}

}  // namespace

BattleResultRating evaluateBattleResultImage(const void* image, uint32_t size, const SaveData::PhaseRecord& record,
                                             int32_t ninjaKills, bool noAlertAllowed)
{
    BattleResultRating out;
    if (image == nullptr) return out;
    cXmlBinary xml;
    if (!xml.attach(image, size)) {
        Hw::cErrorLog::instance().warning("%s: malformed image of %u bytes refused", kBattleResultFile, size);
        return out;
    }
    const int32_t phaseNode = findPhaseNode(xml, record.nameHash);
    if (phaseNode < 0) return out;

    CriterionTable criteria[kCriterionCount];
    for (uint32_t c = 0; c < kCriterionCount; ++c) readCriterion(xml, phaseNode, Criterion(c), criteria[c]);
    ConditionBonus conditions[kConditionCount];
    for (uint32_t c = 0; c < kConditionCount; ++c) readCondition(xml, phaseNode, Condition(c), conditions[c]);
    xml.detach();

    out.noDamageDefined = conditions[kNoDamage].defined;
    out.noKilledDefined = conditions[kNoKilled].defined;
    out.noAlertDefined = conditions[kNoAlert].defined;
    out.hitRated = criteria[kHit].rated;
    out.seizeRated = criteria[kSeize].rated;
    out.killedRated = criteria[kKilled].rated;

    // Summed wide so that large bonuses cannot wrap before the clamp.
    int64_t score = 0;
    if (criteria[kTime].rated) {
        const int32_t k = firstReachedTime(criteria[kTime], record.time);
        if (k >= 0) score = criteria[kTime].bonus[k];
    }
    const int64_t values[kCriterionCount] = {0, record.points, record.datsuKills, record.bestCombo,
                                             record.kills, ninjaKills, 0};
    for (Criterion c : {kPoints, kSeize, kHit, kKilled, kHunting}) {
        if (!criteria[c].rated) continue;
        const int32_t k = firstReached(criteria[c], values[c]);
        if (k >= 0) score += criteria[c].bonus[k];
    }
    const ConditionBonus& noDamage = conditions[kNoDamage];
    if (noDamage.defined && record.damaged == 0 && noDamage.bonus != -1) score += noDamage.bonus;
    const ConditionBonus& noAlert = conditions[kNoAlert];
    if (noAlert.defined && noAlertAllowed && noAlert.bonus != -1) score += noAlert.bonus;
    const ConditionBonus& noKilled = conditions[kNoKilled];
    if (noKilled.defined && record.killedKind0to2 == 0 && record.counterB >= 1 && noKilled.bonus != -1)
        score += noKilled.bonus;
    if (score > kBattleScoreCap) score = kBattleScoreCap;

    if (criteria[kRank].rated) {
        const int32_t k = firstReached(criteria[kRank], score);
        if (k >= 0) {
            out.rank = uint32_t(k);
            out.score = int32_t(score);
        }
    }
    return out;
}

BattleResultRating evaluateBattleResult(const Hw::cFilePackage* package, const SaveData::PhaseRecord& record,
                                        int32_t ninjaKills, bool noAlertAllowed)
{
    if (package == nullptr) return {};
    const void* data = package->findFileDataAny(kBattleResultFile);
    const uint32_t size = package->findFileSizeAny(kBattleResultFile);
    if (data == nullptr || size == 0) return {};
    return evaluateBattleResultImage(data, size, record, ninjaKills, noAlertAllowed);
}
