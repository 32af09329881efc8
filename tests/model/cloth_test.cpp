// Cloth: the three files, the node build, the step and the winds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cloth_support.h"
#include "model/ModelHooks.h"
#include "system/math/Matrix.h"
#include "system/math/Random.h"

using namespace clothtest;

namespace {

// A cloth on a strip model of n nodes (parts 0x10..0x10 + n) with the owner
// model of ownerBones().
struct Rig {
    TestModel strip;
    TestModel owner{ownerBones()};
    cCloth cloth;

    explicit Rig(uint32_t n, float dx = 0.0f, float dy = -1.0f) : strip(stripBones(n, dx, dy)) {}
    explicit Rig(const std::vector<modeltest::Bone>& bones) : strip(bones) {}
    ~Rig() { cloth.release(); }

    bool load(const std::vector<uint8_t>& file)
    {
        return cloth.loadParam(file.data(), uint32_t(file.size()), &strip.model, &owner.model, 0.5f);
    }
    void loadHit(const qtxtools::ClothListDesc& d)
    {
        const auto file = qtxtools::writeClothHit(d);
        cloth.loadHit(file.data(), uint32_t(file.size()), &owner.model);
    }
    void loadWind(const qtxtools::ClothListDesc& d)
    {
        const auto file = qtxtools::writeClothWind(d);
        cloth.loadWind(file.data(), uint32_t(file.size()), &owner.model);
    }
    ClothNode& node(uint32_t i) { return cloth.nodes()[i]; }
};

class Cloth : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureSceneHeap());
        used_ = g_SceneWorkHeap.getUsedSize();
        saved_ = modelHooks();
    }
    void TearDown() override
    {
        setModelHooks(saved_);
        EXPECT_EQ(g_SceneWorkHeap.getUsedSize(), used_) << "every cloth array goes back to the scene heap";
    }
    size_t used_ = 0;
    ModelHooks saved_;
};

Hw::cVec4 at(float x, float y, float z)
{
    Hw::cVec4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

float len3(const Hw::cVec4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A single node on part 0x10 at the origin, its rest point (1, 0, 0).
const ClothKeys kOneNode{{"no", "16"}, {"noDown", "17"}};

// ---------------------------------------------------------------------------
// Files and the node build

TEST_F(Cloth, HeaderDefaultsAndKeys)
{
    Rig r(1, 1.0f, 0.0f);
    ASSERT_TRUE(r.load(paramFile({}, {kOneNode})));
    EXPECT_FLOAT_EQ(r.cloth.limitSpringRate, 0.7f);
    EXPECT_FLOAT_EQ(r.cloth.speedRate, 0.9f);
    EXPECT_FLOAT_EQ(r.cloth.stretchRate, 0.1f);
    EXPECT_EQ(r.cloth.bundleNum, 1);
    EXPECT_EQ(r.cloth.bundleNum2, 1);
    EXPECT_FLOAT_EQ(r.cloth.gravity.y, -0.01f);
    EXPECT_FLOAT_EQ(r.cloth.gravity.w, 1.0f);
    EXPECT_EQ(r.cloth.gravityPartNo, -2);
    EXPECT_FLOAT_EQ(r.cloth.hitAdjustRate, 1.0f);
    EXPECT_FLOAT_EQ(r.cloth.expandMax, 1.5f);
    EXPECT_EQ(r.cloth.windPartNo, -1);

    ASSERT_TRUE(r.load(paramFile({{"m_SpdRate", "0.5"}, {"m_BundleNum2", "3"}, {"m_GravityVec", "1 2 3"},
                                  {"m_bLateAddMode", "1"}},
                                 {kOneNode})));
    EXPECT_FLOAT_EQ(r.cloth.speedRate, 0.5f);
    EXPECT_EQ(r.cloth.bundleNum2, 3);
    EXPECT_FLOAT_EQ(r.cloth.gravity.z, 3.0f);
    EXPECT_EQ(r.cloth.lateAddMode, 1);
    ASSERT_EQ(r.cloth.nodeCount(), 1u);
    const ClothNode& n = r.node(0);
    EXPECT_FLOAT_EQ(n.restLength, 1.0f);
    EXPECT_FLOAT_EQ(n.dir.x, 1.0f);
    EXPECT_FLOAT_EQ(n.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(n.limit, 3.1415927f);
    EXPECT_EQ(n.parent, &r.node(0).anchor);
    EXPECT_FLOAT_EQ(n.share, 1.0f);
}

TEST_F(Cloth, ParameterFileCases)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool loads;
        uint32_t nodes;
    };
    qtxtools::ClothParamDesc noHeader;
    noHeader.withHeader = false;
    noHeader.nodes = {kOneNode};
    qtxtools::ClothParamDesc noList;
    noList.header = {{"m_Num", "1"}};
    noList.withList = false;
    qtxtools::ClothParamDesc shortList;
    shortList.header = {{"m_Num", "3"}};
    shortList.nodes = {kOneNode, kOneNode};
    const Case cases[] = {
        {"no header", qtxtools::writeClothParam(noHeader), false, 0},
        {"m_Num 0", paramFile({}, {}), true, 0},
        {"no node list", qtxtools::writeClothParam(noList), true, 0},
        {"list shorter than m_Num", qtxtools::writeClothParam(shortList), true, 0},
        {"node part missing", paramFile({}, {{{"no", "80"}}}), true, 0},
        {"child part missing", paramFile({}, {{{"no", "16"}, {"noDown", "80"}}}), true, 0},
        {"node part left out", paramFile({}, {{{"noDown", "17"}}}), true, 0},
        {"one node", paramFile({}, {kOneNode}), true, 1},
        {"not binary XML", std::vector<uint8_t>(64, 0x41), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(2);
        EXPECT_EQ(r.load(c.file), c.loads);
        EXPECT_EQ(r.cloth.nodeCount(), c.nodes);
        EXPECT_EQ(r.cloth.ready, c.nodes ? 1u : 0u);
    }
}

TEST_F(Cloth, WithoutNodesNothingMoves)
{
    Rig r(2);
    ASSERT_TRUE(r.load(paramFile({}, {})));
    const Hw::cMatrix before = r.strip.model.parts()[1].worldMatrix;
    for (int i = 0; i < 3; ++i) r.cloth.step(1.0f);
    EXPECT_EQ(std::memcmp(&before, &r.strip.model.parts()[1].worldMatrix, sizeof before), 0);
}

TEST_F(Cloth, ParentSideAndPolygonLinks)
{
    // Three parts in a column and a fourth beside the last.
    Rig r(3);
    const std::vector<ClothKeys> nodes{
        {{"no", "16"}, {"noDown", "17"}},
        {{"no", "17"}, {"noUp", "16"}, {"noDown", "18"}},
        {{"no", "18"}, {"noUp", "17"}, {"noSide", std::to_string(0x8000 | 17)}, {"noPoly", "17"}},
        {{"no", "19"}, {"noUp", "18"}, {"noSide", "17"}},
    };
    ASSERT_TRUE(r.load(paramFile({}, nodes)));
    ASSERT_EQ(r.cloth.nodeCount(), 4u);
    // Node 0 has no parent node: anchored to its own part, share 1.
    EXPECT_EQ(r.node(0).parent, &r.node(0).anchor);
    EXPECT_FLOAT_EQ(r.node(0).share, 1.0f);
    EXPECT_EQ(r.node(1).parent, &r.node(0).pos);
    EXPECT_EQ(r.node(1).parentAcc, &r.node(0).acc);
    EXPECT_FLOAT_EQ(r.node(1).share, 0.5f);
    // Bit 15: the side partner is the side node's parent position.
    EXPECT_EQ(r.node(2).side, r.node(1).parent);
    EXPECT_EQ(r.node(2).side, &r.node(0).pos);
    EXPECT_EQ(r.node(2).sideAcc, &r.node(0).acc);
    EXPECT_FLOAT_EQ(r.node(2).sideShare, 0.5f);
    EXPECT_FLOAT_EQ(r.node(2).sideRestLength, 1.0f);
    EXPECT_EQ(r.node(3).side, &r.node(1).pos);
    EXPECT_FLOAT_EQ(r.node(3).sideRestLength, 2.0f);
    EXPECT_EQ(r.node(2).polyA, r.node(1).parent);
    EXPECT_EQ(r.node(2).polyB, &r.node(1).pos);
    EXPECT_EQ(r.node(0).side, nullptr);
    EXPECT_FLOAT_EQ(r.node(0).sideShare, 1.0f);
}

TEST_F(Cloth, RestOffsetSources)
{
    // 0x10 at the origin, 0x11 one below, 0x12 two to the right of 0x11.
    const std::vector<modeltest::Bone> bones{
        {0x10, 0, -1, 0, 0, 0}, {0x11, 1, 0, 0, -1, 0}, {0x12, 2, 1, 2, 0, 0}};
    struct Case {
        const char* name;
        ClothKeys node;
        Hw::cVec3 offset;
        uint16_t pinNo;
    };
    const Case cases[] = {
        {"child and parent: the child wins", {{"no", "17"}, {"noUp", "16"}, {"noDown", "18"}}, {2, 0, 0}, 0xFFF},
        {"parent only", {{"no", "17"}, {"noUp", "16"}}, {0, -1, 0}, 0xFFF},
        {"neither: the file offset", {{"no", "17"}, {"offset", "0 0 3"}}, {0, 0, 3}, 0xFFF},
        {"default offset", {{"no", "17"}}, {0, -0.1f, 0}, 0xFFF},
        {"noUp naming no node", {{"no", "18"}, {"noUp", "17"}}, {2, 0, 0}, 0xFFF},
        {"pin part the owner lacks: no pin", {{"no", "17"}, {"noFix", "80"}}, {0, -0.1f, 0}, 0xFFF},
        {"pin part of the owner", {{"no", "17"}, {"noFix", "1"}}, {0, -0.1f, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(bones);
        ASSERT_TRUE(r.load(paramFile({}, {c.node})));
        ASSERT_EQ(r.cloth.nodeCount(), 1u);
        const ClothNode& n = r.node(0);
        EXPECT_FLOAT_EQ(n.offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(n.offset.y, c.offset.y);
        EXPECT_FLOAT_EQ(n.offset.z, c.offset.z);
        EXPECT_FLOAT_EQ(n.restLength, std::sqrt(c.offset.x * c.offset.x + c.offset.y * c.offset.y + c.offset.z * c.offset.z));
        EXPECT_EQ(n.parent, &n.anchor);
        EXPECT_FLOAT_EQ(n.share, 1.0f);
        EXPECT_EQ(n.pinNo, c.pinNo);
        EXPECT_EQ(n.pinPart != nullptr, c.pinNo != 0xFFF);
        // The node point: the part's world position plus the offset.
        const cParts* part = r.strip.model.getParts(n.partNo);
        EXPECT_FLOAT_EQ(n.pos.x, part->worldMatrix.m[3][0] + c.offset.x);
        EXPECT_FLOAT_EQ(n.pos.y, part->worldMatrix.m[3][1] + c.offset.y);
    }
}

TEST_F(Cloth, HitAndWindFileCases)
{
    using qtxtools::ClothListDesc;
    ClothKeys noRadius = hitEntry(1, 2, 0.5f, 0.3f);
    noRadius.erase(noRadius.begin() + 3);
    struct HitCase {
        const char* name;
        ClothListDesc desc;
        uint32_t spheres;
    };
    const HitCase hits[] = {
        {"two entries", {true, std::nullopt, true, {hitEntry(1, 2, 0.5f, 0.3f), hitEntry(0, 0, 1, 1)}}, 2},
        {"a part the owner lacks removes all", {true, std::nullopt, true, {hitEntry(1, 2, 0.5f, 0.3f), hitEntry(1, 80, 1, 1)}}, 0},
        {"an entry lacking a key is skipped", {true, std::nullopt, true, {noRadius, hitEntry(1, 2, 0.5f, 0.3f)}}, 1},
        {"count differs from the children", {true, 3u, true, {hitEntry(1, 2, 0.5f, 0.3f)}}, 0},
        {"count 0", {true, 0u, true, {hitEntry(1, 2, 0.5f, 0.3f)}}, 0},
        {"no count node", {false, std::nullopt, true, {hitEntry(1, 2, 0.5f, 0.3f)}}, 0},
        {"no list node", {true, 1u, false, {}}, 0},
    };
    for (const HitCase& c : hits) {
        SCOPED_TRACE(c.name);
        Rig r(1);
        ASSERT_TRUE(r.load(paramFile({}, {kOneNode})));
        r.loadHit(c.desc);
        EXPECT_EQ(r.cloth.hitCount(), c.spheres);
        EXPECT_EQ(r.cloth.hitModel, c.spheres ? &r.owner.model : nullptr);
    }
    std::vector<ClothKeys> many(20, gustEntry(1, 0.5f, 0.1f));
    struct WindCase {
        const char* name;
        ClothListDesc desc;
        uint32_t winds;
    };
    const WindCase winds[] = {
        {"two", {true, std::nullopt, true, {gustEntry(1, 1, 1), gustEntry(-1, 1, 1)}}, 2},
        {"count 2 with three children", {true, 2u, true, {gustEntry(1, 1, 1), gustEntry(1, 1, 1), gustEntry(1, 1, 1)}}, 0},
        {"twenty: sixteen kept", {true, std::nullopt, true, many}, 16},
        {"an entry with no keys takes the defaults", {true, std::nullopt, true, {ClothKeys{}}}, 1},
    };
    for (const WindCase& c : winds) {
        SCOPED_TRACE(c.name);
        Rig r(1);
        ASSERT_TRUE(r.load(paramFile({}, {kOneNode})));
        r.loadWind(c.desc);
        EXPECT_EQ(r.cloth.windCount(), c.winds);
    }
    Rig r(1);
    ASSERT_TRUE(r.load(paramFile({}, {kOneNode})));
    r.loadWind({true, std::nullopt, true, {ClothKeys{}}});
    const ClothWind& w = r.cloth.winds()[0];
    EXPECT_EQ(w.partNo, 0xFFF);
    EXPECT_FLOAT_EQ(w.radius, 0.1f);
    EXPECT_FLOAT_EQ(w.power, 0.01f);
    EXPECT_FLOAT_EQ(w.timer, 60.0f);
    EXPECT_EQ(r.cloth.windModel, &r.owner.model);
}

// ---------------------------------------------------------------------------
// The step

// A single horizontal node (rest point (1, 0, 0) from the origin) with the
// header keys given.
struct OneNode : Rig {
    explicit OneNode(ClothKeys header, ClothKeys node = kOneNode) : Rig(1, 1.0f, 0.0f)
    {
        ok = load(paramFile(std::move(header), {std::move(node)})) && cloth.nodeCount() == 1;
    }
    bool ok = false;
};

TEST_F(Cloth, TimeRateZeroSkipsIntegrationOnly)
{
    struct Case {
        float startX;
        float endX;
    };
    // The pose pull (rate 0.5 toward x = 1) runs; from x = 3 the pull gives
    // 2 and the link brings the node back to its length.
    for (const Case c : {Case{0.5f, 0.75f}, Case{3.0f, 1.0f}}) {
        OneNode r(ClothKeys{{"m_OriginalRate", "0.5"}, {"m_ExpandMax", "5"}});
        ASSERT_TRUE(r.ok);
        ClothNode& n = r.node(0);
        n.pos = at(c.startX, 0, 0);
        n.prev = at(7, 7, 7);
        n.vel = at(0.1f, 0.2f, 0.3f);
        r.cloth.step(0.0f);
        EXPECT_NEAR(n.pos.x, c.endX, 1e-5f);
        EXPECT_NEAR(n.pos.y, 0.0f, 1e-6f) << "no gravity without time";
        EXPECT_FLOAT_EQ(n.prev.x, 7.0f);
        EXPECT_FLOAT_EQ(n.vel.y, 0.2f) << "velocities keep their values";
    }
}

TEST_F(Cloth, VelocityScaleIsCappedAtTen)
{
    for (const float t : {0.05f, 0.5f, 1.0f}) {
        SCOPED_TRACE(t);
        OneNode r(ClothKeys{{"m_GravityVec", "0 0 0"}});
        ASSERT_TRUE(r.ok);
        ClothNode& n = r.node(0);
        n.vel = at(0, 0.2f, 0);
        n.vel.w = 0.0f;
        r.cloth.step(t);
        const float invT = std::min(1.0f / t, 10.0f);
        ASSERT_GT(std::fabs(n.pos.y - n.prev.y), 1e-4f);
        EXPECT_NEAR(n.vel.y, (n.pos.y - n.prev.y) * 0.9f * invT, 1e-6f);
    }
}

TEST_F(Cloth, AnglePassStretchAndBendLimits)
{
    {
        SCOPED_TRACE("stretched to twice its length");
        OneNode r(ClothKeys{{"m_BundleNum", "0"}, {"m_ExpandMax", "1.5"}});
        ASSERT_TRUE(r.ok);
        r.node(0).pos = at(2, 0, 0);
        r.cloth.step(0.0f);
        EXPECT_NEAR(len3(r.node(0).pos), 1.5f, 1e-5f);
    }
    {
        SCOPED_TRACE("bent by twice its limit");
        OneNode r(ClothKeys{{"m_BundleNum", "0"}, {"m_LimitSpringRate", "0.7"}, {"m_GravityVec", "0 0 0"}},
                  {{"no", "16"}, {"noDown", "17"}, {"rotLimit", "0.5"}});
        ASSERT_TRUE(r.ok);
        ClothNode& n = r.node(0);
        n.pos = at(std::cos(1.0f), std::sin(1.0f), 0);
        r.cloth.step(1.0f);
        EXPECT_NEAR(std::atan2(n.pos.y, n.pos.x), 0.85f, 1e-4f);
        EXPECT_NEAR(len3(n.pos), 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(n.speed, 0.25f);
        EXPECT_NEAR(n.vel.x, (n.pos.x - n.prev.x) * 0.9f * 0.25f, 1e-6f);
        EXPECT_NEAR(n.vel.y, (n.pos.y - n.prev.y) * 0.9f * 0.25f, 1e-6f);
        // The part is turned toward the node.
        const Hw::cMatrix& m = r.strip.model.getParts(0x10)->worldMatrix;
        EXPECT_NEAR(std::atan2(m.m[0][1], m.m[0][0]), 0.85f, 1e-4f);
    }
    {
        SCOPED_TRACE("within the limit: no spring, full speed");
        OneNode r(ClothKeys{{"m_BundleNum", "0"}, {"m_GravityVec", "0 0 0"}}, {{"no", "16"}, {"noDown", "17"}, {"rotLimit", "1.5"}});
        ASSERT_TRUE(r.ok);
        r.node(0).pos = at(std::cos(1.0f), std::sin(1.0f), 0);
        r.cloth.step(1.0f);
        EXPECT_NEAR(std::atan2(r.node(0).pos.y, r.node(0).pos.x), 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(r.node(0).speed, 1.0f);
    }
}

TEST_F(Cloth, NoStretchyPushesShortLinksApart)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        OneNode r(ClothKeys{{"m_bNoStretchy", on ? "1" : "0"}});
        ASSERT_TRUE(r.ok);
        r.node(0).pos = at(0.5f, 0, 0);
        r.cloth.step(0.0f);
        EXPECT_NEAR(r.node(0).pos.x, on ? 1.0f : 0.5f, 1e-5f);
    }
}

TEST_F(Cloth, LateAddModeGathersCorrections)
{
    // Two nodes hanging from the origin, the child listed first and pulled
    // far down. Its link moves it up and its parent down by half the excess
    // of 3; the parent's own link, evaluated next, then pulls the parent
    // back to its anchor at once, or (late-add mode) saw the parent before
    // that move and leaves the gathered move in place.
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late);
        Rig r(2);
        const std::vector<ClothKeys> nodes{{{"no", "17"}, {"noUp", "16"}, {"noDown", "18"}},
                                           {{"no", "16"}, {"noDown", "17"}}};
        ASSERT_TRUE(r.load(paramFile({{"m_bLateAddMode", late ? "1" : "0"}, {"m_ExpandMax", "10"}}, nodes)));
        ASSERT_EQ(r.cloth.nodeCount(), 2u);
        r.node(0).pos = at(0, -5, 0);
        r.cloth.step(0.0f);
        EXPECT_NEAR(r.node(0).pos.y, -3.5f, 1e-4f);
        EXPECT_NEAR(r.node(1).pos.y, late ? -2.5f : -1.0f, 1e-4f);
    }
}

TEST_F(Cloth, SpherePushOut)
{
    OneNode r(ClothKeys{});
    ASSERT_TRUE(r.ok);
    r.loadHit({true, std::nullopt, true, {hitEntry(1, 1, 1.0f, 0.5f)}});
    ASSERT_EQ(r.cloth.hitCount(), 1u);
    r.cloth.updateHitSpheres();
    ASSERT_EQ(r.cloth.hitValid, 1u);
    const Hw::cVec4 centre = r.cloth.hitSpheres()[0].centre;
    EXPECT_FLOAT_EQ(centre.y, 2.0f);

    // Exactly on the centre: out along the rest direction (+x).
    ClothNode& n = r.node(0);
    n.pos = centre;
    r.cloth.pushNodeOutOfSpheres(n, 0.0f, 1.0f);
    EXPECT_NEAR(n.pos.x, 0.5f, 1e-6f);
    EXPECT_NEAR(n.pos.y, 2.0f, 1e-6f);
    // Half the penetration with rate 0.5; thickness widens the sphere.
    n.pos = at(0, 2.2f, 0);
    r.cloth.pushNodeOutOfSpheres(n, 0.1f, 0.5f);
    EXPECT_NEAR(n.pos.y, 2.0f + 0.2f + (0.6f - 0.2f) * 0.5f, 1e-6f);
    // A point at the centre goes out along +z.
    const Hw::cVec4 d = r.cloth.pushPointOutOfSpheres(centre, 0.0f, 1.0f);
    EXPECT_NEAR(d.z, 0.5f, 1e-6f);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    // A triangle through the centre moves along its normal by the radius.
    Hw::cVec4 a = at(-1, 2, -1), b = at(1, 2, -1), c = at(0, 2, 1);
    r.cloth.pushTriangleOutOfSpheres(a, b, c, 0.0f, 1.0f);
    EXPECT_NEAR(std::fabs(a.y - 2.0f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.y, c.y);
    // Far triangles stay.
    Hw::cVec4 e = at(5, 5, 5), f = at(6, 5, 5), g = at(5, 5, 6);
    r.cloth.pushTriangleOutOfSpheres(e, f, g, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(e.y, 5.0f);
}

TEST_F(Cloth, ScaleMismatchResetsEveryFrame)
{
    for (const float s : {1.3f, 1.1f}) {
        SCOPED_TRACE(s);
        OneNode r(ClothKeys{});
        ASSERT_TRUE(r.ok);
        r.loadHit({true, std::nullopt, true, {hitEntry(1, 1, 1.0f, 0.1f)}});
        cParts* ref = r.owner.model.getParts(0);
        ASSERT_NE(ref, nullptr);
        MatrixScaling(&ref->worldMatrix, s, s, s);
        ref->partFlags |= cParts::kFlagPhysicsDriven;
        for (int i = 0; i < 3; ++i) {
            r.node(0).pos = at(0.3f, 0.4f, 0);
            r.cloth.step(1.0f);
            if (s > 1.2f) {
                EXPECT_FLOAT_EQ(r.node(0).pos.x, 1.0f);
                EXPECT_FLOAT_EQ(r.node(0).pos.y, 0.0f);
                EXPECT_EQ(r.cloth.hitValid, 0u) << "nothing else runs";
            } else {
                EXPECT_EQ(r.cloth.hitValid, 1u);
                EXPECT_LT(r.node(0).pos.y, 0.4f);
            }
        }
    }
}

TEST_F(Cloth, GroundCheck)
{
    struct Ray {
        Hw::cVec3 from, to;
        uint32_t filter = 0;
        std::string label;
        int calls = 0;
    };
    static Ray ray;
    static float floorY = 0.0f;
    for (const bool hits : {false, true}) {
        SCOPED_TRACE(hits);
        ray = Ray{};
        ModelHooks hooks = modelHooks();
        hooks.castRayImmediate = nullptr;
        if (hits) {
            floorY = 0.3f;
            hooks.castRayImmediate = [](Hw::cVec3* hit, const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filter,
                                        const char* label) {
                ray = {from, to, filter, label, ray.calls + 1};
                *hit = {from.x, floorY, from.z};
                return true;
            };
        }
        setModelHooks(hooks);
        OneNode r(ClothKeys{{"m_BundleNum", "0"}});
        ASSERT_TRUE(r.ok);
        r.cloth.groundCheck = 1;
        r.node(0).pos = at(1, -0.5f, 0);
        r.cloth.step(0.0f);
        EXPECT_NEAR(r.node(0).pos.y, hits ? 0.3f : 0.1f, 1e-5f);
        EXPECT_EQ(r.cloth.grounded, 1u);
        if (hits) {
            EXPECT_EQ(ray.calls, 1);
            EXPECT_FLOAT_EQ(ray.from.y, 1.0f);
            EXPECT_FLOAT_EQ(ray.to.y, -5.0f);
            EXPECT_EQ(ray.filter, 30u);
            EXPECT_EQ(ray.label, "et0502_fall");
        }
        // Above the floor: left alone, not grounded.
        r.node(0).pos = at(1, 0.5f, 0);
        r.cloth.step(0.0f);
        EXPECT_EQ(r.cloth.grounded, 0u);
    }
}

TEST_F(Cloth, PinnedAndFollowingNodes)
{
    // Pinned to owner part 1 at (0, 2, 0).
    OneNode r(ClothKeys{}, {{"no", "16"}, {"noDown", "17"}, {"noFix", "1"}});
    ASSERT_TRUE(r.ok);
    for (int i = 0; i < 5; ++i) r.cloth.step(1.0f);
    EXPECT_FLOAT_EQ(r.node(0).pos.y, 2.0f);
    EXPECT_FLOAT_EQ(r.node(0).pos.x, 0.0f);
    // Following part 2 (at (1, 0, 0)): the part copies its matrix.
    OneNode f(ClothKeys{}, {{"no", "16"}, {"noDown", "17"}, {"noFix", std::to_string(0x2000 | 2)}});
    ASSERT_TRUE(f.ok);
    f.cloth.step(1.0f);
    EXPECT_FLOAT_EQ(f.strip.model.getParts(0x10)->worldMatrix.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(f.node(0).pos.x, 2.0f);
}

TEST_F(Cloth, StripSettlesUnderGravity)
{
    // Five horizontal links hanging from the strip's root part.
    Rig r(5, 1.0f, 0.0f);
    ASSERT_TRUE(r.load(paramFile({{"m_BundleNum", "2"}, {"m_BundleNum2", "2"}}, stripNodes(5))));
    ASSERT_EQ(r.cloth.nodeCount(), 5u);
    double early = 0.0, late = 0.0;
    for (int s = 0; s < 300; ++s) {
        r.cloth.step(1.0f);
        double energy = 0.0;
        for (uint32_t i = 0; i < 5; ++i) energy += len3(r.node(i).vel) * len3(r.node(i).vel);
        if (s < 50) early += energy;
        if (s >= 250) late += energy;
    }
    EXPECT_LT(late, early * 0.1);
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Hw::cVec4& p = r.node(i).pos;
        EXPECT_LT(p.y, 0.0f) << "below the root";
        EXPECT_LE(len3(p), float(i + 1) * 1.02f) << "within the link lengths";
        const Hw::cVec4& up = *r.node(i).parent;
        const Hw::cVec4 d = at(p.x - up.x, p.y - up.y, p.z - up.z);
        EXPECT_NEAR(len3(d), 1.0f, 0.05f);
    }
    EXPECT_LT(r.node(4).pos.y, -4.0f) << "hangs nearly straight down";
}

TEST_F(Cloth, SeededRunsRepeat)
{
    auto run = [](std::vector<float>* out) {
        Rig r(4, 1.0f, 0.0f);
        ASSERT_TRUE(r.load(paramFile({}, stripNodes(4))));
        r.loadWind({true, std::nullopt, true, {gustEntry(1, 3.0f, 0.5f), gustEntry(-1, 2.0f, 0.3f)}});
        r.loadHit({true, std::nullopt, true, {hitEntry(1, 2, 0.5f, 0.4f)}});
        ASSERT_EQ(r.cloth.windCount(), 2u);
        gRandom.setSeed(1234);
        for (int s = 0; s < 200; ++s) r.cloth.step(1.0f);
        for (uint32_t i = 0; i < 4; ++i) out->insert(out->end(), {r.node(i).pos.x, r.node(i).pos.y, r.node(i).pos.z});
    };
    std::vector<float> a, b;
    run(&a);
    run(&b);
    ASSERT_EQ(a.size(), 12u);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST_F(Cloth, PauseResumeAndMotion)
{
    Rig r(3, 1.0f, 0.0f);
    ASSERT_TRUE(r.load(paramFile({}, stripNodes(3))));
    r.cloth.pause();
    EXPECT_TRUE(r.cloth.isPaused());
    const Hw::cVec4 before = r.node(2).pos;
    for (int i = 0; i < 5; ++i) r.cloth.step(1.0f);
    EXPECT_EQ(std::memcmp(&before, &r.node(2).pos, sizeof before), 0) << "a paused cloth does not move";
    // A reset request is still honoured.
    r.node(2).pos = at(9, 9, 9);
    r.cloth.resetRequest = 1;
    r.cloth.step(1.0f);
    EXPECT_EQ(r.cloth.resetRequest, 0u);
    EXPECT_FLOAT_EQ(r.node(2).pos.x, 3.0f);
    r.cloth.resume();
    r.cloth.step(1.0f);
    EXPECT_LT(r.node(2).pos.y, 0.0f);

    static uint32_t askedPart;
    ModelHooks hooks = modelHooks();
    hooks.motionHasPartTrack = [](const void*, uint32_t, uint32_t part) {
        askedPart = part;
        return part == 0x10;
    };
    setModelHooks(hooks);
    const uint8_t motion[16] = {};
    EXPECT_FALSE(r.cloth.isDrivenByMotion(nullptr, 0));
    EXPECT_TRUE(r.cloth.isDrivenByMotion(motion, sizeof motion));
    EXPECT_EQ(askedPart, 0x10u);
    Rig other(3, 1.0f, 0.0f);
    ASSERT_TRUE(other.load(paramFile({}, {{{"no", "17"}, {"noDown", "18"}}})));
    EXPECT_FALSE(other.cloth.isDrivenByMotion(motion, sizeof motion));
    Rig empty(1);
    ASSERT_TRUE(empty.load(paramFile({}, {})));
    EXPECT_TRUE(empty.cloth.isDrivenByMotion(motion, sizeof motion));
    EXPECT_FALSE(empty.cloth.isDrivenByMotion(nullptr, 0));
}

TEST_F(Cloth, ReleasedClothModelIsDropped)
{
    Rig r(2);
    cObj obj;
    TestModel& strip = r.strip;
    obj.modelData = strip.model.modelData;
    ASSERT_TRUE(obj.createParts(obj.modelData));
    obj.inverseModelMatrix = identity();
    obj.updateAllParts(identity());
    const auto file = paramFile({}, stripNodes(2));
    ASSERT_TRUE(r.cloth.loadParam(file.data(), uint32_t(file.size()), &obj, &r.owner.model, 0.5f));
    r.cloth.step(1.0f);
    EXPECT_EQ(r.cloth.clothModel, &obj);
    obj.releaseFlags = cObj::kReleaseRequested;
    r.cloth.step(1.0f);
    EXPECT_EQ(r.cloth.clothModel, nullptr);
    r.cloth.release();
}

// ---------------------------------------------------------------------------
// Winds

TEST_F(Cloth, WindPowerAndSwing)
{
    struct Case {
        float power, swingRate, expected;
    };
    for (const Case c : {Case{0.3f, 0.0f, 0.3f}, Case{2.0f, 0.0f, 1.0f}, Case{-1.0f, 0.0f, 0.0f}}) {
        ClothWind w;
        w.type = 1;
        w.power = c.power;
        w.swingRate = c.swingRate;
        w.swingSpeed = 0.7f;
        w.timer = 60.0f;
        for (int i = 0; i < 5; ++i) {
            w.update(nullptr, 1.0f);
            EXPECT_FLOAT_EQ(w.currentPower, c.expected);
        }
    }
    ClothWind w;
    w.type = 1;
    w.power = 0.5f;
    w.swingRate = 0.5f;
    w.swingSpeed = 0.25f;
    w.timer = 1000.0f;
    w.offset2 = at(0, 0, 2);
    w.update(nullptr, 1.0f);
    EXPECT_NEAR(w.currentPower, (std::sin(0.25f) * 0.5f + 1.0f) * 0.5f, 1e-6f);
    EXPECT_NEAR(w.direction.z, 2.0f * w.currentPower, 1e-6f) << "directional: the vector times the power";
}

TEST_F(Cloth, GustTravelsPausesAndRestarts)
{
    ClothWind w;
    w.type = 0;
    w.power = 0.5f;
    w.timer = 60.0f;
    w.delay = 10.0f;
    w.offset = at(0, 0, 0);
    w.offset2 = at(0, 0, 6);
    for (int i = 1; i <= 60; ++i) {
        w.update(nullptr, 1.0f);
        EXPECT_NEAR(w.position.z, 0.1f * i, 1e-4f) << i;
        EXPECT_FLOAT_EQ(w.direction.z, 1.0f);
    }
    EXPECT_NEAR(w.position.z, 6.0f, 1e-4f);
    w.update(nullptr, 1.0f);
    EXPECT_FLOAT_EQ(w.position.z, 0.0f) << "back at the offset";
    for (int i = 0; i < 10; ++i) {
        w.update(nullptr, 1.0f);
        EXPECT_FLOAT_EQ(w.currentPower, 0.0f) << i;
    }
    w.update(nullptr, 1.0f);
    EXPECT_FLOAT_EQ(w.currentPower, 0.5f);
    EXPECT_NEAR(w.position.z, 0.1f, 1e-5f);
}

TEST_F(Cloth, GustPushesOnlyNodesAhead)
{
    OneNode r(ClothKeys{});
    ASSERT_TRUE(r.ok);
    ClothWind w;
    w.type = 0;
    w.radius = 2.0f;
    w.currentPower = 0.5f;
    w.position = at(0, 0, 0);
    w.direction = at(0, 0, 1);
    struct Case {
        const char* name;
        Hw::cVec4 node;
        float pushZ;
    };
    const Case cases[] = {
        {"ahead", at(0, 0, 1), (2.0f - 1.0f) * 0.5f},
        {"at the source", at(0, 0, 0), 0.0f},
        {"behind", at(0, 0, -1), 0.0f},
        {"out of reach", at(0, 0, 3), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClothNode& n = r.node(0);
        n.pos = c.node;
        r.cloth.applyWindToNode(n, w, 1.0f);
        EXPECT_NEAR(n.pos.z - c.node.z, c.pushZ, 1e-6f);
    }
    w.currentPower = 0.0f;
    r.node(0).pos = at(0, 0, 1);
    r.cloth.applyWindToNode(r.node(0), w, 1.0f);
    EXPECT_FLOAT_EQ(r.node(0).pos.z, 1.0f) << "no power, no push";
}

TEST_F(Cloth, RandomTurnOnlyAtPeriodEnd)
{
    gRandom.setSeed(99);
    ClothWind w;
    w.power = 0.5f;
    w.timer = 5.0f;
    w.turnType = 2;
    w.turnSpeed = 0.3f;
    w.turnAmplitude = 1.0f;
    for (int i = 0; i < 5; ++i) {
        w.update(nullptr, 1.0f);
        EXPECT_FLOAT_EQ(w.turnPhase, 0.0f);
    }
    w.update(nullptr, 1.0f);
    const float phase = w.turnPhase;
    EXPECT_NE(phase, 0.0f);
    EXPECT_LE(std::fabs(phase), 3.1415927f);
    for (int i = 0; i < 5; ++i) {
        w.update(nullptr, 1.0f);
        EXPECT_FLOAT_EQ(w.turnPhase, phase);
    }
}

TEST_F(Cloth, WindBaseParts)
{
    OneNode r(ClothKeys{});
    ASSERT_TRUE(r.ok);
    ClothKeys off = gustEntry(0xFFF, 1.0f, 1.0f);
    ClothKeys rides{{"WindType", "1"}, {"PartsNo", "-1"}, {"Offset", "0 1 0"}, {"Offset2", "0 1 1"}, {"Power", "0.5"}};
    r.loadWind({true, std::nullopt, true, {off, rides}});
    ASSERT_EQ(r.cloth.windCount(), 2u);
    MatrixTranslation(&r.owner.model.worldMatrix, 5.0f, 0.0f, 0.0f);
    r.cloth.updateWinds(1.0f);
    EXPECT_EQ(r.cloth.windValid, 1u);
    const ClothWind& w0 = r.cloth.winds()[0];
    EXPECT_FLOAT_EQ(w0.time, 0.0f) << "part 0xFFF: the wind never updates";
    EXPECT_FLOAT_EQ(w0.currentPower, 0.0f);
    const ClothWind& w1 = r.cloth.winds()[1];
    EXPECT_FLOAT_EQ(w1.position.x, 5.0f);
    EXPECT_FLOAT_EQ(w1.position.y, 1.0f);
    EXPECT_FLOAT_EQ(w1.direction.z, 0.5f);
    // A directional wind blows the node along its vector during the step.
    r.node(0).pos = at(1, 0, 0);
    ClothNode& n = r.node(0);
    r.cloth.applyWindsToNode(n, 1.0f);
    EXPECT_FLOAT_EQ(n.pos.z, 0.5f);

    // A base part the wind model lacks stops every wind for the step.
    OneNode m(ClothKeys{});
    ASSERT_TRUE(m.ok);
    m.loadWind({true, std::nullopt, true, {rides, gustEntry(70, 1, 1)}});
    m.cloth.updateWinds(1.0f);
    EXPECT_EQ(m.cloth.windValid, 0u);
}

// ---------------------------------------------------------------------------
// Garbled files

TEST_F(Cloth, GarbledFilesStayInBounds)
{
    const std::vector<std::vector<uint8_t>> absurdParams{
        paramFile({{"m_Num", "4294967295"}}, stripNodes(2)),
        paramFile({{"m_BundleNum", "65535"}, {"m_BundleNum2", "0"}}, stripNodes(3)),
        paramFile({{"m_ExpandMax", "1e38"}, {"m_LimitSpringRate", "nan"}, {"m_GravityPartsNo", "99999"},
                   {"m_FixAxis", "2"}, {"m_bAtCenter", "1"}},
                  stripNodes(3)),
        paramFile({}, {{{"no", "65535"}}, {{"no", "-5"}}}),
        paramFile({}, {{{"no", "16"}, {"noUp", "16"}, {"noSide", "65535"}, {"noPoly", "16"}, {"noFix", "65535"}}}),
        paramFile({{"m_GravityVec", "1e30 -1e30"}, {"m_bAtCenter", "1"}},
                  {{{"no", "16"}, {"noDown", "17"}, {"rotLimit", "-3"}, {"offset", "nan inf"}}}),
    };
    std::vector<uint8_t> hit = qtxtools::writeClothHit({true, 4294967295u, true, {hitEntry(1, 2, 1e30f, -5)}});
    std::vector<uint8_t> wind = qtxtools::writeClothWind({true, std::nullopt, true, {gustEntry(-7, 1e30f, 1e30f)}});
    for (const auto& file : absurdParams) {
        Rig r(4, 0.5f, -0.5f);
        r.load(file);
        r.cloth.loadHit(hit.data(), uint32_t(hit.size()), &r.owner.model);
        r.cloth.loadWind(wind.data(), uint32_t(wind.size()), &r.owner.model);
        r.cloth.groundCheck = 1;
        for (int s = 0; s < 3; ++s) r.cloth.step(1.0f);
    }

    // Random damage to well-formed files.
    const auto param = paramFile({{"m_bAtCenter", "1"}}, stripNodes(4));
    const auto goodHit = qtxtools::writeClothHit({true, std::nullopt, true, {hitEntry(1, 2, 0.5f, 0.3f)}});
    const auto goodWind = qtxtools::writeClothWind({true, std::nullopt, true, {gustEntry(1, 1.0f, 0.5f)}});
    Hw::cRandom rng(7);
    for (int i = 0; i < 300; ++i) {
        auto p = param, h = goodHit, w = goodWind;
        for (auto* f : {&p, &h, &w}) {
            const uint32_t flips = 1 + rng.next16() % 4;
            for (uint32_t k = 0; k < flips; ++k) (*f)[rng.next16() % f->size()] ^= uint8_t(1u << (rng.next16() % 8));
            if (rng.next16() % 4 == 0) f->resize(rng.next16() % f->size());
        }
        Rig r(4, 0.5f, -0.5f);
        r.load(p);
        r.cloth.loadHit(h.data(), uint32_t(h.size()), &r.owner.model);
        r.cloth.loadWind(w.data(), uint32_t(w.size()), &r.owner.model);
        r.cloth.step(1.0f);
    }
}

}  // namespace
