// The lock-on target table and its searches, against fake casts, a fake
// camera (x = 960 + 100 x, y = 540 - 100 y, view distance z on a 1920 x 1080
// target) and fake actors.
#include "managers/LockonTarget.h"

#include "behavior/Entity.h"
#include "behavior/behavior_test_support.h"
#include "havok/PhysicsLock.h"
#include "havok/physics_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

Hw::cVec4 v4(float x, float y, float z) { return Hw::cVec4{{x, y, z}, 1.0f}; }

struct Actor {
    Hw::cVec4 position = v4(0, 0, 0);
    bool behavior = true;
    bool targeting = true;
    bool finished = false;
    bool combo = false;
    bool dive = false;
    float rangeOffset3 = 0.0f;
    Hw::cVec4 targetParts = v4(0, 0, 0);
    bool blocksLockon = false;
};

class FakeServices : public LockonServices {
public:
    bool castRay(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t layer, uint32_t, const char* label,
                 bool requestForm, Entity* owners[2]) override
    {
        rays.push_back(std::string(label) + (requestForm ? "+request" : ""));
        lastLayer = layer;
        return ray ? ray(from, to, owners) : false;
    }
    bool castSphere(const Hw::cVec3& from, const Hw::cVec3& to, float radius, uint32_t, uint32_t,
                    const char* label) override
    {
        spheres.push_back(label);
        EXPECT_EQ(radius, 0.5f);
        return sphere ? sphere(label, from, to) : false;
    }
    bool phaseGroupCorD() override { return requestForm; }
    void project(Hw::cVec4* out, const Hw::cVec4& p) override
    {
        *out = Hw::cVec4{{960.0f + 100.0f * p.x, 540.0f - 100.0f * p.y, 0.5f}, p.z};
    }
    float screenWidth() override { return 1920.0f; }
    float screenHeight() override { return 1080.0f; }
    bool partMatrix(Entity* e, uint16_t parts, Hw::cMatrix* out) override
    {
        if (parts != LockonTarget::kOwnMatrix && parts != 1) return false;
        const Hw::cVec4& p = actors[e].position;
        *out = Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {p.x, p.y + (parts == 1 ? 1.0f : 0.0f), p.z, 1}}};
        return true;
    }
    Hw::cVec4 position(Entity* e) override { return actors[e].position; }
    Hw::cMatrix rotation(Entity*) override { return Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
    bool hasBehavior(Entity* e) override { return actors[e].behavior; }
    bool targetingEnabled(Entity* e) override { return actors[e].targeting; }
    bool isFinished(Entity* e) override { return actors[e].finished; }
    float yawTo(Entity* e, const Hw::cVec4& p) override
    {
        const Hw::cVec4& o = actors[e].position;
        return std::atan2(p.x - o.x, p.z - o.z);
    }
    Hw::cVec4 targetPartsPosition(Entity* e) override { return actors[e].targetParts; }
    Hw::cVec4 targetPoint(Entity* e) override { return actors[e].position; }
    bool isLockonBlocked(Entity* e, const Hw::cVec4&, const Hw::cVec4&, const LockonTarget&) override
    {
        return actors[e].blocksLockon;
    }
    bool isComboTarget(Entity* e) override { return actors[e].combo; }
    bool isDiveKillTarget(Entity* e) override { return actors[e].dive; }
    float rangeOffset3(Entity* e) override { return actors[e].rangeOffset3; }
    uint32_t collisionGroup(Entity*) override { return 0; }

    std::unordered_map<Entity*, Actor> actors;
    std::function<bool(const Hw::cVec3&, const Hw::cVec3&, Entity* owners[2])> ray;
    std::function<bool(const std::string&, const Hw::cVec3&, const Hw::cVec3&)> sphere;
    std::vector<std::string> rays, spheres;
    uint32_t lastLayer = 0;
    bool requestForm = false;
};

class Lockon : public ::testing::Test {
protected:
    void SetUp() override
    {
        behaviortest::ensureHeaps();
        if (!EntityHandleTable::instance().isInitialized()) {
            ASSERT_TRUE(EntityHandleTable::instance().initialize());
        }
        setLockonServices(&fake);
        table.setup();
        asker = makeEntity(v4(0, 0, 0));
    }
    void TearDown() override
    {
        table.cleanup();
        setLockonServices(nullptr);
        for (auto& e : entities) EntityHandleTable::instance().release(e->handle.value());
    }
    Entity* makeEntity(const Hw::cVec4& position)
    {
        entities.push_back(std::make_unique<Entity>());
        Entity* e = entities.back().get();
        e->handle = EntityHandle(EntityHandleTable::instance().allocate(e));
        std::snprintf(e->name, sizeof e->name, "actor%zu", entities.size());
        fake.actors[e].position = position;
        return e;
    }
    void kill(Entity* e)
    {
        EntityHandleTable::instance().release(e->handle.value());
        e->handle = EntityHandle();
    }
    LockonTarget point(Entity* e, int32_t priority = 0, uint32_t flags = 0, float range = 10.0f, float range2 = 20.0f,
                       uint16_t sub = 0, uint16_t parts = LockonTarget::kOwnMatrix)
    {
        LockonTarget t;
        const float off[4] = {0, 0, 0, 0};
        t.set(1, e, parts, off, sub, range2, range, priority, flags);
        return t;
    }
    uint32_t add(Entity* e, int32_t priority = 0, uint32_t flags = 0, float range = 10.0f, float range2 = 20.0f,
                 uint16_t sub = 0)
    {
        return table.add(point(e, priority, flags, range, range2, sub));
    }
    // An actor with one point at p.
    LockonTarget* target(const Hw::cVec4& p, int32_t priority = 0, uint32_t flags = 0, float range = 10.0f)
    {
        return table.findById(add(makeEntity(p), priority, flags, range));
    }

    FakeServices fake;
    LockonTargetTable table;
    std::vector<std::unique_ptr<Entity>> entities;
    Entity* asker = nullptr;
};

TEST(LockonTargetRecord, DefaultsSetAndReset)
{
    LockonTarget t;
    EXPECT_EQ(t.parts, 0xffff);
    EXPECT_EQ(t.range, 0.5f);
    EXPECT_EQ(t.range2, 12.0f);
    EXPECT_EQ(t.slot, -1);
    EXPECT_EQ(t.ready, 1u);
    EXPECT_EQ(t.enabled, 0u);
    const float off[4] = {1, 2, 3, 4};
    t.work = 5;
    t.set(1, nullptr, 3, off, 1, 1, 1, 1, 1);
    EXPECT_EQ(t.work, 5u) << "a null entity sets nothing";
    t.setBonus(4, 2.5f);
    EXPECT_EQ(t.flags, LockonTarget::kBonus);
    EXPECT_EQ(t.bonusPriority, 4);
    t.reset();
    EXPECT_EQ(t.flags, 0u);
    EXPECT_EQ(t.parts, 0xffff);
}

TEST_F(Lockon, AddRefusesUnresolvedAndOutsideAScene)
{
    Entity* gone = makeEntity(v4(0, 0, 1));
    LockonTarget t = point(gone);
    kill(gone);
    EXPECT_EQ(table.add(t), LockonTargetTable::kNoId);
    EXPECT_EQ(table.serialCounter(), 0u);

    LockonTargetTable idle;  // never set up
    EXPECT_EQ(idle.add(point(asker)), LockonTargetTable::kNoId);
    EXPECT_EQ(idle.findById(0), nullptr);
}

TEST_F(Lockon, FullTableRefusesAndSerialsContinueAfterCleanup)
{
    Entity* e = makeEntity(v4(0, 0, 5));
    for (uint32_t i = 0; i < LockonTargetTable::kRecords; ++i) ASSERT_EQ(add(e), i);
    EXPECT_EQ(add(e), LockonTargetTable::kNoId) << "the 257th point";
    EXPECT_EQ(table.serialCounter(), 257u) << "its serial was consumed";
    EXPECT_EQ(table.findById(256), nullptr);
    EXPECT_EQ(table.registeredEntityCount(), 1u);

    table.cleanup();
    EXPECT_EQ(table.findById(3), nullptr);
    table.setup();
    LockonTargetList used;
    table.copyUsed(used);
    EXPECT_TRUE(used.items.empty());
    EXPECT_EQ(add(e), 257u);
}

TEST_F(Lockon, UpdateDropsGoneActorsAndRaisesReady)
{
    Entity* a = makeEntity(v4(0, 0, 5));
    Entity* b = makeEntity(v4(1, 0, 5));
    const uint32_t ida = add(a), idb = add(b);
    EXPECT_EQ(table.registeredEntityCount(), 2u);
    table.findById(idb)->ready = 0;
    std::vector<LockonTarget*> out;
    ASSERT_TRUE(table.collectInCone(out, asker, 0.0f, 3.2f, 0.0f));
    EXPECT_EQ(out.size(), 1u) << "a record whose ready word is cleared is skipped";
    kill(a);
    table.update();
    EXPECT_EQ(table.findById(ida), nullptr);
    EXPECT_EQ(table.registeredEntityCount(), 1u);
    EXPECT_EQ(table.findById(idb)->ready, 1u);
    out.clear();
    EXPECT_TRUE(table.collectInCone(out, asker, 0.0f, 3.2f, 0.0f));
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(Lockon, CurrentBeatsPreferredAndTheLastCurrentWins)
{
    Entity* e = makeEntity(v4(0, 0, 5));
    LockonTarget* r[4];
    for (auto& p : r) p = table.findById(add(e));
    EXPECT_EQ(table.getCurrentTarget(), nullptr);
    r[3]->preferredMark = 1;
    EXPECT_EQ(table.getCurrentTarget(), r[3]);
    r[0]->currentMark = 1;
    EXPECT_EQ(table.getCurrentTarget(), r[0]) << "current beats preferred regardless of index";
    r[2]->currentMark = 1;
    EXPECT_EQ(table.getCurrentTarget(), r[2]);
    table.clearMarks();
    EXPECT_EQ(table.getCurrentTarget(), nullptr);
}

TEST_F(Lockon, EnableBySubNumberAndRemoval)
{
    Entity* e = makeEntity(v4(0, 0, 5));
    Entity* other = makeEntity(v4(0, 0, 6));
    LockonTarget* one = table.findById(add(e, 0, 0, 10, 20, 1));
    LockonTarget* two = table.findById(add(e, 0, 0, 10, 20, 2));
    LockonTarget* three = table.findById(add(other, 0, 0, 10, 20, 1));
    table.setEnabledByEntityPart(e, 1, 0);
    EXPECT_EQ(one->enabled, 0u);
    EXPECT_EQ(two->enabled, 1u);
    EXPECT_EQ(three->enabled, 1u);
    table.setEnabledByEntity(e, 7);
    EXPECT_EQ(one->enabled, 7u);
    LockonTargetList copies(1);
    table.copyByEntity(e, copies);
    EXPECT_EQ(copies.items.size(), 1u) << "copies stop when the list is full";
    LockonTargetList all;
    table.copyUsed(all);
    EXPECT_EQ(table.collectEntities(all), 2u);
    table.removeByEntity(e);
    table.copyUsed(all);
    EXPECT_EQ(all.items.size(), 1u);
    table.removeById(three->serial);
    table.copyUsed(all);
    EXPECT_TRUE(all.items.empty());
}

TEST_F(Lockon, ConeRangeAndAngleBoundaries)
{
    const float edge = std::atan2(1.0f, 1.0f);
    struct Case {
        Hw::cVec4 p;
        float maxAngle;
        bool taken;
        const char* what;
    } cases[] = {
        {v4(0, 0, 2.5f), 1.0f, false, "exactly at range + extra"},
        {v4(0, 0, 2.25f), 1.0f, true, "inside the range"},
        {v4(1, 0, 1), edge, true, "exactly at the maximum angle"},
        {v4(1, 0, 1), edge * 0.99f, false, "beyond the maximum angle"},
    };
    for (const Case& c : cases) {
        table.cleanup();
        table.setup();
        target(c.p, 0, 0, 0.5f);
        std::vector<LockonTarget*> out;
        EXPECT_EQ(table.collectInCone(out, asker, 0.0f, c.maxAngle, 2.0f), c.taken) << c.what;
    }
    // Priorities below -1 are ignored; copies go to an emptied list.
    table.cleanup();
    table.setup();
    target(v4(0, 0, 1), -2);
    target(v4(0, 0, 2), -1);
    LockonTargetList copies;
    copies.items.resize(3);
    EXPECT_TRUE(table.collectInConeCopies(copies, asker, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(copies.items.size(), 1u);
}

TEST_F(Lockon, RadiusIncludedAndPerEntityMerge)
{
    target(v4(0, 0, 3));
    LockonHandleList handles;
    table.collectEntitiesInRadius(asker, handles, 3.0f);
    EXPECT_EQ(handles.items.size(), 1u) << "a point exactly at the radius is taken";

    // Two points of one actor: the nearer one seen second lowers the key
    // but the first copy stays; a farther one seen second adds an entry.
    table.cleanup();
    table.setup();
    Entity* e = makeEntity(v4(0, 0, 3));
    const float far[4] = {0, 0, 0, 0}, nearer[4] = {0, 0, -1, 0}, farther[4] = {0, 0, 1, 0};
    LockonTarget t;
    t.set(1, e, LockonTarget::kOwnMatrix, far, 1, 20, 10, 0, LockonTarget::kNoLock);
    table.add(t);
    t.set(1, e, LockonTarget::kOwnMatrix, nearer, 2, 20, 10, 0, LockonTarget::kNoLock);
    table.add(t);
    Entity* f = makeEntity(v4(0, 0, 4));
    t.set(1, f, LockonTarget::kOwnMatrix, far, 3, 20, 10, 0, LockonTarget::kNoLock);
    table.add(t);
    t.set(1, f, LockonTarget::kOwnMatrix, farther, 4, 20, 10, 0, LockonTarget::kNoLock);
    table.add(t);
    LockonTargetList out;
    ASSERT_TRUE(table.collectNoLockInCone(out, asker, 0.0f, 1.0f, 0.0f));
    ASSERT_EQ(out.items.size(), 3u);
    EXPECT_EQ(out.items[0].subNumber, 1) << "the lowered entry keeps the first record's copy";
    EXPECT_EQ(out.items[1].subNumber, 3);
    EXPECT_EQ(out.items[2].subNumber, 4) << "the farther point is a second entry";
    EXPECT_FALSE(table.collectMarkedInCone(out, asker, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(out.items.empty());
}

TEST_F(Lockon, FlaggedSearches)
{
    LockonTarget* marked = target(v4(0, 0, 2), 0, LockonTarget::kMarked);
    target(v4(3, 0, 0.5f), 0, LockonTarget::kBlade);  // outside the cone, on screen? no: w 0.5
    target(v4(-3, 0, 2), 0, LockonTarget::kBlade);    // outside the cone, on screen
    LockonTargetList out;
    EXPECT_TRUE(table.collectMarkedInCone(out, asker, 0.0f, 0.5f, 0.0f));
    EXPECT_EQ(out.items.size(), 1u);
    fake.actors[marked->resolve()].finished = true;
    EXPECT_FALSE(table.collectMarkedInCone(out, asker, 0.0f, 0.5f, 0.0f));
    EXPECT_TRUE(table.collectBladeTargets(out, asker, 0.0f, 0.5f, 0.0f));
    ASSERT_EQ(out.items.size(), 1u);
    EXPECT_EQ(out.items[0].resolve(), entities.back().get());
}

TEST_F(Lockon, SelectTargetPriorityAngleAndTies)
{
    struct Case {
        int32_t priorityA;
        float xA;
        int32_t priorityB;
        float xB;
        int expected;  // 0: A, 1: B, -1: none
        const char* what;
    } cases[] = {
        {0, 0.1f, 1, 2.0f, 1, "higher priority within the max angle wins at a larger angle"},
        {0, 0.1f, 1, 6.0f, 0, "higher priority beyond the max angle loses"},
        {0, 0.5f, 0, -0.2f, 1, "equal priority: the smaller angle wins"},
        {0, 0.5f, 0, -0.5f, 1, "equal priority and angle: the later record wins"},
        {0, 0.5f, 0, 0.1f, 1, "equal priority: smaller angle seen later wins"},
        {0, 0.1f, 0, 0.5f, 0, "equal priority: larger angle seen later loses"},
    };
    for (const Case& c : cases) {
        table.cleanup();
        table.setup();
        LockonTarget* a = target(v4(c.xA, 0, 4), c.priorityA);
        LockonTarget* b = target(v4(c.xB, 0, 4), c.priorityB);
        LockonTarget* got = table.selectTarget(asker, 0.0f, 0.8f, 0.0f);
        EXPECT_EQ(got, c.expected == 0 ? a : b) << c.what;
    }
    // Out of range: the second pass takes the wider range.
    table.cleanup();
    table.setup();
    LockonTarget* wide = target(v4(0, 0, 15), 0, 0, 1.0f);
    EXPECT_EQ(table.selectTarget(asker, 0.0f, 0.8f, 0.0f), wide);
    fake.actors[asker].blocksLockon = true;
    EXPECT_EQ(table.selectTarget(asker, 0.0f, 0.8f, 0.0f), nullptr);
}

TEST_F(Lockon, SelectTargetMovesToTheBestPartOnScreen)
{
    Entity* e = makeEntity(v4(0, 0, 4));
    LockonTarget t = point(e, 0);
    const uint32_t body = table.add(t);
    t.parts = 1;  // one higher, on screen too
    t.priority = 2;
    const uint32_t head = table.add(t);
    EXPECT_EQ(table.selectTarget(asker, 0.0f, 0.1f, 0.0f), table.findById(head)) << "the higher part of the actor";
    EXPECT_NE(table.findById(body)->work & LockonTarget::kOnScreen, 0u);
    table.findById(head)->enabled = 0;
    EXPECT_EQ(table.selectTarget(asker, 0.0f, 0.1f, 0.0f), table.findById(body));
}

TEST_F(Lockon, StepTargetAtBothEnds)
{
    LockonTarget* left = target(v4(-1, 0, 5));
    LockonTarget* middle = target(v4(0, 0, 5));
    LockonTarget* right = target(v4(1, 0, 5));
    struct Case {
        LockonTarget* current;
        bool forward;
        LockonTarget* expected;
    } cases[] = {{middle, true, right}, {middle, false, left}, {right, true, nullptr}, {left, false, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(table.stepTarget(asker, 0.0f, c.current, c.forward), c.expected);
    LockonTarget copy = *middle;
    copy.enabled = 0;
    EXPECT_EQ(table.stepTarget(asker, 0.0f, &copy, true), nullptr) << "a disabled current matches nothing";
}

TEST_F(Lockon, OnScreenNeedsAViewDistanceAboveOne)
{
    struct Case {
        Hw::cVec4 p;
        bool on;
    } cases[] = {{v4(0, 0, -5), false}, {v4(0, 0, 1.0f), false}, {v4(0, 0, 1.5f), true}, {v4(9.6f, 0, 5), false},
                 {v4(9.5f, 0, 5), true}};
    for (const Case& c : cases) EXPECT_EQ(target(c.p)->isOnScreen(), c.on) << c.p.x << " " << c.p.z;
}

TEST_F(Lockon, CollectOnScreenWindowAndOrder)
{
    target(v4(2, 0, 5));
    target(v4(-1, 0, 5));
    target(v4(0, 3, 5));  // beyond the window's half height
    target(v4(0, 0, 0.5f));
    LockonTargetList out;
    table.collectOnScreen(asker, out, 400.0f, 200.0f);
    ASSERT_EQ(out.items.size(), 2u);
    EXPECT_EQ(out.items[0].resolve(), entities[2].get()) << "nearest to the centre first";
}

TEST_F(Lockon, CountVisibleCountsRaysThatReachTheActor)
{
    Entity* wall = makeEntity(v4(0, 0, 0));
    LockonTarget* a = target(v4(0, 0, 4));
    target(v4(1, 0, 4));
    fake.actors[asker].targetParts = v4(0, 1, 0);
    fake.ray = nullptr;
    EXPECT_EQ(table.countVisible(asker, 0.0f), 2u);
    EXPECT_EQ(fake.lastLayer, LockonTargetTable::kLockCheckLayer);
    EXPECT_EQ(fake.rays.back(), "LockCheck");
    Entity* targetEntity = a->resolve();
    fake.ray = [&](const Hw::cVec3&, const Hw::cVec3& to, Entity* owners[2]) {
        if (to.x == 0.0f) {  // two bodies of the actor itself
            owners[0] = owners[1] = targetEntity;
        } else {
            owners[0] = wall;
        }
        return true;
    };
    EXPECT_EQ(table.countVisible(asker, 0.0f), 2u) << "2 for the first point, 0 behind the wall";
    fake.requestForm = true;
    EXPECT_EQ(table.countVisibleFrom(v4(0, 0, 0), asker, 0.0f), 2u);
    EXPECT_EQ(fake.rays.back(), "LockCheck+request");
}

TEST_F(Lockon, ComboTargetPrefersComboActors)
{
    LockonTarget* nearPlain = target(v4(0, 0, 2));
    LockonTarget* farCombo = target(v4(0, 0, 4));
    fake.actors[farCombo->resolve()].combo = true;
    EXPECT_EQ(table.findComboTarget(asker, 10.0f), farCombo);
    fake.ray = [&](const Hw::cVec3&, const Hw::cVec3& to, Entity* owners[2]) {
        owners[0] = to.z > 3.0f ? asker : nearPlain->resolve();
        return true;
    };
    EXPECT_EQ(table.findComboTarget(asker, 10.0f), nearPlain) << "a hit on another body blocks";
    EXPECT_EQ(table.findComboTarget(asker, 2.0f), nullptr) << "strictly nearer than the maximum distance";
}

TEST_F(Lockon, DiveKillHeightAndCasts)
{
    fake.actors[asker].targetParts = v4(0, 1, 0);  // high point (0, 2, 1.2)
    LockonTarget* t = target(v4(0, 0, 3));
    Actor& actor = fake.actors[t->resolve()];
    actor.dive = true;
    actor.rangeOffset3 = 2.0f;  // 2 - 2 == 0: not above
    EXPECT_EQ(table.findDiveKillTarget(asker, 10.0f), nullptr);
    actor.rangeOffset3 = 1.5f;
    EXPECT_EQ(table.findDiveKillTarget(asker, 10.0f), t);
    EXPECT_EQ(fake.spheres, (std::vector<std::string>{"isDiveKill AHEAD", "isDiveKill DOWN", "isDiveKill HEAD"}));
    fake.sphere = [](const std::string& label, const Hw::cVec3&, const Hw::cVec3&) {
        return label == "isDiveKill DOWN";
    };
    EXPECT_EQ(table.findDiveKillTarget(asker, 10.0f), nullptr);
}

TEST_F(Lockon, NearestPartAndNearbyCounts)
{
    Entity* e = makeEntity(v4(0, 0, 3));
    LockonTarget* first = table.findById(add(e, 0, 0, 0.5f));
    table.add(point(e, 0, 0, 0.5f, 20, 0, 1));  // one higher
    EXPECT_EQ(table.findNearestPartOf(e, v4(0, 0.4f, 3)), first);
    EXPECT_EQ(table.findNearestPartOf(e, v4(0, 600, 3)), nullptr) << "500 or farther";
    target(v4(0, 0, 12.4f), 0, 0, 0.5f);
    target(v4(0, 0, 12.6f), 0, 0, 0.5f);
    EXPECT_EQ(table.countNear(asker, 12.0f), 3u) << "radius plus each target's own range";
    LockonHandleList near(1);
    table.collectNear(asker->handle, near, 13.0f);
    ASSERT_EQ(near.items.size(), 1u) << "a full list refuses";
    EXPECT_EQ(near.items[0].getEntity(), e);
}

// The candidate quicksort leaves equal keys in its own order.
TEST(LockonSort, EqualKeysAsTheQuicksortLeavesThem)
{
    struct Case {
        std::vector<float> keys;
        std::vector<int> order;
    } cases[] = {
        {{1, 1, 1}, {2, 1, 0}},
        {{2, 1, 2, 1}, {3, 1, 0, 2}},
        {{3, 1, 2}, {1, 2, 0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<LockonTargetTable::Candidate> list(c.keys.size());
        for (size_t i = 0; i < list.size(); ++i) {
            list[i].key = c.keys[i];
            list[i].copy.subNumber = static_cast<uint16_t>(i);
        }
        if (!list.empty()) LockonTargetTable::sortCandidates(list.data(), 0, static_cast<int32_t>(list.size()) - 1);
        std::vector<int> got;
        for (auto& e : list) got.push_back(e.copy.subNumber);
        EXPECT_EQ(got, c.order);
    }
}

TEST_F(Lockon, WorkersRegisterRemoveAndSearch)
{
    constexpr int kWorkers = 8;
    std::vector<Entity*> mine;
    for (int w = 0; w < kWorkers; ++w) mine.push_back(makeEntity(v4(float(w), 0, 5)));
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> found{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            while (!stop.load(std::memory_order_relaxed)) {
                const uint32_t id = add(mine[w]);
                if (table.findById(id) != nullptr) found.fetch_add(1, std::memory_order_relaxed);
                std::vector<LockonTarget*> out;
                table.collectInCone(out, mine[(w + 1) % kWorkers], 0.0f, 3.2f, 0.0f);
                LockonHandleList handles;
                table.collectEntitiesInRadius(mine[w], handles, 50.0f);
                table.removeById(id);
            }
        });
    }
    for (int frame = 0; frame < 10000; ++frame) table.update();
    stop = true;
    for (auto& t : workers) t.join();
    EXPECT_GT(found.load(), 0u);
    LockonTargetList left;
    table.copyUsed(left);
    EXPECT_TRUE(left.items.empty());
}

// The game's casts in a Bullet scene, with the actors still from memory.
class BulletServices : public FakeServices {
public:
    bool castRay(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t layer, uint32_t group, const char* label,
                 bool requestForm, Entity* owners[2]) override
    {
        return gameLockonServices().castRay(from, to, layer, group, label, requestForm, owners);
    }
    bool castSphere(const Hw::cVec3& from, const Hw::cVec3& to, float radius, uint32_t layer, uint32_t group,
                    const char* label) override
    {
        return gameLockonServices().castSphere(from, to, radius, layer, group, label);
    }
};

class LockonBullet : public phystest::SceneTest {
protected:
    void SetUp() override
    {
        phystest::SceneTest::SetUp();
        behaviortest::ensureHeaps();
        if (!EntityHandleTable::instance().isInitialized()) {
            ASSERT_TRUE(EntityHandleTable::instance().initialize());
        }
        setLockonServices(&services);
        table.setup();
        asker = make(v4(0, 0, 0));
        services.actors[asker].targetParts = v4(0, 1, 0);
    }
    void TearDown() override
    {
        table.cleanup();
        setLockonServices(nullptr);
        for (auto& e : entities) EntityHandleTable::instance().release(e->handle.value());
        phystest::SceneTest::TearDown();
    }
    Entity* make(const Hw::cVec4& p)
    {
        entities.push_back(std::make_unique<Entity>());
        Entity* e = entities.back().get();
        e->handle = EntityHandle(EntityHandleTable::instance().allocate(e));
        services.actors[e].position = p;
        return e;
    }
    // A fixed box with the given half extents at a point.
    phys::RigidBody* addBox(phys::Vec3 half, phys::Vec3 at)
    {
        phys::Shape* shape = phys::Shape::createBox(half);
        phys::RigidBodyInfo info;
        info.shape = shape;
        info.mass = 0.0f;
        info.position = at;
        info.filterInfo = 1;
        phys::RigidBody* body = phys::RigidBody::create(info);
        shape->removeReference();
        EXPECT_TRUE(world->addEntity(body));
        return body;
    }
    BulletServices services;
    LockonTargetTable table;
    std::vector<std::unique_ptr<Entity>> entities;
    Entity* asker = nullptr;
};

TEST_F(LockonBullet, AWallBetweenEyeAndTargetHidesIt)
{
    Entity* e = make(v4(0, 1, 6));
    LockonTarget t;
    const float off[4] = {0, 0, 0, 0};
    t.set(1, e, LockonTarget::kOwnMatrix, off, 0, 20, 10, 0, 0);
    ASSERT_NE(table.add(t), LockonTargetTable::kNoId);
    EXPECT_EQ(table.countVisible(asker, 0.0f), 1u);
    phys::RigidBody* wall = addBox({2.0f, 2.0f, 0.2f}, {0.0f, 1.0f, 3.0f});
    EXPECT_EQ(table.countVisible(asker, 0.0f), 0u) << "the wall hides the point";
    world->removeEntity(wall);
    wall->removeReference();
    EXPECT_EQ(table.countVisible(asker, 0.0f), 1u);
}

TEST_F(LockonBullet, TheTableLockIsNeverTakenInsideTheWorldLock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH(
        {
            WorldLockGuard world;
            table.findById(0);
        },
        "PhysicsLock");
    // Casts inside the table lock are the allowed order.
    EXPECT_EQ(table.countVisible(asker, 0.0f), 0u);
}

TEST_F(LockonBullet, ABoxUnderTheDownCastRejectsTheDiveKill)
{
    // Eye (0, 1, 0), high point (0, 2, 1.2); the point lies ahead and below.
    Entity* e = make(v4(0, 0, 4));
    services.actors[e].dive = true;
    services.actors[e].rangeOffset3 = 1.0f;
    LockonTarget t;
    const float off[4] = {0, 0.5f, 0, 0};
    t.set(1, e, LockonTarget::kOwnMatrix, off, 0, 20, 10, 0, 0);
    ASSERT_NE(table.add(t), LockonTargetTable::kNoId);
    ASSERT_NE(table.findDiveKillTarget(asker, 10.0f), nullptr);
    phys::RigidBody* box = addBox({0.5f, 0.3f, 0.5f}, {0.0f, 1.3f, 2.6f});
    EXPECT_EQ(table.findDiveKillTarget(asker, 10.0f), nullptr) << "the box blocks the way down";
    world->removeEntity(box);
    box->removeReference();
    EXPECT_NE(table.findDiveKillTarget(asker, 10.0f), nullptr);
}

}  // namespace
