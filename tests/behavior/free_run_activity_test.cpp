// The free-run sensor: its records, tuning and flag files, the ballistic
// helpers, and the checks against small scenes built in code.
#include "behavior/FreeRunActivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "behavior_test_support.h"
#include "havok/physics_test_support.h"
#include "lib/archive/Archive.h"
#include "lib/archive/InputBxmArchive.h"
#include "lib/qtxtools/MeshBlock.h"
#include "lib/qtxtools/PlayerConstantWriter.h"
#include "lib/xml/XmlTree.h"
#include "managers/GameWork.h"
#include "phase/PhaseManager.h"
#include "player/PlayerConstant.h"
#include "system/flags/GameFlags.h"

namespace {

using Kind = FreeRunActivity::Kind;
using Param = FreeRunActivity::Parameter;
namespace pcw = qtxtools::PlayerConstantWriter;

// ---- Records and tuning ------------------------------------------------

TEST(FreeRunRecords, ThirtySlotsWithTheDashSlotDisabledAndResetKeepsEnabled)
{
    FreeRunActivity a;
    ASSERT_EQ(a.infos.size(), 30u);
    for (uint32_t i = 0; i < 30; ++i) EXPECT_EQ(a.infos[i].enabled, i == 28 ? 0u : 1u) << i;
    EXPECT_FLOAT_EQ(a.cliffAheadDistance, -1.0f);

    a.setActivityEnabled(Kind::Wall, 0);
    a.setActivityEnabled(40, 0);  // out of range: ignored
    FreeRunActivity::Info& r = a.infos[Kind::Wall];
    r.found = 1, r.distance = 2.0f, r.hop = 1, r.marked = 1, r.point0.x = 3.0f;
    r.target = EntityHandle(77);
    r.target2 = EntityHandle(78);
    a.resetInfos();
    EXPECT_EQ(r.enabled, 0u);
    EXPECT_EQ(r.found, 0u);
    EXPECT_EQ(r.distance, 0.0f);
    EXPECT_EQ(r.hop, 0u);
    EXPECT_EQ(r.marked, 0u);
    EXPECT_EQ(r.point0.x, 0.0f);
    EXPECT_TRUE(r.target.isNull());
    EXPECT_TRUE(r.target2.isNull());
    EXPECT_EQ(a.infos[28].enabled, 0u);

    a.up = Hw::cVec4{{0, 1, 0}, 0};
    a.front = Hw::cVec4{{0, 0, 1}, 0};
    EXPECT_FLOAT_EQ(a.scaledUp(2.5f).y, 2.5f);
    EXPECT_FLOAT_EQ(a.scaledFront(-3.0f).z, -3.0f);
}

TEST(FreeRunParameter, DefaultsNamesAndTheFileOrder)
{
    Param p;
    struct Row {
        uint32_t i;
        const char* name;
        float value;
    };
    const Row rows[] = {
        {0, "kThresholdBase", 0.01f},          {4, "kFrontMaxLenght", 10.0f},
        {5, "kUpMxLength", 10.0f},             {6, nullptr, 1.0f},
        {14, "kDistanceOfHorizotalBar", 4.0f}, {23, "kThreasholdDistanceOfCliff", 0.99f},
        {24, "kThreasholdHeightOfCliff", 0.2f}, {60, "kMinHeightOfHighObstacle", 2.01f},
        {66, nullptr, 5.0f},                   {68, "kMaxHeightOfMostHighOBstacle", 5.0f},
        {74, "kAbosrbHeightOfWallEdgeGrabFromOver", 1.0f},
        {79, "kAbosrbHeightOfWallEdgeGrabFromBelow", 1.0f},
        {82, "kMaxHeightOfWallEdgeGrabFromBelow", 1.2f},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(p[r.i], r.value) << r.i;
        if (r.name == nullptr)
            EXPECT_EQ(Param::nameOf(r.i), nullptr);
        else
            EXPECT_STREQ(Param::nameOf(r.i), r.name);
    }
    EXPECT_FLOAT_EQ(p[8], 2.0f * 3.14159265f / 180.0f);

    // Every named value once; the four reordered runs.
    std::set<uint32_t> seen;
    std::vector<uint32_t> order;
    for (uint32_t k = 0; k < Param::kNamedCount; ++k) {
        const uint32_t i = Param::writeOrderAt(k);
        ASSERT_NE(Param::nameOf(i), nullptr) << k;
        EXPECT_TRUE(seen.insert(i).second) << i;
        order.push_back(i);
    }
    auto at = [&](uint32_t i) { return std::find(order.begin(), order.end(), i) - order.begin(); };
    const std::vector<std::vector<uint32_t>> runs = {{32, 34, 33}, {36, 39, 37, 38}, {50, 53, 51, 52}, {70, 69}};
    for (const auto& run : runs)
        for (size_t j = 1; j < run.size(); ++j) EXPECT_EQ(at(run[j]), at(run[j - 1]) + 1) << run[j];
}

// An output archive that records the names and values it is given.
class RecordingArchive : public lib::OutputArchive {
public:
    bool isBinary() const override { return false; }
    bool beginNode(const char* name, uint32_t) override
    {
        names.push_back(name);
        return true;
    }
    bool serialize(lib::f64&) override { return false; }
    bool serialize(lib::f32& v) override
    {
        values.push_back(v);
        return true;
    }
    bool serialize(lib::u64&) override { return false; }
    bool serialize(lib::i64&) override { return false; }
    bool serialize(lib::u32&) override { return false; }
    bool serialize(lib::i32&) override { return false; }
    bool serialize(lib::u16&) override { return false; }
    bool serialize(lib::i16&) override { return false; }
    bool serialize(lib::u8&) override { return false; }
    bool serialize(lib::i8&) override { return false; }
    bool serialize(bool&) override { return false; }
    std::vector<std::string> names;
    std::vector<float> values;
};

std::vector<pcw::NamedValue> freerunValues(const Param& p)
{
    std::vector<pcw::NamedValue> out;
    for (uint32_t k = 0; k < Param::kNamedCount; ++k) {
        const uint32_t i = Param::writeOrderAt(k);
        out.push_back({Param::nameOf(i), p[i]});
    }
    return out;
}

TEST(FreeRunParameter, SerializeWritesTheNamesInFileOrder)
{
    Param p;
    RecordingArchive out;
    EXPECT_TRUE(p.serialize(out));
    ASSERT_EQ(out.names.size(), 81u);
    EXPECT_EQ(out.names[0], "kThresholdBase");
    EXPECT_EQ(out.names[4], "kFrontMaxLenght");
    EXPECT_EQ(out.names[6], "kThresholdAtCenterOfThickness");  // 6 has no name
    EXPECT_EQ(out.names[80], "kMaxHeightOfWallEdgeGrabFromBelow");
    auto pos = [&](const char* n) { return std::find(out.names.begin(), out.names.end(), n) - out.names.begin(); };
    const std::vector<std::vector<const char*>> runs = {
        {"kSwitchDistanceOfShortCliff", "kSwitchDistanceOfLongCliff", "kSwitchHeightOfShortCliff"},
        {"kBaseDistanceOfUnevenCliff", "kBaseHeightOfUnevenCliff", "kMinDistanceOfUnevenCliff",
         "kMaxDistanceOfUnevenCliff"},
        {"kBaseDistanceOfMiddleObstacle", "kBaseHeightOfMiddleObstacle", "kMinDistanceOfMiddleObstacle",
         "kMaxDistanceOfMiddleObstacle"},
        {"kMinHeightOfCatLeap", "kMaxDistanceOfCatLeap"},
    };
    for (const auto& run : runs)
        for (size_t j = 1; j < run.size(); ++j) EXPECT_EQ(pos(run[j]), pos(run[j - 1]) + 1) << run[j];
    // The values go with their names.
    for (size_t k = 0; k < out.names.size(); ++k) EXPECT_EQ(out.values[k], p[Param::writeOrderAt(uint32_t(k))]);
}

TEST(FreeRunParameter, ConstantFileRoundTripAndPartialFiles)
{
    behaviortest::ensureHeaps();  // the tree writer allocates
    // Every value changed: the reader takes them all back, bit for bit.
    Param changed;
    for (uint32_t i = 0; i < Param::kCount; ++i) changed[i] = changed[i] * 1.5f + 0.125f;
    std::vector<pcw::NamedValue> player;
    for (uint32_t i = 0; i < PlayerConstant::kPlayerValueCount; ++i)
        player.push_back({PlayerConstant::nameOf(i), float(i) + 0.5f});
    std::vector<uint8_t> file = pcw::writeConstantBxm(player, freerunValues(changed));
    PlayerConstant all(file.data(), uint32_t(file.size()));
    for (uint32_t i = 0; i < Param::kCount; ++i) {
        if (Param::nameOf(i) == nullptr)
            EXPECT_EQ(all.freerun[i], Param::defaultOf(i)) << i;
        else
            EXPECT_EQ(all.freerun[i], changed[i]) << i;
    }
    for (uint32_t i = 0; i < PlayerConstant::kPlayerValueCount; ++i) EXPECT_EQ(all.values[i], float(i) + 0.5f);

    // Only some names: only those change; the unnamed stay 1.0 and 5.0.
    file = pcw::writeConstantBxm({{"kLimitOfRotation", 12.0f}},
                                 {{"kFrontMaxLenght", 7.0f}, {"kMaxHeightOfMostHighOBstacle", 4.0f}});
    PlayerConstant some(file.data(), uint32_t(file.size()));
    for (uint32_t i = 0; i < Param::kCount; ++i) {
        const float want = i == 4 ? 7.0f : i == 68 ? 4.0f : Param::defaultOf(i);
        EXPECT_EQ(some.freerun[i], want) << i;
    }
    EXPECT_EQ(some.freerun[6], 1.0f);
    EXPECT_EQ(some.freerun[66], 5.0f);
    EXPECT_EQ(some.values[PlayerConstant::kLimitOfRotation], 12.0f);
    EXPECT_EQ(some.values[PlayerConstant::kLowerLimitOfWalk], 300.0f);

    PlayerConstant none;
    EXPECT_EQ(none.values[PlayerConstant::kParkourInterpolateTurnMaxAngle], 10.0f);
    EXPECT_EQ(none.freerun[59], 3.0f);
}

TEST(FreeRunFlagFile, ValuesMissingValuesAndDamagedFiles)
{
    behaviortest::ensureHeaps();  // the tree writer allocates
    FreeRunFlag defaults;
    EXPECT_EQ(defaults.dashGearSingle, 1u);
    EXPECT_EQ(defaults.wallRunFromJumpOnly, 1u);

    std::vector<uint8_t> file = pcw::writeFreeRunFlagBxm(false, true);
    FreeRunFlag read(nullptr, file.data(), uint32_t(file.size()));
    EXPECT_EQ(read.dashGearSingle, 0u);
    EXPECT_EQ(read.wallRunFromJumpOnly, 1u);
    file = pcw::writeFreeRunFlagBxm(true, false);
    FreeRunFlag read2(nullptr, file.data(), uint32_t(file.size()));
    EXPECT_EQ(read2.dashGearSingle, 1u);
    EXPECT_EQ(read2.wallRunFromJumpOnly, 0u);

    // A file holding only one of the values (written as a constant file
    // would be, under other element names) keeps the other at 1.
    cXmlTree tree;
    const int32_t flags = tree.addChild(tree.addChild(0, "root"), "freeRunFlag");
    tree.setNodeValue(tree.addChild(flags, "wallRunFromJumpOnly"), "0");
    std::vector<uint8_t> partial;
    tree.writeBinary(partial);
    FreeRunFlag half(nullptr, partial.data(), uint32_t(partial.size()));
    EXPECT_EQ(half.dashGearSingle, 1u);
    EXPECT_EQ(half.wallRunFromJumpOnly, 0u);

    // Truncated and garbled images: no crash; a refused image keeps both.
    const std::vector<uint8_t> good = pcw::writeFreeRunFlagBxm(false, false);
    for (size_t n = 0; n < good.size(); ++n) {
        FreeRunFlag cut(nullptr, good.data(), uint32_t(n));
        EXPECT_LE(cut.dashGearSingle, 1u);
    }
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bad = good;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] ^= uint8_t(seed >> 24 | 1);
        }
        FreeRunFlag f(nullptr, bad.data(), uint32_t(bad.size()));
        EXPECT_LE(f.dashGearSingle, 1u);
        PlayerConstant c(bad.data(), uint32_t(bad.size()));
        EXPECT_EQ(c.freerun[6], 1.0f);
    }
    FreeRunFlag nothing(nullptr, "junk", 4);
    EXPECT_EQ(nothing.dashGearSingle, 1u);
    EXPECT_EQ(nothing.wallRunFromJumpOnly, 1u);
}

// ---- Ballistics --------------------------------------------------------

TEST(FreeRunBallistics, JumpLaunchCasesAndBadInputs)
{
    struct Case {
        float distance, height, gravity;
    };
    for (const Case& c : {Case{4.0f, 1.0f, 9.8f}, Case{0.0f, 2.0f, 9.8f}, Case{10.0f, 0.5f, 20.0f}}) {
        float angle = -1.0f, speed = -1.0f;
        ASSERT_TRUE(computeJumpLaunch(&angle, &speed, c.distance, c.height, c.gravity));
        const float t = std::sqrt(2.0f * c.height / c.gravity);
        const float vy = c.gravity * t, vx = c.distance / t;
        EXPECT_NEAR(speed, std::sqrt(vx * vx + vy * vy), 1e-4f);
        EXPECT_NEAR(angle, std::atan2(vy, vx), 1e-5f);
        // The apex is `height` above the take-off.
        const float vys = std::sin(angle) * speed;
        EXPECT_NEAR(vys * vys / (2.0f * c.gravity), c.height, 1e-4f);
    }
    for (const Case& c : {Case{4.0f, 1.0f, 0.0f}, Case{4.0f, 1.0f, -9.8f}, Case{4.0f, 0.0f, 9.8f},
                          Case{4.0f, -1.0f, 9.8f}, Case{4.0f, NAN, 9.8f}}) {
        float angle = 7.0f, speed = 7.0f;
        EXPECT_FALSE(computeJumpLaunch(&angle, &speed, c.distance, c.height, c.gravity));
        EXPECT_EQ(angle, 0.0f);
        EXPECT_EQ(speed, 0.0f);
    }
}

TEST(FreeRunBallistics, JumpAngleTakesTheSteepestAndFallsBackTo45)
{
    float angle = 0.0f;
    EXPECT_FALSE(findJumpAngle(&angle, 1000.0f, 2.0f, 9.8f, 5.0f));
    EXPECT_FLOAT_EQ(angle, 0.7853982f);

    // Landing distance at 60 degrees, speed 10, 3 below: several angles
    // land within the window; 60 comes first.
    const float g = 9.8f, s = 10.0f, h = 3.0f;
    const float a60 = 60.0f * 3.14159265f / 180.0f;
    const float vy = std::sin(a60) * s;
    const float x60 = (vy + std::sqrt(vy * vy + 2.0f * g * h)) / g * std::cos(a60) * s;
    ASSERT_TRUE(findJumpAngle(&angle, x60 - 0.5f, h, g, s));
    EXPECT_NEAR(angle, a60, 1e-6f);
    // Just past the 60-degree landing: a shallower angle is taken.
    ASSERT_TRUE(findJumpAngle(&angle, x60 + 0.01f, h, g, s));
    EXPECT_LT(angle, a60);
}

TEST(FreeRunBallistics, RoundToDecimalRoundsHalfUpTruncatingTowardZero)
{
    EXPECT_FLOAT_EQ(roundToDecimal(4.996f, -2), 5.0f);
    EXPECT_FLOAT_EQ(roundToDecimal(1.234f, -2), 1.23f);
    EXPECT_FLOAT_EQ(roundToDecimal(1.235f, -2), 1.24f);
    EXPECT_FLOAT_EQ(roundToDecimal(3.0f, -2), 3.0f);
    EXPECT_FLOAT_EQ(roundToDecimal(1e30f, -2), 1e30f);
    EXPECT_FLOAT_EQ(roundToDecimal(2.5f, 9), 2.5f);
}

// ---- Scenes ------------------------------------------------------------

constexpr uint32_t kGroup = 9;

// Closed boxes as one triangle mesh (rays see the faces from both sides).
struct Box {
    phys::Vec3 lo, hi;
};
phys::Shape* meshBoxes(const std::vector<Box>& boxes)
{
    std::vector<phys::Vec3> v;
    std::vector<uint32_t> idx;
    for (const Box& b : boxes) {
        const float lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
        qtxtools::appendMeshBlock(v, idx, lo, hi, 1);
    }
    phys::MeshPart part{v.data(), uint32_t(v.size()), idx.data(), uint32_t(idx.size() / 3), nullptr};
    return phys::Shape::createMesh(&part, 1);
}
phys::Shape* meshBox(phys::Vec3 lo, phys::Vec3 hi) { return meshBoxes({{lo, hi}}); }

class FreeRunScene : public phystest::SceneTest {
protected:
    void SetUp() override
    {
        behaviortest::ensureHeaps();
        phystest::SceneTest::SetUp();
        activity.parameter = &param;
        activity.position = Hw::cVec4{{0, 0, 0}, 1};
        activity.up = Hw::cVec4{{0, 1, 0}, 0};
        activity.front = Hw::cVec4{{0, 0, 1}, 0};
        activity.side = Hw::cVec4{{1, 0, 0}, 0};
        activity.systemGroup = kGroup;
        activity.height = 1.8f;
        activity.keepDistance = 0.3f;
        activity.halfHeight = 0.9f;
    }

    // A fixed mesh box on a layer, with a record carrying the given
    // "FlagValue" and flags words (no record when `record` is false).
    phys::RigidBody* addBox(phys::Vec3 lo, phys::Vec3 hi, uint32_t layer, uint32_t flagValue = 0, uint32_t flags = 0,
                            bool record = true, const char* name = nullptr)
    {
        return addShape(meshBox(lo, hi), layer, flagValue, flags, record, name);
    }
    phys::RigidBody* addShape(phys::Shape* shape, uint32_t layer, uint32_t flagValue = 0, uint32_t flags = 0,
                              bool record = true, const char* name = nullptr)
    {
        phys::RigidBodyInfo info;
        info.shape = shape;
        info.mass = 0.0f;
        info.filterInfo = layer;
        phys::RigidBody* body = phys::RigidBody::create(info);
        info.shape->removeReference();
        if (name != nullptr) body->setName(name);
        if (record) {
            RigidBodyUserData* r = phystest::attachRecord(body);
            r->setField(RigidBodyUserData::kFlagValue, flagValue);
            r->setField(RigidBodyUserData::kFlags, flags);
        }
        EXPECT_TRUE(world->addEntity(body));
        body->removeReference();
        return body;
    }
    // Ground of the given top height from z0 to z1.
    void addGround(float z0, float z1, float top = 0.0f) { addBox({-20, top - 5, z0}, {20, top, z1}, 26); }

    void run()
    {
        activity.resetInfos();
        activity.update();
    }
    const FreeRunActivity::Info& info(uint32_t k) const { return activity.infos[k]; }

    phystest::ListenerScope listeners;
    Param param;
    FreeRunActivity activity;
};

TEST_F(FreeRunScene, EmptyWorldClearsEverySlot)
{
    for (uint32_t i = 0; i < 30; ++i) activity.infos[i].found = 1, activity.infos[i].distance = 3.0f;
    activity.cliffAheadDistance = 5.0f;
    activity.cliffDropHeight = 5.0f;
    activity.slideSpaceFree = 0;
    run();
    for (uint32_t i = 0; i < 30; ++i) {
        EXPECT_EQ(info(i).found, 0u) << i;
        EXPECT_EQ(info(i).seen, 0u) << i;
        EXPECT_EQ(info(i).distance, 0.0f) << i;
    }
    EXPECT_EQ(activity.cliffAheadDistance, -1.0f);
    EXPECT_EQ(activity.cliffAheadFound, 0u);
    EXPECT_EQ(activity.cliffDropHeight, -1.0f);
    EXPECT_EQ(activity.cliffGroundFound, 0u);
    EXPECT_EQ(activity.slideSpaceFree, 1u);
}

TEST_F(FreeRunScene, FlatGroundHasNoCliffAhead)
{
    addGround(-20, 20);
    run();
    EXPECT_EQ(activity.cliffAheadFound, 0u);
    EXPECT_EQ(activity.cliffAheadDistance, -1.0f);
}

TEST_F(FreeRunScene, WallAboveTheProbeReportsTheProbeHeightWithoutHop)
{
    addGround(-20, 20);
    addBox({-5, 0, 3}, {5, 30, 5}, 26);
    run();
    const auto& w = info(Kind::Wall);
    EXPECT_EQ(w.found, 1u);
    EXPECT_FLOAT_EQ(w.height, param[5]);
    EXPECT_FLOAT_EQ(w.signedHeight, param[5]);
    EXPECT_NEAR(w.distance, 3.0f, 1e-3f);
    EXPECT_EQ(w.hop, 0u);
}

TEST_F(FreeRunScene, ThickWallBeyondReachHopsButIsNotFound)
{
    addGround(-20, 20);
    addBox({-5, 0, 3}, {5, 2, 4}, 26);
    run();
    const auto& w = info(Kind::Wall);
    ASSERT_EQ(w.found, 1u);
    EXPECT_NEAR(w.height, 2.0f, 1e-3f);
    EXPECT_EQ(w.hop, 1u);
    EXPECT_NEAR(w.thickness, 1.0f, 0.02f);
    EXPECT_NEAR(w.hopHeight, 2.0f, 1e-3f);

    activity.reachLimit = 2.0f;
    run();
    EXPECT_EQ(info(Kind::Wall).found, 0u);
    EXPECT_EQ(info(Kind::Wall).hop, 1u);
    EXPECT_EQ(info(Kind::Wall).distance, 0.0f);
}

TEST_F(FreeRunScene, WallWithoutTopLeavesTheSlotClear)
{
    // A sheet thinner than the top probe's step over the edge, with nothing
    // below: hit ahead, but neither above nor a top.
    addBox({-5, 0, 3}, {5, 5, 3.05f}, 26);
    run();
    EXPECT_EQ(info(Kind::Wall).found, 0u);
    EXPECT_EQ(info(Kind::Wall).hop, 0u);
    EXPECT_EQ(info(Kind::Wall).distance, 0.0f);
}

TEST_F(FreeRunScene, MarkedObjectsAndTheirInclusiveAndStrictBounds)
{
    addGround(-20, 20);
    // Raised off the ground so that the obstacle check passes under it.
    addBox({-1, 0.7f, 2.5f}, {1, 3, 3}, 27, FreeRunActivity::kMarkAvoid | FreeRunActivity::kMarkDiveRoll |
                                             FreeRunActivity::kMarkSliding);
    param[59] = 10.0f;
    run();
    ASSERT_EQ(info(Kind::HighObstacle).found, 1u);
    const float d = info(Kind::HighObstacle).distance;
    EXPECT_NEAR(d, 2.5f, 1e-3f);
    EXPECT_EQ(info(Kind::HighObstacle).height, 3.0f);
    EXPECT_EQ(info(Kind::DiveRoll).found, 0u);  // beyond kDistanceOfDiveRoll
    EXPECT_EQ(info(Kind::DiveRoll).seen, 1u);
    EXPECT_EQ(info(Kind::Sliding).found, 1u);
    EXPECT_FLOAT_EQ(info(Kind::Sliding).distance, d);

    // Exactly at the maximum: found; just below it: only seen.
    param[59] = d;
    run();
    EXPECT_EQ(info(Kind::HighObstacle).found, 1u);
    param[59] = std::nextafter(d, 0.0f);
    run();
    EXPECT_EQ(info(Kind::HighObstacle).found, 0u);
    EXPECT_EQ(info(Kind::HighObstacle).seen, 1u);

    // reachLimit equal to the distance refuses dive roll and sliding.
    param[13] = 10.0f;
    activity.reachLimit = d;
    run();
    EXPECT_EQ(info(Kind::DiveRoll).found, 0u);
    EXPECT_EQ(info(Kind::Sliding).found, 0u);
    activity.reachLimit = std::nextafter(d, 100.0f);
    run();
    EXPECT_EQ(info(Kind::DiveRoll).found, 1u);
    EXPECT_EQ(info(Kind::Sliding).found, 1u);
    EXPECT_EQ(info(Kind::DiveRoll).height, 0.0f);
}

TEST_F(FreeRunScene, SolidWorldBetweenHidesTheMarkedObject)
{
    addGround(-20, 20);
    addBox({-1, 0.7f, 3}, {1, 3, 3.5f}, 27, FreeRunActivity::kMarkAvoid);
    addBox({-1, 0.7f, 1.5f}, {1, 3, 1.6f}, 26);  // a screen in front, not on layer 27
    run();
    EXPECT_EQ(info(Kind::HighObstacle).seen, 0u);
    EXPECT_EQ(info(Kind::HighObstacle).found, 0u);
}

TEST_F(FreeRunScene, BodyWithoutRecordNeverCarriesAMarker)
{
    addGround(-20, 20);
    addBox({-1, 0, 2}, {1, 3, 3}, 27, 0, 0, false);
    run();
    for (uint32_t k : {9u, 14u, 15u}) EXPECT_EQ(info(k).seen, 0u) << k;
    EXPECT_EQ(activity.slideSpaceFree, 0u);  // it still takes the space
}

TEST_F(FreeRunScene, LeapOffFromAboveOverwritesTheAvoidResult)
{
    addGround(-20, 20);
    addBox({-1, 0, 2}, {1, 3, 3}, 27, FreeRunActivity::kMarkAvoid);
    addBox({-1, -0.5f, -1}, {1, 0.1f, 1}, 27, FreeRunActivity::kMarkAvoidFromAbove);
    run();
    const auto& r = info(Kind::HighObstacle);
    EXPECT_EQ(r.found, 1u);
    EXPECT_EQ(r.fromAbove, 1u);
    EXPECT_EQ(r.distance, 3.0f);
    EXPECT_EQ(r.height, 3.0f);
}

TEST_F(FreeRunScene, SlideSpaceIsWrittenEveryRun)
{
    addGround(-20, 20);
    activity.slideSpaceFree = 7;
    run();
    EXPECT_EQ(activity.slideSpaceFree, 1u);
    // Something on layer 27 within a body length ahead (no marker).
    addBox({-1, 0.7f, 1.0f}, {1, 3, 1.5f}, 27);
    run();
    EXPECT_EQ(activity.slideSpaceFree, 0u);
    EXPECT_EQ(info(Kind::Sliding).seen, 0u);
}

class PhaseScope {
public:
    explicit PhaseScope(uint32_t phase)
    {
        EXPECT_TRUE(PhaseReadManagerImplement::initialize(nullptr));
        PhaseManager::requestFirst(phase, nullptr);
        PhaseManager::update();
    }
    ~PhaseScope() { PhaseReadManagerImplement::finalize(); }
};

TEST_F(FreeRunScene, ForcedLongCliffOnlyInItsPhase)
{
    addGround(-20, 20);
    addBox({-1, 0, 0.8f}, {1, 3, 1.2f}, 27, 0, FreeRunActivity::kFlagForceLongCliff);
    run();
    EXPECT_EQ(info(Kind::LongCliff).found, 0u);
    {
        PhaseScope phase(FreeRunActivity::kPhaseForceLongCliff);
        run();
        EXPECT_EQ(info(Kind::LongCliff).found, 1u);
        EXPECT_EQ(info(Kind::LongCliff).distance, 6.0f);
        EXPECT_EQ(info(Kind::LongCliff).height, 2.0f);
    }
    {
        PhaseScope phase(0x449);
        run();
        EXPECT_EQ(info(Kind::LongCliff).found, 0u);
    }
}

TEST_F(FreeRunScene, EventQueryRunsWhileItsSlotIsEnabled)
{
    ASSERT_TRUE(NinjaRunEventManager::create(&g_SceneWorkHeap));
    NinjaRunEventManager* events = NinjaRunEventManager::getInstance();
    run();
    EXPECT_EQ(events->getQueryCount(), 1u);
    activity.setActivityEnabled(Kind::EventQuerySlot, 0);
    run();
    EXPECT_EQ(events->getQueryCount(), 1u);
    NinjaRunEventManager::destroy();
}

// A ledge: own ground ends at z = 2, a drop of 3, the far block from 4.
class FreeRunCliffScene : public FreeRunScene {
protected:
    void SetUp() override
    {
        FreeRunScene::SetUp();
        addGround(-20, 2);
        addBox({-20, -8, 2}, {20, -3, 30}, 26);
    }
};

TEST_F(FreeRunCliffScene, CliffAheadAndTheDropBelowIt)
{
    run();
    ASSERT_EQ(activity.cliffAheadFound, 1u);
    EXPECT_NEAR(activity.cliffAheadDistance, 2.0f, 1e-3f);
    EXPECT_EQ(activity.cliffGroundFound, 1u);
    EXPECT_NEAR(activity.cliffDropHeight, 3.0f, 1e-3f);
}

TEST_F(FreeRunCliffScene, KneeRayStopsTheShortCliffCheck)
{
    addBox({-20, -3, 5}, {20, 0.2f, 8}, 26);  // a ledge across the gap
    run();
    const bool anyBefore = info(0).found || info(1).found || info(2).found || info(4).found || info(13).found ||
                           info(0).preferred || info(1).preferred;
    EXPECT_TRUE(anyBefore);
    addBox({-1, 0, 1.0f}, {1, 0.6f, 1.2f}, 26);  // knee-high block right ahead
    run();
    for (uint32_t k : {0u, 1u, 2u, 4u, 13u}) {
        EXPECT_EQ(info(k).found, 0u) << k;
        EXPECT_EQ(info(k).seen, 0u) << k;
        EXPECT_EQ(info(k).preferred, 0u) << k;
    }
}

TEST_F(FreeRunScene, TallObstacleTakesTheWallHeight)
{
    // A 5.0 wall at 1.5: the high class is blocked above (code 5) and the
    // wall's height fills slots 9 and 10.
    addGround(-20, 20);
    addBox({-5, 0, 1.5f}, {5, 5, 2.5f}, 26);
    run();
    ASSERT_NEAR(info(Kind::Wall).height, 5.0f, 1e-3f);
    EXPECT_EQ(info(Kind::HighObstacle).found, 1u);
    EXPECT_FLOAT_EQ(info(Kind::HighObstacle).height, param[61]);
    EXPECT_EQ(info(Kind::MostHighObstacle).found, 1u);
    EXPECT_FLOAT_EQ(info(Kind::MostHighObstacle).height, 5.0f);
    EXPECT_EQ(info(Kind::MostHighObstacle).marked, 0u);
}

TEST_F(FreeRunScene, LowObstacleIsVaultedAndTheMarkerNameCountsInItsPhaseOnly)
{
    addGround(-20, 20);
    // A 0.8 block at 1.0 (thickness 0.5) with a step marker.
    addBox({-5, 0, 1.0f}, {5, 0.8f, 1.5f}, 26, FreeRunActivity::kMarkStep);
    run();
    const auto& low = info(Kind::LowObstacle);
    ASSERT_EQ(low.found, 1u);
    EXPECT_NEAR(low.height, 0.8f, 1e-4f);
    EXPECT_EQ(low.stepped, 1u);
    EXPECT_NEAR(low.distance, 1.0f + activity.height, 0.02f);
    EXPECT_NEAR(low.thickness, 0.5f, 0.02f);

    // Under game flag B 9 the low class is skipped.
    setGameFlagB(9);
    run();
    EXPECT_EQ(info(Kind::LowObstacle).found, 0u);
    clearGameFlagB(9);

    // A tall named wall blocking the high class: marked only in its phase.
    addBox({-5, 0, 1.6f}, {5, 1.5f, 2.0f}, 26, 0, 0, true, "wall_hvk_4m");
    addBox({-5, 4.0f, 0.9f}, {5, 9.0f, 1.3f}, 26, 0, 0, true, "roof_hvk_4m");
    run();
    EXPECT_EQ(info(Kind::HighObstacle).marked, 0u);
    {
        PhaseScope phase(FreeRunActivity::kPhaseMarkedObstacle);
        run();
        EXPECT_EQ(info(Kind::HighObstacle).marked, 1u);
    }
}

}  // namespace

namespace {

// Own ground ends at z = 1; a ledge of thickness w lies from z = 3 with its
// top at `top`; as one stage body or as two.
class FreeRunLedgeScene : public FreeRunScene {
protected:
    void build(float top, float w, bool oneBody)
    {
        const Box ground{{-20, -5, -20}, {20, 0, 1}};
        const Box ledge{{-20, -5, 3}, {20, top, 3 + w}};
        if (oneBody) {
            addShape(meshBoxes({ground, ledge}), 26);
        } else {
            addShape(meshBoxes({ground}), 26);
            addShape(meshBoxes({ledge}), 26);
        }
    }
};

TEST_F(FreeRunLedgeScene, LedgeBelowAcrossAGapTakesTheThinSlotOnlyWithAThickness)
{
    build(-0.3f, 1.0f, true);
    run();
    ASSERT_EQ(activity.cliffAheadFound, 1u);
    EXPECT_NEAR(activity.cliffAheadDistance, 1.0f, 1e-3f);
    const auto& thin = info(Kind::ShortCliffThin);
    const auto& shortCliff = info(Kind::ShortCliff);
    EXPECT_EQ(thin.preferred, 1u);
    EXPECT_NEAR(thin.thickness, 1.0f, 0.02f);
    ASSERT_EQ(thin.found, 1u);
    ASSERT_EQ(shortCliff.found, 1u);
    // Thickness below kThresholdAtCenterOfThickness: half of it is added.
    EXPECT_NEAR(thin.distance, 3.5f, 0.02f);
    EXPECT_NEAR(thin.height, 0.3f, 1e-3f);
    EXPECT_NEAR(thin.signedHeight, -0.3f, 1e-3f);
    EXPECT_FLOAT_EQ(shortCliff.distance, thin.distance);
    // The small step down also counts as a long cliff.
    EXPECT_EQ(info(Kind::LongCliff).found, 1u);
}

TEST_F(FreeRunLedgeScene, UnmeasuredThicknessReachesTheShortSlotButNotTheThinOne)
{
    build(-0.3f, 1.0f, false);  // the measure runs on the near body and fails
    run();
    ASSERT_EQ(activity.cliffAheadFound, 1u);
    EXPECT_EQ(info(Kind::ShortCliffThin).found, 0u);
    EXPECT_EQ(info(Kind::ShortCliffThin).thickness, 0.0f);
    ASSERT_EQ(info(Kind::ShortCliff).found, 1u);
    EXPECT_NEAR(info(Kind::ShortCliff).distance, 3.0f, 0.02f);
}

TEST_F(FreeRunLedgeScene, UnevenCliffHeightIsFlooredToFiveHundredths)
{
    struct Case {
        float top;
        uint32_t found;
    };
    for (const Case& c : {Case{0.549f, 1u}, Case{0.499f, 0u}, Case{2.049f, 1u}, Case{2.051f, 0u}}) {
        SCOPED_TRACE(c.top);
        TearDown();
        SetUp();
        build(c.top, 2.0f, true);
        run();
        const auto& r = info(Kind::UnevenCliff);
        EXPECT_EQ(r.found, c.found);
        if (c.found) {
            EXPECT_NEAR(r.height, c.top, 1e-4f);  // the unrounded height is written
            EXPECT_NEAR(r.distance, 3.0f, 1e-3f);
        }
    }
}

TEST_F(FreeRunScene, PlayerFrameCopiesRunsAndHoldsAsThePlayerAsks)
{
    addGround(-20, 20);
    addBox({-5, 0, 3}, {5, 30, 5}, 26);
    FreeRunActivity::PlayerFrame frame;
    frame.hasController = true;
    frame.parameter = &param;
    frame.position = activity.position;
    frame.up = activity.up;
    frame.front = activity.front;
    frame.side = activity.side;
    frame.systemGroup = kGroup;
    frame.height = 1.8f;
    frame.keepDistance = 0.3f;
    FreeRunActivity fresh;
    FreeRunActivity::Info context[30];

    // Neither mode 71 nor the pad bit: reset and inputs, no checks.
    fresh.runPlayerFrame(frame, context);
    EXPECT_EQ(fresh.infos[Kind::Wall].found, 0u);
    EXPECT_FLOAT_EQ(fresh.halfHeight, 0.9f);
    frame.padHeld = FreeRunActivity::kFreeRunPadBit;
    fresh.runPlayerFrame(frame, context);
    EXPECT_EQ(fresh.infos[Kind::Wall].found, 1u);
    EXPECT_EQ(context[Kind::Wall].found, 0u);  // the copy is of the run before
    frame.padHeld = 0;
    frame.behaviorMode = FreeRunActivity::kFreeRunMode;
    fresh.runPlayerFrame(frame, context);
    EXPECT_EQ(context[Kind::Wall].found, 1u);
    EXPECT_EQ(context[28].enabled, 0u);

    // Game flag A 11: reset but no checks. A 12, or no controller: the
    // results of the last run stay.
    setGameFlagA(11);
    fresh.runPlayerFrame(frame, context);
    EXPECT_EQ(fresh.infos[Kind::Wall].found, 0u);
    clearGameFlagA(11);
    fresh.runPlayerFrame(frame, context);
    ASSERT_EQ(fresh.infos[Kind::Wall].found, 1u);
    setGameFlagA(12);
    frame.position.z = -100.0f;
    fresh.runPlayerFrame(frame, context);
    EXPECT_EQ(fresh.infos[Kind::Wall].found, 1u);
    EXPECT_EQ(fresh.position.z, 0.0f);
    clearGameFlagA(12);
    frame.hasController = false;
    fresh.runPlayerFrame(frame, context);
    EXPECT_EQ(fresh.infos[Kind::Wall].found, 1u);
}

std::vector<std::string> gLabels;
int gThicknessMeasures = 0;

TEST_F(FreeRunScene, ChecksRunInTheirFixedOrder)
{
    addGround(-20, 20);
    addBox({-5, 0, 3}, {5, 2, 4}, 26);
    gLabels.clear();
    gThicknessMeasures = 0;
    FreeRunActivity::setCastObserver([](const Hw::cVec4&, const Hw::cVec4&, uint32_t, uint32_t group, uint32_t kind,
                                        bool, const char* label) {
        EXPECT_EQ(group, kGroup);
        if (kind == FreeRunActivity::kCastThickness) ++gThicknessMeasures;
        if (gLabels.empty() || gLabels.back() != label) gLabels.push_back(label);
    });
    PhaseScope phase(FreeRunActivity::kPhaseForceLongCliff);
    run();
    FreeRunActivity::setCastObserver(nullptr);
    // The order in which each check's own label first appears.
    const std::vector<std::string> order = {"wall",     "cliffAhead", "obstacle", "sliding",
                                            "diveroll", "avoid",      "forceLongCliff"};
    size_t at = 0;
    for (const std::string& label : gLabels)
        if (at < order.size() && label == order[at]) ++at;
    EXPECT_EQ(at, order.size());
    EXPECT_NE(std::find(gLabels.begin(), gLabels.end(), "overjump"), gLabels.end());
    EXPECT_GT(gThicknessMeasures, 0);
}

TEST_F(FreeRunScene, ProbeDistanceBoundsAreInclusiveAndReachIsStrict)
{
    // An empty world: no block above, no landing; only the bounds decide.
    FreeRunActivity::JumpProbe probe;
    probe.minHeight = 1.0f, probe.maxHeight = 2.0f;
    probe.minDistance = 1.5f, probe.maxDistance = 2.5f;
    probe.hopLength = 1.0f;
    struct Case {
        float d, reach;
        uint32_t code;
    };
    const Case cases[] = {
        {2.5f, 0.0f, FreeRunActivity::kProbeFound},
        {std::nextafter(2.5f, 9.0f), 0.0f, FreeRunActivity::kProbeTooFar},
        {1.5f, 0.0f, FreeRunActivity::kProbeFound},
        {std::nextafter(1.5f, 0.0f), 0.0f, FreeRunActivity::kProbeTooNear},
        {2.0f, 2.0f, FreeRunActivity::kProbeTooNear},
        {2.0f, std::nextafter(2.0f, 9.0f), FreeRunActivity::kProbeFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        activity.reachLimit = c.reach;
        probe.ground = Hw::cVec4{{0, 0, c.d}, 1};
        FreeRunActivity::Info r;
        EXPECT_EQ(activity.probeOverJump(r, probe), c.code);
        EXPECT_EQ(r.found, c.code == FreeRunActivity::kProbeFound ? 1u : 0u);
        if (c.code == FreeRunActivity::kProbeFound) {
            // No landing: the class's top height, signed as measured.
            EXPECT_EQ(r.height, 2.0f);
            EXPECT_EQ(r.signedHeight, 2.0f);
            EXPECT_EQ(r.distance, c.d);
        }
    }
}

TEST_F(FreeRunScene, HighProbeBlockedAboveWithAFiveMetreWall)
{
    // A 5.0 wall at 1.5 with a lintel in front of its top: the high class is
    // blocked above (code 5); the wall's height fills slots 9 and 10.
    addGround(-20, 20);
    addBox({-5, 0, 1.5f}, {5, 5, 2.5f}, 26);
    addBox({-5, 5.05f, 1.3f}, {5, 5.2f, 1.55f}, 26, 0, 0, true, "lintel_hvk_4m");
    activity.resetInfos();
    activity.checkWall();
    ASSERT_NEAR(info(Kind::Wall).height, 5.0f, 1e-3f);
    run();
    EXPECT_EQ(info(Kind::HighObstacle).found, 1u);
    EXPECT_FLOAT_EQ(info(Kind::HighObstacle).height, 3.0f);
    EXPECT_EQ(info(Kind::MostHighObstacle).found, 1u);
    EXPECT_FLOAT_EQ(info(Kind::MostHighObstacle).height, 5.0f);
    EXPECT_EQ(info(Kind::MostHighObstacle).marked, 0u);
    // In the marker's phase the lintel's name marks both; 5.0 keeps slot 10.
    PhaseScope phase(FreeRunActivity::kPhaseMarkedObstacle);
    run();
    EXPECT_EQ(info(Kind::HighObstacle).marked, 1u);
    EXPECT_EQ(info(Kind::MostHighObstacle).marked, 1u);
    EXPECT_EQ(info(Kind::MostHighObstacle).found, 1u);
}

TEST(FreeRunFlagFile, AbsentElementReadsFalse)
{
    behaviortest::ensureHeaps();
    const std::vector<uint8_t> file = pcw::writeFreeRunFlagBxm(false, false);
    sys::InputBxmArchive archive;
    ASSERT_TRUE(archive.open(file.data(), uint32_t(file.size())));
    ASSERT_TRUE(archive.beginNode("root", 0));
    FreeRunFlag record;
    EXPECT_FALSE(readFreeRunFlagElement(archive, "otherFlag", record));
    EXPECT_EQ(record.dashGearSingle, 1u);
    EXPECT_TRUE(readFreeRunFlagElement(archive, "freeRunFlag", record));
    EXPECT_EQ(record.dashGearSingle, 0u);
}

}  // namespace
