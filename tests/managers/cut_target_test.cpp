// The cut-target table and the blade-mode work, against fake actors (each
// with one model part, part 1, whose world matrix is a translation), a fake
// player and a fake camera.
#include "managers/CutTarget.h"
#include "managers/ZangekiWork.h"

#include "behavior/Entity.h"
#include "behavior/behavior_physics_support.h"
#include "behavior/behavior_test_support.h"
#include "system/flags/GameFlags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

Hw::cVec4 v4(float x, float y, float z, float w = 1.0f) { return Hw::cVec4{{x, y, z}, w}; }
constexpr Hw::cMatrix kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
Hw::cMatrix translation(float x, float y, float z)
{
    Hw::cMatrix m = kIdentity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

struct FakeActor {
    Hw::cVec4 position = v4(0, 0, 0);
    Hw::cVec4 part = v4(0, 0, 0);
    bool enemy = false;
    bool mark = false;
    bool cutting = false;
    bool debrisFlagged = false;
    uint32_t notices = 0;
};

class FakeServices : public CutTargetServices {
public:
    bool partMatrix(Entity* e, uint32_t partNo, Hw::cMatrix* out) override
    {
        if (partNo != 1) return false;
        std::lock_guard<std::mutex> g(lock);
        const Hw::cVec4& p = actors[e].part;
        *out = translation(p.x, p.y, p.z);
        return true;
    }
    bool hasBehavior(Entity*) override { return true; }
    Hw::cVec4 position(Entity* e) override
    {
        std::lock_guard<std::mutex> g(lock);
        return actors[e].position;
    }
    Hw::cMatrix matrix(Entity* e) override
    {
        const Hw::cVec4 p = position(e);
        return translation(p.x, p.y, p.z);
    }
    Entity* player() override { return playerEntity; }
    bool cutInProgress(Entity* e) override
    {
        std::lock_guard<std::mutex> g(lock);
        return actors[e].cutting;
    }
    bool claimOneTargetMark(Entity* e) override
    {
        std::lock_guard<std::mutex> g(lock);
        ++claims;
        FakeActor& a = actors[e];
        if (!a.enemy) return true;
        if (a.mark) return false;
        a.mark = true;
        return true;
    }
    bool isEnemy(Entity* e) override
    {
        std::lock_guard<std::mutex> g(lock);
        return actors[e].enemy;
    }
    bool debrisGroupFlagged(Entity* e) override
    {
        std::lock_guard<std::mutex> g(lock);
        return actors[e].debrisFlagged;
    }
    void flagDebrisGroup(Entity* e) override
    {
        std::lock_guard<std::mutex> g(lock);
        actors[e].debrisFlagged = true;
    }
    void noteDebrisTarget(Entity* e) override
    {
        std::lock_guard<std::mutex> g(lock);
        ++actors[e].notices;
    }
    uint32_t easyAssist() override { return assist; }
    void setBladeTimer(Entity*, float frames) override { bladeTimer = frames; }
    bool castView(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t, Hw::cVec3* hit) override
    {
        ++views;
        viewFrom = from;
        viewTo = to;
        if (viewHit) *hit = viewPoint;
        return viewHit;
    }
    bool stageVariantActive() override { return variant; }
    uint32_t collisionGroup(Entity*) override { return 0; }
    // Screen x = 100 x, y = 100 y of the world point.
    void project(Hw::cVec4* out, const Hw::cVec4& p) override { *out = v4(100.0f * p.x, 100.0f * p.y, 0.5f, 10.0f); }
    Hw::cVec4 cameraEye() override { return v4(0, 0, -10); }
    Hw::cVec4 cameraUp() override { return v4(0, 1, 0, 0); }

    std::mutex lock;
    std::unordered_map<Entity*, FakeActor> actors;
    Entity* playerEntity = nullptr;
    uint32_t assist = 0;
    float bladeTimer = -1.0f;
    uint32_t claims = 0;
    bool viewHit = false;
    Hw::cVec3 viewPoint{};
    Hw::cVec3 viewFrom{}, viewTo{};
    uint32_t views = 0;
    bool variant = false;
};

class EntityFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        behaviortest::ensureHeaps();
        if (!EntityHandleTable::instance().isInitialized()) {
            ASSERT_TRUE(EntityHandleTable::instance().initialize());
        }
    }
    void TearDown() override
    {
        for (auto& e : entities)
            if (!e->handle.isNull()) EntityHandleTable::instance().release(e->handle.value());
    }
    Entity* makeEntity()
    {
        entities.push_back(std::make_unique<Entity>());
        Entity* e = entities.back().get();
        e->handle = EntityHandle(EntityHandleTable::instance().allocate(e));
        std::snprintf(e->name, sizeof e->name, "actor%zu", entities.size());
        return e;
    }
    void kill(Entity* e)
    {
        EntityHandleTable::instance().release(e->handle.value());
        e->handle = EntityHandle();
    }
    std::vector<std::unique_ptr<Entity>> entities;
};

class CutTargets : public EntityFixture {
protected:
    void SetUp() override
    {
        EntityFixture::SetUp();
        setCutTargetServices(&fake);
        table.setup();
        ZangekiWork::instance().setup();
        player = makeEntity();
        fake.playerEntity = player;
        fake.actors[player].position = v4(0, 0, 0);
        owner = makeEntity();
    }
    void TearDown() override
    {
        ZangekiWork::instance().cleanup();
        table.cleanup();
        setCutTargetServices(nullptr);
        g_GameFlagB[0].store(0);
        EntityFixture::TearDown();
    }
    // A target at the owner's part 1; each call a different fourth angle
    // word (read by nothing) so records never compare equal.
    CutTarget target(Entity* e, uint32_t kind = CutTarget::kBoard, float size = 100.0f, float countdown = -1.0f)
    {
        return CutTarget(e, kind, 1, v4(0, 0, 0), v4(0, 0, 0, static_cast<float>(serial++)), size, 0.0f, countdown);
    }
    void place(Entity* e, const Hw::cVec4& at)
    {
        fake.actors[e].position = at;
        fake.actors[e].part = at;
    }
    std::vector<CutMarker> markers()
    {
        std::vector<CutMarker> out;
        table.copyMarkers(out, 10);
        return out;
    }

    FakeServices fake;
    CutTargetTable table;
    Entity* player = nullptr;
    Entity* owner = nullptr;
    int serial = 0;
};

TEST_F(CutTargets, IdsRunOutWithoutSideEffectsAndFreedIdsAreReused)
{
    Entity* enemy = makeEntity();
    fake.actors[enemy].enemy = true;
    for (int i = 0; i < 32; ++i) EXPECT_EQ(table.registerEntity(target(owner)), i);
    const uint32_t claims = fake.claims;
    EXPECT_EQ(table.registerEntity(target(enemy, CutTarget::kEnemy)), -1);
    EXPECT_EQ(fake.claims, claims);
    EXPECT_FALSE(fake.actors[enemy].mark);
    EXPECT_FALSE(fake.actors[enemy].debrisFlagged);
    EXPECT_EQ(table.count(), 32u);

    table.unregister(5);
    EXPECT_FALSE(table.contains(5));
    EXPECT_EQ(table.registerEntity(target(owner)), 5);
    table.unregisterByEntityKind(owner, CutTarget::kBoard);
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.registerEntity(target(owner)), 0);
}

TEST_F(CutTargets, RefusedRegistrations)
{
    const CutTarget first = target(owner);
    ASSERT_EQ(table.registerEntity(first), 0);
    EXPECT_TRUE(table.containsEqual(first));
    EXPECT_EQ(table.registerEntity(first), -1);
    // Enemy kinds compare without the part number.
    CutTarget enemyTarget = target(owner, CutTarget::kEnemy);
    ASSERT_EQ(table.registerEntity(enemyTarget), 1);
    enemyTarget.partNo = 7;
    EXPECT_EQ(table.registerEntity(enemyTarget), -1);
    // Registrations blocked by word 12 bit 31.
    g_GameFlagB[0].store(0x80000000u);
    EXPECT_EQ(table.registerEntity(target(owner)), -1);
    g_GameFlagB[0].store(0);
    // A flagged debris group.
    Entity* piece = makeEntity();
    fake.actors[piece].debrisFlagged = true;
    EXPECT_EQ(table.registerEntity(target(piece)), -1);
    EXPECT_EQ(table.count(), 2u);
}

TEST_F(CutTargets, EnemyKindsTakeTheOneTargetMark)
{
    Entity* enemy = makeEntity();
    fake.actors[enemy].enemy = true;
    EXPECT_EQ(table.registerEntity(target(enemy, CutTarget::kMechanical)), 0);
    EXPECT_TRUE(fake.actors[enemy].mark);
    EXPECT_TRUE(fake.actors[enemy].debrisFlagged);
    EXPECT_EQ(fake.actors[enemy].notices, 1u);
    fake.actors[enemy].debrisFlagged = false;
    EXPECT_EQ(table.registerEntity(target(enemy, CutTarget::kEnemy)), -1);
}

TEST_F(CutTargets, EasyAssistDoublesTheSize)
{
    fake.assist = 1;
    const int32_t id = table.registerEntity(target(owner, CutTarget::kBoard, 40.0f));
    CutTarget copy;
    table.copyRecord(copy, id);
    EXPECT_EQ(copy.size, 80.0f);
    EXPECT_EQ(copy.id, id);
    CutTarget absent;
    absent.size = 5.0f;
    EXPECT_EQ(table.copyRecord(absent, 20).size, 100.0f);
    EXPECT_FALSE(table.tryCopyRecord(absent, 20));
}

TEST_F(CutTargets, KindQueries)
{
    const uint32_t kinds[] = {CutTarget::kBoard, CutTarget::kEnemy, CutTarget::kMechanical, CutTarget::kEnemyAlt,
                              CutTarget::kStageObject};
    for (uint32_t k : kinds) table.registerEntity(target(makeEntity(), k));
    struct Case {
        uint32_t kind;
        std::vector<int32_t> ids;
    } cases[] = {{CutTarget::kBoard, {0}},
                 {CutTarget::kEnemy, {1, 2, 3}},
                 {CutTarget::kMechanical, {2}},
                 {CutTarget::kEnemyAlt, {3}},
                 {CutTarget::kStageObject, {4}},
                 {CutTarget::kSelectA, {0, 1, 2, 3, 4}},
                 {CutTarget::kSelectAll, {0, 1, 2, 3, 4}},
                 {99, {}}};
    for (const Case& c : cases) EXPECT_EQ(table.collectByKind(c.kind), c.ids) << c.kind;
    EXPECT_EQ(table.collectByEntityKind(nullptr, CutTarget::kEnemy), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(CutTargets, FrameUpdateCountsDownAndRemoves)
{
    const int32_t once = table.registerEntity(target(owner, CutTarget::kBoard, 100.0f, 1.0f));
    const int32_t never = table.registerEntity(target(owner, CutTarget::kBoard, 100.0f, -1.0f));
    const int32_t a = table.registerEntity(target(owner, CutTarget::kBoard, 100.0f, 2.0f));
    const int32_t b = table.registerEntity(target(owner, CutTarget::kBoard, 100.0f, 2.0f));
    Entity* gone = makeEntity();
    const int32_t stale = table.registerEntity(target(gone));
    table.setCoolDown(never, 1.5f);
    kill(gone);
    table.cutAndMark(table.registerEntity(target(owner)));
    ASSERT_EQ(markers().size(), 1u);

    table.frameUpdate();
    EXPECT_FALSE(table.contains(once));
    EXPECT_FALSE(table.contains(stale));
    EXPECT_TRUE(table.contains(never));
    EXPECT_TRUE(table.contains(a));
    EXPECT_TRUE(table.contains(b));
    EXPECT_TRUE(table.isCoolingDown(never));
    EXPECT_TRUE(markers().empty());

    table.frameUpdate();
    EXPECT_FALSE(table.contains(a));
    EXPECT_FALSE(table.contains(b));
    EXPECT_FALSE(table.isCoolingDown(never));
    for (int i = 0; i < 50; ++i) table.frameUpdate();
    EXPECT_EQ(table.collectByKind(CutTarget::kSelectAll), std::vector<int32_t>{never});
}

TEST_F(CutTargets, SetCutRemovesTheRecordTwentyFramesLater)
{
    const int32_t id = table.registerEntity(target(owner));
    table.setCut(id, 3);
    for (int i = 0; i < 19; ++i) table.frameUpdate();
    EXPECT_TRUE(table.contains(id));
    table.frameUpdate();
    EXPECT_FALSE(table.contains(id));
}

TEST_F(CutTargets, WordsOfAbsentIdsAreZero)
{
    const int32_t id = table.registerEntity(target(owner));
    table.setPlaneHit(id, 7);
    table.setUserWord(id, 9);
    EXPECT_EQ(table.getPlaneHit(id), 7u);
    EXPECT_EQ(table.getUserWord(id), 9u);
    EXPECT_EQ(table.getPlaneHit(30), 0u);
    EXPECT_EQ(table.getUserWord(-1), 0u);
    EXPECT_FALSE(table.isCoolingDown(30));
}

TEST_F(CutTargets, CutDistanceAndForce)
{
    place(owner, v4(3.6f, 2.0f, 0.0f));  // 3.6 horizontally, higher up
    struct Case {
        float cutDistance;
        bool force;
        bool cut;
    } cases[] = {{-1.0f, false, false}, {5.0f, false, true}, {-1.0f, true, true}, {3.0f, false, false}};
    for (const Case& c : cases) {
        const int32_t id = table.registerEntity(target(owner));
        if (c.cutDistance > 0.0f) table.setFloat(id, c.cutDistance);
        table.frameUpdate();
        table.cutTarget(id, c.force);
        EXPECT_EQ(table.isCoolingDown(id), c.cut) << c.cutDistance << " " << c.force;
        EXPECT_EQ(markers().size(), c.cut ? 1u : 0u);
        table.unregister(id);
    }
    // Any distance with force.
    place(owner, v4(500.0f, 0.0f, 0.0f));
    const int32_t far = table.registerEntity(target(owner));
    table.cutTarget(far, true);
    EXPECT_TRUE(table.isCoolingDown(far));
    // A disabled target is never cut.
    table.setValue(far, 0);
    table.setCoolDown(far, 0.0f);
    table.cutTarget(far, true);
    EXPECT_FALSE(table.isCoolingDown(far));
}

TEST_F(CutTargets, CutOnThePlaneSetsTheBladeTimerAndMarksTheLine)
{
    place(owner, v4(0.0f, 1.0f, 2.0f));
    ZangekiWork::instance().cutPlane = translation(0.0f, 1.0f, 0.0f);  // the plane y = 1
    const int32_t id = table.registerEntity(CutTarget(owner, CutTarget::kBoard, 1, v4(0, 0, 0), v4(0, 0, 0), 50.0f,
                                                      0.0f, -1.0f));
    table.cutTarget(id, false);
    EXPECT_EQ(table.getPlaneHit(id), 1u);
    EXPECT_NEAR(fake.bladeTimer, 1.2f * std::sqrt(5.0f), 1e-5f);
    const std::vector<CutMarker> m = markers();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].result, 1u);
    EXPECT_EQ(m[0].id, id);
    EXPECT_EQ(m[0].partNo, 1);
    // A horizontal line across the view (the camera looks along +z), 0.5
    // either side of the anchor.
    EXPECT_NEAR(std::fabs(m[0].line.x - m[0].line.z), 100.0f, 1e-3f);
    EXPECT_NEAR(m[0].line.y, 100.0f, 1e-3f);
    EXPECT_NEAR(m[0].line.w, 100.0f, 1e-3f);

    // Off the plane: no timer, plane hit cleared.
    fake.bladeTimer = -1.0f;
    place(owner, v4(0.0f, 2.0f, 2.0f));
    table.cutTarget(id, false);
    EXPECT_EQ(table.getPlaneHit(id), 0u);
    EXPECT_EQ(fake.bladeTimer, -1.0f);
}

TEST_F(CutTargets, PlaneTestCutsBoardsOnThePlane)
{
    // The plane z = 0 (normal row 2), origin at the player.
    const Hw::cMatrix plane = kIdentity;
    Entity* enemy = makeEntity();
    fake.actors[enemy].enemy = true;
    Entity* far = makeEntity();
    Entity* busy = makeEntity();
    fake.actors[busy].cutting = true;
    place(owner, v4(1.0f, 0.0f, 0.5f));   // 0.5 off the plane: size 100 allows 0.5
    place(enemy, v4(0.0f, 2.6f, 0.0f));   // at the bound
    place(far, v4(2.7f, 0.0f, 0.0f));     // beyond 2.6
    place(busy, v4(0.0f, 0.0f, 0.0f));
    const int32_t onPlane = table.registerEntity(target(owner));
    const int32_t enemyBoard = table.registerEntity(target(enemy));
    const int32_t tooFar = table.registerEntity(target(far));
    const int32_t cutting = table.registerEntity(target(busy));
    const int32_t off = table.registerEntity(target(owner, CutTarget::kBoard, 40.0f));  // allows 0.2
    const int32_t notBoard = table.registerEntity(target(busy, CutTarget::kStageObject));
    fake.actors[busy].cutting = false;
    table.testPlane(plane);
    fake.actors[busy].cutting = true;

    CutTarget r;
    EXPECT_EQ(table.copyRecord(r, onPlane).cutState, 1u);
    EXPECT_EQ(table.copyRecord(r, enemyBoard).cutState, 1u);
    EXPECT_EQ(table.copyRecord(r, tooFar).cutState, 0u);
    EXPECT_EQ(table.copyRecord(r, cutting).cutState, 1u);
    EXPECT_EQ(table.copyRecord(r, off).cutState, 0u);
    EXPECT_EQ(table.copyRecord(r, notBoard).cutState, 0u);
    const std::vector<CutMarker> m = markers();
    ASSERT_EQ(m.size(), 1u);  // the enemy's only
    EXPECT_EQ(m[0].id, enemyBoard);
    EXPECT_EQ(m[0].scale, 3.0f);

    // A model being sliced is skipped.
    const int32_t later = table.registerEntity(target(busy));
    table.testPlane(plane);
    EXPECT_EQ(table.copyRecord(r, later).cutState, 0u);
}

TEST_F(CutTargets, BlowTestBoundIsIncluded)
{
    place(owner, v4(0.0f, 0.75f, 0.0f));
    const int32_t id = table.registerEntity(target(owner, CutTarget::kStageObject, 50.0f));
    // Blow plane y = 0 through the origin: (50 + 25) x 0.01 = 0.75.
    EXPECT_TRUE(table.testBlow(id, kIdentity, 25.0f));
    EXPECT_FALSE(table.testBlow(id, kIdentity, 24.0f));
    EXPECT_FALSE(table.testBlow(31, kIdentity, 1000.0f));

    // Scaled blow rows are normalised.
    Hw::cMatrix scaled = kIdentity;
    scaled.m[1][1] = 4.0f;
    EXPECT_TRUE(table.testBlow(id, scaled, 25.0f));

    EXPECT_TRUE(table.hitEntity(owner, kIdentity, -1, 25.0f, true));
    EXPECT_TRUE(table.contains(id));
    EXPECT_TRUE(markers().empty());
    EXPECT_FALSE(table.hitEntity(owner, kIdentity, id + 1, 25.0f, false));
    EXPECT_TRUE(table.hitEntity(owner, kIdentity, id, 25.0f, false));
    EXPECT_FALSE(table.contains(id));
    const std::vector<CutMarker> m = markers();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].scale, 150.0f);
}

TEST_F(CutTargets, BoardHitCutsTheFirstBoardTheBlowMeets)
{
    Entity* post = makeEntity();
    post->objId = 0xf0087;
    place(post, v4(0.0f, 0.2f, 0.0f));
    place(owner, v4(0.0f, 0.2f, 0.0f));
    const int32_t stage = table.registerEntity(target(post, CutTarget::kStageObject, 50.0f));
    const int32_t board = table.registerEntity(target(post, CutTarget::kBoard, 50.0f));
    const int32_t other = table.registerEntity(target(owner, CutTarget::kBoard, 50.0f));
    EXPECT_FALSE(table.hitBoard(post, translation(0.0f, 5.0f, 0.0f), 0.0f));
    EXPECT_TRUE(table.hitBoard(post, kIdentity, 0.0f));
    CutTarget r;
    EXPECT_EQ(table.copyRecord(r, board).cutState, 1u);
    EXPECT_EQ(table.copyRecord(r, stage).cutState, 0u);
    EXPECT_EQ(table.copyRecord(r, other).cutState, 0u);
    const std::vector<CutMarker> m = markers();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].scale, 50.0f);
    // Another owner's board: no marker for an actor that is neither.
    EXPECT_TRUE(table.hitBoard(owner, kIdentity, 0.0f));
    EXPECT_EQ(markers().size(), 1u);
}

TEST_F(CutTargets, MarkerListHoldsTen)
{
    for (int i = 0; i < 12; ++i) table.cutAndMark(table.registerEntity(target(owner)));
    EXPECT_EQ(table.markerCount(), 10u);
    EXPECT_EQ(table.count(), 0u);
    std::vector<CutMarker> out;
    table.copyMarkers(out, 4);
    EXPECT_EQ(out.size(), 4u);
}

TEST_F(CutTargets, HeldEntities)
{
    Entity* a = makeEntity();
    EXPECT_EQ(table.holdEntity(a->getHandle()), 1u);
    EXPECT_EQ(table.holdEntity(a->getHandle()), 0u);
    EXPECT_TRUE(table.isHeld(a->getHandle()));
    const EntityHandle h = a->getHandle();
    kill(a);
    table.frameUpdate();
    EXPECT_FALSE(table.isHeld(h));
    Entity* b = makeEntity();
    table.holdEntity(b->getHandle());
    table.releaseEntity(b->getHandle());
    EXPECT_FALSE(table.isHeld(b->getHandle()));
}

TEST_F(CutTargets, OutsideASceneEverythingIsANoOp)
{
    table.cleanup();
    EXPECT_EQ(table.registerEntity(target(owner)), -1);
    table.frameUpdate();
    table.cutTarget(0, true);
    EXPECT_FALSE(table.contains(0));
    table.setup();
}

TEST_F(CutTargets, WorkersRegisterRemoveAndCutDuringFrameUpdates)
{
    for (int i = 0; i < 4; ++i) place(makeEntity(), v4(0.5f, 0.0f, 0.0f));
    std::atomic<bool> stop{false};
    std::atomic<int> operations{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        Entity* e = entities[entities.size() - 1 - static_cast<size_t>(w)].get();
        workers.emplace_back([&, e, w] {
            int n = 0;
            while (!stop.load()) {
                const int32_t id = table.registerEntity(
                    CutTarget(e, CutTarget::kBoard, 1, v4(0, 0, static_cast<float>(n++)), v4(0, 0, 0), 100.0f, 0.0f,
                              (n % 3 == 0) ? 1.0f : -1.0f));
                ++operations;
                if (id < 0) continue;
                table.cutTarget(id, w % 2 == 0);
                table.setUserWord(id, 1);
                // Every record leaves: now, in the next frame, or cut.
                if (n % 3 == 1)
                    table.unregister(id);
                else if (n % 3 == 2)
                    table.setCut(id, 1);
            }
        });
    }
    for (int frame = 0; frame < 300 || operations.load() < 4000; ++frame) {
        table.frameUpdate();
        table.testPlane(kIdentity);
    }
    stop.store(true);
    for (std::thread& t : workers) t.join();
    // Ids and records stay in step.
    const std::vector<int32_t> ids = table.collectByKind(CutTarget::kSelectAll);
    EXPECT_LE(ids.size(), 32u);
    for (int32_t id : ids) EXPECT_TRUE(table.contains(id));
}

TEST(CutTargetProbe, CapsuleEntries)
{
    const Hw::cVec3 eye{0.0f, 1.35f, 0.0f};
    struct Case {
        const char* what;
        Hw::cVec3 part;
        float length, factor;
        Hw::cVec3 angles;
        bool hit;
        float z;
    } cases[] = {
        // Upright capsule across the line: its side is entered.
        {"cylinder", {0, 1.35f, 5}, 0.5f, 0.15f, {0, 0, 0}, true, 4.85f},
        // Capsule along the line: the nearer end's sphere.
        {"sphere", {0, 1.35f, 5}, 1.2f, 0.3f, {1.5707964f, 0, 0}, true, 4.46f},
        // The eye inside the capsule's side, passing between the spheres.
        {"miss", {0, 1.35f, 0.05f}, 0.5f, 0.15f, {0, 0, 0}, false, 0.0f},
    };
    for (const Case& c : cases) {
        Hw::cVec3 out{};
        const bool hit =
            CutTargetTable::probeCapsule(eye, translation(c.part.x, c.part.y, c.part.z), c.length, c.factor,
                                         Hw::cVec3{0, 0, 0}, c.angles, &out);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (!c.hit) continue;
        EXPECT_NEAR(out.x, 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(out.y, 1.35f, 1e-4f) << c.what;
        EXPECT_NEAR(out.z, c.z, 1e-4f) << c.what;
    }
}

TEST_F(CutTargets, AnchorsPerClass)
{
    const Hw::cVec3 cutPoint{0.0f, 1.35f, 5.0f};
    auto anchor = [&](uint32_t objId, uint32_t kind = CutTarget::kEnemy) {
        owner->objId = objId;
        place(owner, v4(cutPoint.x, cutPoint.y, cutPoint.z));
        return table.anchorFor(CutTarget(owner, kind, 1, v4(0, 0, 0), v4(0, 0, 0), 100.0f, 0.0f, -1.0f), cutPoint);
    };
    // A capsule class: the side of its upright capsule.
    EXPECT_NEAR(anchor(0x20150).z, 4.85f, 1e-4f);
    EXPECT_NEAR(anchor(0x20150, CutTarget::kEnemyAlt).z, 4.85f, 1e-4f);
    // Boards, other classes and view mode keep the cut point.
    EXPECT_EQ(anchor(0x20150, CutTarget::kBoard).z, 5.0f);
    EXPECT_EQ(anchor(0x20080).z, 5.0f);
    g_GameFlagB[0].store(0x40u);
    EXPECT_EQ(anchor(0x20150).z, 5.0f);
    g_GameFlagB[0].store(0);

    // The line-of-sight class: the hit point, from the eye to the part.
    EXPECT_EQ(anchor(0x20030).z, 5.0f);
    EXPECT_NEAR(fake.viewFrom.y, 1.35f, 1e-6f);
    EXPECT_EQ(fake.viewTo.z, 5.0f);
    fake.viewHit = true;
    fake.viewPoint = Hw::cVec3{0.0f, 1.35f, 3.0f};
    EXPECT_EQ(anchor(0x20030).z, 3.0f);
    // With the variant set: 0.7 beyond the hit along the line.
    fake.variant = true;
    EXPECT_NEAR(anchor(0x20060).z, 3.7f, 1e-5f);
    fake.variant = false;
    const uint32_t views = fake.views;
    const Hw::cVec3 twoCapsules = anchor(0x20060);
    EXPECT_EQ(fake.views, views);
    EXPECT_LT(twoCapsules.z, 5.0f);
}

// ---- the blade-mode work ------------------------------------------------------

class Zangeki : public ::testing::Test {
protected:
    void SetUp() override { work.setup(); }
    void TearDown() override { work.cleanup(); }
    ZangekiWork work;
};

TEST_F(Zangeki, SetUpValues)
{
    EXPECT_EQ(work.pushLimit, 90.0f);
    EXPECT_EQ(work.pushGain, 1.3f);
    EXPECT_EQ(work.countSetting, 50u);
    EXPECT_EQ(work.settings[2], 1.0f);
    EXPECT_GE(work.cutTargetList.capacity(), 10u);
    EXPECT_GE(work.targetList.capacity(), 10u);
    EXPECT_EQ(work.cutPlane.m[1][1], 1.0f);
}

TEST_F(Zangeki, PushAppliesForFramesBelowTheLimit)
{
    const Hw::cVec4 dirs[] = {v4(0.0f, -1.0f, 0.0f, 0.0f)};
    Hw::cVec4 out[3];
    for (uint32_t n = 0; n <= 88; ++n)
        EXPECT_TRUE(work.computeDirectionPush(dirs, sizeof(Hw::cVec4), 1, n, v4(1, 0, 0), v4(0, 0, 0), out)) << n;
    EXPECT_FALSE(work.computeDirectionPush(dirs, sizeof(Hw::cVec4), 1, 89, v4(1, 0, 0), v4(0, 0, 0), out));
    EXPECT_FALSE(work.computeDirectionPush(dirs, sizeof(Hw::cVec4), 1, 500, v4(1, 0, 0), v4(0, 0, 0), out));

    // The terms at frame 0 with avg = (0.6, -0.8, 0).
    const Hw::cVec4 tilted[] = {v4(0.6f, -0.8f, 0.0f, 0.0f), v4(0.6f, -0.8f, 0.0f, 0.0f)};
    ASSERT_TRUE(work.computeDirectionPush(tilted, sizeof(Hw::cVec4), 2, 0, v4(2, 0, 1), v4(0, 0, 0), out));
    const float f = (1.0f - 1.0f / 90.0f) * (1.0f - 1.0f / 90.0f);
    EXPECT_NEAR(out[0].x, 0.12f * -0.02f * f * 1.3f, 1e-6f);
    EXPECT_NEAR(out[0].y, -0.8f * -0.02f * f * 1.3f, 1e-6f);
    EXPECT_EQ(out[0].w, 0.0f);
    // (0.12, -0.8, 0) turned 90 degrees about y keeps y and moves x to z.
    EXPECT_NEAR(out[1].y, -0.8f * 0.01f * f * 1.3f, 1e-6f);
    EXPECT_NEAR(std::fabs(out[1].z), 0.12f * 0.01f * f * 1.3f, 1e-6f);
    EXPECT_NEAR(out[1].x, 0.0f, 1e-6f);
    EXPECT_NEAR(out[2].x, 2.0f * 0.001f * f * 1.3f, 1e-7f);
    EXPECT_NEAR(out[2].z, 1.0f * 0.001f * f * 1.3f, 1e-7f);
}

TEST_F(Zangeki, NoPushForLevelOrRisingDirectionsAndNaNsSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Hw::cVec4 out[3];
    const Hw::cVec4 level[] = {v4(1, 0, 0, 0)};
    const Hw::cVec4 up[] = {v4(0, 1, 0, 0), v4(0, -0.5f, 0, 0)};
    const Hw::cVec4 zero[] = {v4(0, 0, 0, 0)};
    EXPECT_FALSE(work.computeDirectionPush(level, sizeof(Hw::cVec4), 1, 0, v4(0, 0, 0), v4(0, 0, 0), out));
    EXPECT_FALSE(work.computeDirectionPush(up, sizeof(Hw::cVec4), 2, 0, v4(0, 0, 0), v4(0, 0, 0), out));
    EXPECT_FALSE(work.computeDirectionPush(zero, sizeof(Hw::cVec4), 1, 0, v4(0, 0, 0), v4(0, 0, 0), out));
    // A NaN record that would otherwise lift the mean above 0 is skipped.
    const Hw::cVec4 withNan[] = {v4(0, -1, 0, 0), v4(nan, 5, 0, 0), v4(0, 5, nan, 0)};
    EXPECT_TRUE(work.computeDirectionPush(withNan, sizeof(Hw::cVec4), 3, 0, v4(0, 0, 0), v4(0, 0, 0), out));
    const Hw::cVec4 allNan[] = {v4(nan, -1, 0, 0)};
    EXPECT_FALSE(work.computeDirectionPush(allNan, sizeof(Hw::cVec4), 1, 0, v4(0, 0, 0), v4(0, 0, 0), out));
}

TEST_F(Zangeki, NearThePlaneBoundIncluded)
{
    CutTarget r;
    r.size = 50.0f;  // 0.5 allowed
    struct Case {
        Hw::cMatrix plane;
        Hw::cVec4 point;
        bool near;
    } cases[] = {
        {translation(0, 1, 0), v4(3, 1.5f, -2), true},
        {translation(0, 1, 0), v4(3, 0.5f, 7), true},
        {translation(0, 1, 0), v4(0, 1.51f, 0), false},
        // Turned 90 degrees about x: the normal is the z axis.
        {Hw::cMatrix{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}}, v4(0, 9, 0.5f), true},
        {Hw::cMatrix{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}}, v4(0, 0, 0.6f), false},
    };
    for (const Case& c : cases) {
        work.cutPlane = c.plane;
        r.line = c.point;
        EXPECT_EQ(work.isNearCutPlane(r), c.near) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST_F(Zangeki, PlaneResetsWhileItsTimeIsNotPositive)
{
    work.cutPlane = translation(0, 5, 0);
    work.cutPlaneTime = 2.0f;
    work.update(1.0f);
    EXPECT_EQ(work.cutPlane.m[3][1], 5.0f);
    work.cutPlaneTime = 0.0f;
    for (int i = 0; i < 2; ++i) {
        work.cutPlane = translation(0, 5, 0);
        work.update(1.0f);
        EXPECT_EQ(work.cutPlane.m[3][1], 0.0f);
    }
}

TEST_F(Zangeki, HitTimersFollowTheTimeRate)
{
    CutTarget hit;
    hit.id = 4;
    hit.size = 1.0f;
    work.cutTargetList.push_back(hit);
    work.rememberHit(hit);
    EXPECT_EQ(work.hitAActive, 1u);
    EXPECT_EQ(work.hitBActive, 0u);  // never made active here
    for (int i = 0; i < 59; ++i) work.update(0.5f);
    EXPECT_EQ(work.hitAActive, 1u);
    work.update(0.5f);
    EXPECT_EQ(work.hitAActive, 0u);
    EXPECT_TRUE(work.cutTargetList.empty());

    // With hit B active for another id: both remembered, B for 5 frames.
    work.hitB.id = 9;
    work.hitBActive = 1;
    work.rememberHit(hit);
    EXPECT_EQ(work.hitB.id, 4);
    EXPECT_EQ(work.hitBTimer, 5.0f);
    for (int i = 0; i < 10; ++i) work.update(0.5f);
    EXPECT_EQ(work.hitBActive, 0u);
    EXPECT_EQ(work.hitAActive, 1u);
}

TEST_F(Zangeki, CountdownClearsTheHoldWord)
{
    work.countdown = 1.5f;
    work.holdWord = 7;
    work.update(1.0f);
    EXPECT_EQ(work.holdWord, 7u);
    work.update(1.0f);
    EXPECT_EQ(work.countdown, 0.0f);
    EXPECT_EQ(work.holdWord, 0u);
}

}  // namespace

namespace {

// The game's weak-point view cast against a real world: a box between the
// eye and the weak point blocks the view; without it the view is clear.
class CutTargetViewCast : public behaviortest::PhysicsScene {};

TEST_F(CutTargetViewCast, ABoxBetweenEyeAndWeakPointBlocksTheView)
{
    CutTargetServices& game = gameCutTargetServices();
    const Hw::cVec3 eye{0.0f, 1.35f, 0.0f}, weakPoint{0.0f, 1.35f, 5.0f};
    Hw::cVec3 hit{};
    EXPECT_FALSE(game.castView(eye, weakPoint, 0, &hit)) << "nothing in between";

    phys::RigidBodyInfo info;
    info.shape = phys::Shape::createBox({0.5f, 0.5f, 0.5f});
    info.mass = 0.0f;
    info.position = {0.0f, 1.35f, 2.5f};
    phys::RigidBody* box = phys::RigidBody::create(info);
    info.shape->removeReference();
    ASSERT_TRUE(world->addEntity(box));
    EXPECT_TRUE(game.castView(eye, weakPoint, 0, &hit));
    EXPECT_NEAR(hit.z, 2.0f, 0.05f) << "the box's near face";

    ASSERT_TRUE(world->removeEntity(box));
    box->removeReference();
    EXPECT_FALSE(game.castView(eye, weakPoint, 0, &hit));
}

}  // namespace
