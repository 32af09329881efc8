#include <cstring>
#include <string>

#include "animation_unit_support.h"
#include "system/file/PackageRegistry.h"

using namespace animtest;

namespace {

constexpr uint32_t kEm0010 = 0x20010;
constexpr uint32_t kEm0020 = 0x20020;
constexpr uint32_t kPl0010 = 0x10010;  // no package loaded

std::string text(const void* data, size_t n)
{
    return data ? std::string(static_cast<const char*>(data), n) : std::string("<null>");
}

class MotionSourceTest : public AnimationUnitTest {
protected:
    void SetUp() override
    {
        AnimationUnitTest::SetUp();
        own = PackageStore::instance().add(
            kEm0010, {{"em0010_0a00.mot", "S0-a00"},
                      {"em0010_a310.mot", "S0-a310"},
                      {"em0010_b100_anim.hkx", "S0-b100"},
                      {"em0010_walk01.mot", "S0-walk"},
                      {"shared_name.mot", "S0-shared"},
                      {"em0010_0123456.mot", "S0-digits"},
                      {"em0010_0a00_0_seq.bxm", "S0-seq0"},
                      {"em0010_a310_1_seq.bxm", "S0-seq1"},
                      {"averyveryverylongmotionname_x.m", "S0-cut"}});
        PackageStore::instance().add(kEm0020, {{"em0020_b200.mot", "S1-b200"},
                                               {"shared_name.mot", "S1-shared"},
                                               {"em0010_c300.mot", "S1-as-em0010"}});
        ASSERT_TRUE(bind(unit, entity, kEm0010, own));
    }
    void TearDown() override
    {
        unit.release();
        AnimationUnitTest::TearDown();
    }

    Hw::cFilePackage own;
    FakeEntity entity;
    AnimationUnit unit;
};

}  // namespace

TEST(MotionSourceNames, ClassifyTable)
{
    struct Case {
        const char* name;
        int32_t limit;
        int32_t cls;
    } cases[] = {
        {"a00", 4, 0},          {"a310", 4, 0},        {"walk1", 4, 1},       {"0123456789", 4, 0},
        {"9x/y", 4, 0},         {"dir/file", 4, 2},    {"dir\\file", 4, 2},   {"a/b", 4, 0},
        {"a310_0", 6, 0},       {"a310_0x", 6, 1},     {"", 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnimationUnit::classifyFileName(c.name, c.limit), c.cls) << c.name << " limit " << c.limit;
}

TEST_F(MotionSourceTest, MotionLookupTable)
{
    ASSERT_TRUE(unit.addMotionSource(kEm0020));
    EXPECT_EQ(unit.sources[1].displayId, static_cast<int32_t>(kEm0010)) << "display id of record 0";
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"a00", "S0-a00"},           // three characters: "0" in front
        {"a310", "S0-a310"},         // motion number
        {"A310", "S0-a310"},         // letter case does not matter
        {"EM0010_Walk01", "S0-walk"},
        {"b100", "S0-b100"},         // "_anim.hkx" when no ".mot"
        {"em0010_walk01", "S0-walk"},  // file name
        {"0123456", "S0-digits"},    // digit first: a motion number
        {"shared_name", "S0-shared"},  // file name in sources 0 and 1: source 0
        {"c300", "S1-as-em0010"},    // motion number of source 1, named by the display id
        {"missing", nullptr},
        {"b200", nullptr},           // source 1 is named em0010, not em0020
    };
    for (const Case& c : cases) {
        const void* data = unit.findMotionFile(c.name);
        if (!c.expected)
            EXPECT_EQ(data, nullptr) << c.name;
        else
            EXPECT_EQ(text(data, std::strlen(c.expected)), c.expected) << c.name;
    }
    EXPECT_EQ(unit.findOwnMotion("c300"), nullptr) << "own motions come from source 0 only";
    EXPECT_EQ(text(unit.findOwnMotion("a00"), 6), "S0-a00");
}

TEST_F(MotionSourceTest, DisplayIdNamesTheSource)
{
    ASSERT_TRUE(unit.addMotionSource(kEm0020, kEm0020));
    EXPECT_STREQ(unit.sources[1].name, "em0020");
    EXPECT_EQ(text(unit.findMotionFile("b200"), 7), "S1-b200");
}

TEST_F(MotionSourceTest, SequenceLookupUsesTheFiveCharacterRule)
{
    EXPECT_EQ(text(unit.findSequenceFile("a00_0"), 7), "S0-seq0");
    EXPECT_EQ(text(unit.findSequenceFile("a310_1"), 7), "S0-seq1");
    EXPECT_EQ(unit.findSequenceFile("a310_2"), nullptr);
}

TEST_F(MotionSourceTest, OverLongComposedNamesFindNothing)
{
    // 29 characters + ".mot" is 33: never cut down to the 31-character
    // file that exists.
    EXPECT_EQ(unit.findMotionFile("averyveryverylongmotionname_x"), nullptr);
    EXPECT_EQ(unit.findFile("0123456789012345678901234", ".mot", 4), nullptr) << "source name + '_' + name";
    const std::string longPath = "pkg\\" + std::string(60, 'p');
    EXPECT_EQ(unit.findFile(longPath.c_str(), ".mot", 4), nullptr);
}

TEST_F(MotionSourceTest, PathsGoThroughEveryRegisteredPackage)
{
    const bool created = !Hw::PackageRegistry::isCreated();
    if (created) ASSERT_TRUE(Hw::PackageRegistry::create(8));
    const auto a = testsupport::packageBytes({{"other.mot", "A-other"}});
    const auto b = testsupport::packageBytes({{"walk.mot", "B-walk"}});
    ASSERT_TRUE(Hw::PackageRegistry::registerPackage(a.data(), a.size(), "motpack_a"));
    ASSERT_TRUE(Hw::PackageRegistry::registerPackage(b.data(), b.size(), "motpack_b"));
    EXPECT_EQ(text(unit.findMotionFile("motpack_b\\walk"), 6), "B-walk");
    EXPECT_EQ(text(unit.findMotionFile("motpack_a/other"), 7), "A-other");
    EXPECT_EQ(unit.findMotionFile("motpack_a\\walk"), nullptr);
    Hw::PackageRegistry::unregisterPackage(a.data());
    Hw::PackageRegistry::unregisterPackage(b.data());
    if (created) Hw::PackageRegistry::destroy();
}

TEST_F(MotionSourceTest, AddMotionSourceRecords)
{
    EXPECT_FALSE(unit.addMotionSource(-1));
    EXPECT_TRUE(unit.addMotionSource(kPl0010)) << "not loaded: true";
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(unit.sources[i].used()) << "nothing stored";
    EXPECT_TRUE(unit.addMotionSource(kEm0020));
    EXPECT_TRUE(unit.addMotionSource(kEm0020));
    EXPECT_TRUE(unit.addMotionSource(kEm0020));
    EXPECT_FALSE(unit.addMotionSource(kEm0020)) << "records 1 to 3 used";
    EXPECT_FALSE(unit.addMotionSource(kPl0010));
}

TEST_F(MotionSourceTest, SetMotionSourceReplacesEveryRecord)
{
    ASSERT_TRUE(unit.addMotionSource(kEm0020));
    unit.setMotionSource(-1);
    EXPECT_TRUE(unit.sources[1].used()) << "-1 changes nothing";
    unit.setMotionSource(kEm0020, 0x20077);
    EXPECT_EQ(unit.sources[0].objectId, static_cast<int32_t>(kEm0020));
    EXPECT_EQ(unit.sources[0].displayId, 0x20077);
    EXPECT_STREQ(unit.sources[0].name, "em0077");
    EXPECT_FALSE(unit.sources[1].used());
    PackageStore::instance().add(0x20077, {});
    Hw::cFilePackage p20;
    ASSERT_TRUE(PackageStore::instance().get(&p20, kEm0020));
    EXPECT_TRUE(unit.hasSourcePackage(p20));
    EXPECT_FALSE(unit.hasSourcePackage(own));
    // A package that is not loaded leaves no source at all.
    unit.setMotionSource(kPl0010);
    for (const auto& s : unit.sources) EXPECT_FALSE(s.used());
    EXPECT_EQ(unit.findMotionFile("a00"), nullptr);
    EXPECT_FALSE(unit.hasSourcePackage(p20));
}
