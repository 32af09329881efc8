#include "managers/BattleResult.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "lib/xml/XmlTree.h"
#include "system/file/ErrorLog.h"
#include "system/hash/NameHash.h"

namespace {

struct Rank {
    int32_t border;
    int32_t bonus;
};

// A phase node with criteria {name, five ranks (S..D)} and conditions
// {name, bonus}.
class ResultFile {
public:
    int32_t addPhase(const char* label)
    {
        const int32_t phase = tree.addChild(tree.getRoot(), "Phase");
        tree.setNodeValue(tree.addChild(phase, "Label"), label);
        tree.setNodeValue(tree.addChild(phase, "Index"), "0");
        return phase;
    }
    void addCriterion(int32_t phase, const char* name, std::vector<Rank> ranks)
    {
        static const char* const kRanks[] = {"Rank_S", "Rank_A", "Rank_B", "Rank_C", "Rank_D"};
        const int32_t node = tree.addChild(phase, name);
        for (size_t k = 0; k < ranks.size() && k < 5; ++k) {
            const int32_t rank = tree.addChild(node, kRanks[k]);
            tree.setNodeValue(tree.addChild(rank, "Border"), std::to_string(ranks[k].border));
            tree.setNodeValue(tree.addChild(rank, "Bonus"), std::to_string(ranks[k].bonus));
        }
    }
    void addCondition(int32_t phase, const char* name, int32_t bonus)
    {
        tree.setNodeValue(tree.addChild(tree.addChild(phase, name), "Bonus"), std::to_string(bonus));
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        EXPECT_TRUE(tree.writeBinary(out));
        return out;
    }
    cXmlTree tree;
};

SaveData::PhaseRecord recordOf(const char* label)
{
    SaveData::PhaseRecord r;
    r.nameHash = NameHash(label);
    return r;
}

BattleResultRating rate(const std::vector<uint8_t>& image, const SaveData::PhaseRecord& r, int32_t ninja = 0,
                        bool noAlert = false)
{
    return evaluateBattleResultImage(image.data(), uint32_t(image.size()), r, ninja, noAlert);
}

// A rank table that gives rank S at 1000 and above down to D at 0.
const std::vector<Rank> kRankTable = {{1000, 0}, {500, 0}, {200, 0}, {100, 0}, {0, 0}};

TEST(BattleResult, TimeBordersAreFramesAndStrict)
{
    ResultFile f;
    const int32_t p = f.addPhase("P1");
    f.addCriterion(p, "ID_TIME", {{3600, 1000}, {7200, 300}});
    f.addCriterion(p, "ID_RANK", kRankTable);
    const auto image = f.bytes();
    SaveData::PhaseRecord r = recordOf("P1");
    r.time = 59.9f;
    BattleResultRating out = rate(image, r);
    EXPECT_EQ(out.rank, 0u);
    EXPECT_EQ(out.score, 1000);
    r.time = 60.1f;
    out = rate(image, r);
    EXPECT_EQ(out.rank, 2u);  // 300 reaches the B border of 200
    EXPECT_EQ(out.score, 300);
}

TEST(BattleResult, UnusedRankSStartsAtA)
{
    ResultFile f;
    const int32_t p = f.addPhase("P1");
    f.addCriterion(p, "ID_KILLED", {{-1, 900}, {5, 500}});
    f.addCriterion(p, "ID_RANK", kRankTable);
    SaveData::PhaseRecord r = recordOf("P1");
    r.kills = 1000;
    const BattleResultRating out = rate(f.bytes(), r);
    EXPECT_EQ(out.score, 500);
    EXPECT_EQ(out.rank, 1u);
    EXPECT_EQ(out.killedRated, 1u);
    EXPECT_EQ(out.hitRated, 0u);
}

TEST(BattleResult, ScoreClampedBeforeTheRank)
{
    ResultFile f;
    const int32_t p = f.addPhase("P1");
    f.addCriterion(p, "ID_BP", {{0, 6000000}});
    f.addCriterion(p, "ID_HIT", {{0, 6000000}});
    f.addCriterion(p, "ID_RANK", {{10000000, 0}, {9999999, 0}});
    const BattleResultRating out = rate(f.bytes(), recordOf("P1"));
    EXPECT_EQ(out.score, 9999999);
    EXPECT_EQ(out.rank, 1u);
}

TEST(BattleResult, NoRankCriterionGivesRankFourAndScoreZero)
{
    ResultFile f;
    const int32_t p = f.addPhase("P1");
    f.addCriterion(p, "ID_BP", {{0, 5000}});
    f.addCondition(p, "ID_NODAMAGE", 100);
    const BattleResultRating out = rate(f.bytes(), recordOf("P1"));
    EXPECT_EQ(out.rank, 4u);
    EXPECT_EQ(out.score, 0);
    EXPECT_EQ(out.noDamageDefined, 1u);
}

TEST(BattleResult, ConditionsTable)
{
    ResultFile f;
    f.addPhase("Other");
    const int32_t p = f.addPhase("P1");
    f.addCriterion(p, "ID_RANK", {{1, 0}});
    f.addCondition(p, "ID_NODAMAGE", 10);
    f.addCondition(p, "ID_NOALERT", 100);
    f.addCondition(p, "ID_NOKILLED", 1000);
    f.addCondition(p, "ID_NOPARTS", 10000);
    const auto image = f.bytes();
    struct Case {
        uint32_t damaged, killed;
        int32_t counterB;
        bool noAlert;
        int32_t score;
    } cases[] = {
        {0, 0, 0, false, 10},    // no counted events: no "ID_NOKILLED" bonus
        {0, 0, 1, false, 1010},  // counterB 1 earns it
        {1, 0, 1, true, 1100},
        {1, 1, 5, true, 100},
        {1, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SaveData::PhaseRecord r = recordOf("P1");
        r.damaged = c.damaged;
        r.killedKind0to2 = c.killed;
        r.counterB = c.counterB;
        const BattleResultRating out = rate(image, r, 0, c.noAlert);
        EXPECT_EQ(out.score, c.score) << c.damaged << c.killed << c.counterB << c.noAlert;
        EXPECT_EQ(out.noKilledDefined, 1u);
        EXPECT_EQ(out.noAlertDefined, 1u);
    }
}

TEST(BattleResult, UnknownPhaseAndMissingFile)
{
    ResultFile f;
    f.addCriterion(f.addPhase("P1"), "ID_RANK", {{0, 0}});
    const BattleResultRating none = rate(f.bytes(), recordOf("P2"));
    EXPECT_EQ(none.rank, 4u);
    EXPECT_EQ(evaluateBattleResultImage(nullptr, 0, recordOf("P1"), 0, false).rank, 4u);
    EXPECT_EQ(evaluateBattleResult(nullptr, recordOf("P1"), 0, false).score, 0);
}

TEST(BattleResult, TruncatedAndMutatedFilesNeverCrash)
{
    ResultFile f;
    const int32_t p = f.addPhase("P1");
    f.addCriterion(p, "ID_BP", {{0, 50}, {0, 40}});
    f.addCriterion(p, "ID_RANK", kRankTable);
    const auto image = f.bytes();
    Hw::cErrorLog::instance().clear();
    for (size_t n = 0; n < image.size(); ++n) {
        std::vector<uint8_t> cut(image.begin(), image.begin() + long(n));
        const BattleResultRating out = rate(cut, recordOf("P1"));
        EXPECT_EQ(out.rank, 4u) << n;
    }
    EXPECT_NE(Hw::cErrorLog::instance().newestRecord(0), nullptr);
    for (size_t i = 0; i < image.size(); ++i)
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xff)}) {
            std::vector<uint8_t> bad = image;
            bad[i] ^= flip;
            const BattleResultRating out = rate(bad, recordOf("P1"));
            EXPECT_LE(out.rank, 4u);
            EXPECT_LE(out.score, kBattleScoreCap);
        }
}

TEST(BattleResult, NonNumberValueSkippedRestRead)
{
    ResultFile f;
    const int32_t p = f.addPhase("P1");
    f.addCriterion(p, "ID_BP", {{0, 50}});
    f.tree.setNodeValue(f.tree.findChild(f.tree.findChild(f.tree.findChild(p, "ID_BP"), "Rank_S"), "Bonus"), "5x");
    f.addCriterion(p, "ID_KILLED", {{0, 30}});
    f.addCriterion(p, "ID_RANK", {{0, 0}});
    Hw::cErrorLog::instance().clear();
    const BattleResultRating out = rate(f.bytes(), recordOf("P1"));
    EXPECT_EQ(out.score, 30);
    EXPECT_NE(Hw::cErrorLog::instance().newestRecord(0), nullptr);
}

}  // namespace
