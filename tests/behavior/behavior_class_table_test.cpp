#include "behavior/BehaviorClassTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "behavior/Behavior.h"
#include "behavior/BehaviorBgKinds.h"
#include "behavior/BehaviorHeaps.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "object/ScrObj.h"

namespace {

TEST(BehaviorClassTable, InvariantsOfTheRows)
{
    size_t exactCount = 0, kindCount = 0, rangeCount = 0;
    const BehaviorClassRecord* exact = BehaviorClassTable::exactRows(&exactCount);
    const BehaviorClassRecord* kinds = BehaviorClassTable::kindRows(&kindCount);
    const BehaviorClassRangeRecord* ranges = BehaviorClassTable::rangeRows(&rangeCount);
    std::set<uint32_t> ids;
    std::set<std::string> exactClasses;
    std::map<int32_t, int> perPriority;
    for (size_t i = 0; i < exactCount; ++i) {
        ids.insert(exact[i].objId);
        exactClasses.insert(exact[i].className);
        ++perPriority[exact[i].priority];
        ASSERT_NE(exact[i].createFunction, nullptr);
    }
    EXPECT_EQ(ids.size(), 785u);
    EXPECT_EQ(exactClasses.size(), 289u);
    std::set<std::string> all = exactClasses;
    for (size_t i = 0; i < kindCount; ++i) {
        all.insert(kinds[i].className);
        ++perPriority[kinds[i].priority];
    }
    all.insert(BehaviorClassTable::defaultRow()->className);
    ++perPriority[BehaviorClassTable::defaultRow()->priority];
    for (size_t i = 0; i < rangeCount; ++i) {
        all.insert(ranges[i].record.className);
        ++perPriority[ranges[i].record.priority];
    }
    EXPECT_EQ(all.size(), 292u);
    const std::map<int32_t, int> expected{{3, 9},   {4, 91},   {5, 13},  {6, 109}, {7, 90},  {8, 118}, {9, 50},
                                          {10, 2},  {11, 28},  {13, 233}, {14, 25}, {15, 19}, {16, 1},  {17, 4}};
    EXPECT_EQ(perPriority, expected);
}

struct Lookup {
    uint32_t id;
    const char* className;
    int32_t priority;  // -1: not checked
    uint32_t recordId;
};

TEST(BehaviorClassTable, FindFollowsRangeExactKindDefaultOrder)
{
    const Lookup cases[] = {
        {0x10010, "Pl0000", 3, 0x10010},
        {0x20140, "Em0010", 6, 0x20140},
        {0x41004, "cLightVolumeObj", 17, 0x41000},
        {0x41009, "Behavior", 17, 0xFFFFFFFF},
        {0xF0D42, "DoorBehaviorBase", 13, 0xF0D00},
        {0xF0C00, "cManupilateNodeSingle", 13, 0xF0C00},
        {0xD1234, "BehaviorBm", 15, 0xD0000},
        {0x61234, "BehaviorEs", 6, 0x60000},
        {0x21234, "Behavior", 17, 0xFFFFFFFF},
        {0x700001, "Behavior", 13, 0x700001},
        {0xFFFFFFFF, "BehaviorBa", 13, 0xF0000},
        {0x2c70e, "BehaviorBa", 8, 0x2c70e},  // an exact row wins over nothing else
        {0xd0403, "Bm0403", 15, 0xd0403},
        {0xd0300, "Bm0403", 13, 0xd0300},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(c.id);
        const BehaviorClassRecord* r = BehaviorClassTable::find(c.id);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->className, c.className);
        EXPECT_STREQ(BehaviorClassTable::getClassName(c.id), c.className);
        EXPECT_EQ(r->priority, c.priority);
        EXPECT_EQ(r->objId, c.recordId);
    }
}

TEST(BehaviorClassTable, EveryExactIdFindsItsOwnRow)
{
    size_t count = 0;
    const BehaviorClassRecord* exact = BehaviorClassTable::exactRows(&count);
    for (size_t i = 0; i < count; ++i) {
        const BehaviorClassRecord* r = BehaviorClassTable::find(exact[i].objId);
        // The light-volume and door ranges would win, but no exact id lies in them.
        EXPECT_EQ(r, &exact[i]) << std::hex << exact[i].objId;
    }
}

// ---- creation protocol ----

int gSetupCalls = 0;
int gCleanupCalls = 0;
bool gSetupResult = true;
const void* gLastParams = nullptr;
BehaviorCreateParams gParams{};

struct ProbeActor : Behavior {
    static Behavior* make(Hw::cHeap* heap) { return createOnHeap<ProbeActor>(heap); }
    bool setup() override
    {
        ++gSetupCalls;
        return gSetupResult;
    }
    void cleanup() override
    {
        ++gCleanupCalls;
        Behavior::cleanup();
    }
    void setCreateParams(const void* p) override
    {
        gLastParams = p;
        gParams = *static_cast<const BehaviorCreateParams*>(p);
    }
};

constexpr uint32_t kProbeId = 0x2ffee;

class ClassTableCreate : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSetupCalls = gCleanupCalls = 0;
        gSetupResult = true;
        gParams = {};
        ASSERT_TRUE(BehaviorClassTable::installClass(kProbeId, &ProbeActor::make, 7));
    }
    void TearDown() override { BehaviorClassTable::removeClass(kProbeId); }
    Entity entity;
};

TEST_F(ClassTableCreate, DeferredSetupDeliversParamsOnly)
{
    auto* record = reinterpret_cast<BehaviorUniqueRecord*>(uintptr_t(0x40));
    Behavior* b = BehaviorClassTable::createBehavior(&entity, kProbeId, nullptr, record);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->updatePriority, 7);
    EXPECT_EQ(b->previousPriority, 7);
    EXPECT_EQ(gParams.priority, 7);
    EXPECT_EQ(gParams.uniqueRecord, record);
    EXPECT_EQ(b->entity, nullptr);
    EXPECT_EQ(gSetupCalls, 0);
    b->deleteThis(1);
}

TEST_F(ClassTableCreate, ImmediateSetupBindsAndSetsUp)
{
    entity.immediateSetup = 1;
    Behavior* b = BehaviorClassTable::createBehavior(&entity, kProbeId, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->entity, &entity);
    EXPECT_EQ(gSetupCalls, 1);
    b->entity = nullptr;
    b->deleteThis(1);
}

TEST_F(ClassTableCreate, FailedSetupCleansUpOnceAndReturnsNull)
{
    entity.immediateSetup = 1;
    gSetupResult = false;
    EXPECT_EQ(BehaviorClassTable::createBehavior(&entity, kProbeId, nullptr, nullptr), nullptr);
    EXPECT_EQ(gSetupCalls, 1);
    EXPECT_EQ(gCleanupCalls, 1);
}

TEST_F(ClassTableCreate, RefusesNoEntityAndTheInvalidId)
{
    EXPECT_EQ(BehaviorClassTable::createBehavior(nullptr, kProbeId, nullptr, nullptr), nullptr);
    EXPECT_EQ(BehaviorClassTable::createBehavior(&entity, 0xFFFFFFFFu, nullptr, nullptr), nullptr);
}

TEST_F(ClassTableCreate, NoRoomCreatesNothing)
{
    constexpr uint32_t kFullId = 0x2ffed;
    ASSERT_TRUE(BehaviorClassTable::installClass(kFullId, [](Hw::cHeap*) -> Behavior* { return nullptr; }, 6));
    entity.immediateSetup = 1;
    gLastParams = nullptr;
    EXPECT_EQ(BehaviorClassTable::createBehavior(&entity, kFullId, nullptr, nullptr), nullptr);
    EXPECT_EQ(gLastParams, nullptr);
    EXPECT_EQ(gSetupCalls, 0);
    BehaviorClassTable::removeClass(kFullId);
}

TEST_F(ClassTableCreate, SystemRefusesWithoutFreeNode)
{
    BehaviorSystem system;
    EXPECT_EQ(system.createBehavior(&entity, kProbeId, nullptr), nullptr);  // no list yet
}

TEST(BehaviorClassTableSweep, EveryIdCreatesWithItsRowPriority)
{
    Entity entity;
    size_t count = 0;
    const BehaviorClassRecord* exact = BehaviorClassTable::exactRows(&count);
    for (size_t i = 0; i < count; ++i) {
        Behavior* b = BehaviorClassTable::createBehavior(&entity, exact[i].objId, nullptr, nullptr);
        ASSERT_NE(b, nullptr) << std::hex << exact[i].objId;
        EXPECT_EQ(b->updatePriority, exact[i].priority);
        EXPECT_EQ(b->previousPriority, exact[i].priority);
        EXPECT_TRUE(ListContains(b->getClassInfo(), &Behavior::kClassInfo));
        EXPECT_TRUE(ListContains(b->getClassInfo(), &cObj::kClassInfo));
        b->cleanup();
        b->deleteThis(1);
    }
}

TEST(BehaviorClassTableSweep, BuiltClassesAreTheirOwnClass)
{
    Entity entity;
    Behavior* ba = BehaviorClassTable::createBehavior(&entity, 0xF1234, nullptr, nullptr);
    ASSERT_NE(ba, nullptr);
    EXPECT_TRUE(ListContains(ba->getClassInfo(), &BehaviorBa::kClassInfo));
    EXPECT_TRUE(ListContains(ba->getClassInfo(), &BehaviorBgBase::kClassInfo));
    EXPECT_FALSE(ListContains(ba->getClassInfo(), &BehaviorEmBase::kClassInfo));
    ba->cleanup();
    ba->deleteThis(1);
    Behavior* light = BehaviorClassTable::createBehavior(&entity, 0x41003, nullptr, nullptr);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->updatePriority, 17);
    EXPECT_TRUE(ListContains(light->getClassInfo(), &Behavior::kClassInfo));
    light->cleanup();
    light->deleteThis(1);
}

}  // namespace

namespace {

int gDestroyed = 0;
struct CountedActor : Behavior {
    ~CountedActor() override { ++gDestroyed; }
};

TEST(BehaviorDeleteThis, FlagZeroDestroysWithoutFreeing)
{
    alignas(32) static unsigned char storage[sizeof(CountedActor)];
    gDestroyed = 0;
    Behavior* b = new (storage) CountedActor;
    EXPECT_EQ(b->deleteThis(0), b);  // freeing a static block would crash
    EXPECT_EQ(gDestroyed, 1);
    Behavior* c = createOnHeap<CountedActor>(nullptr);
    ASSERT_NE(c, nullptr);
    c->deleteThis(1);  // LSan: the block is returned
    EXPECT_EQ(gDestroyed, 2);
}

}  // namespace

#include "object/BgStageClasses.h"

namespace {

TEST(BehaviorClassTableSweep, StageClassesPassTheirChainAndFailASibling)
{
    struct Case {
        uint32_t id;
        const ObjClassInfo* own;
        const ObjClassInfo* kind;
    };
    const Case cases[] = {
        {0xf0012, &Ba0012::kClassInfo, &BehaviorBa::kClassInfo},
        {0xd0200, &Bm0201::kClassInfo, &BehaviorBm::kClassInfo},
        {0xe0303, &Bh0303::kClassInfo, &BehaviorBh::kClassInfo},
    };
    Entity entity;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Behavior* b = BehaviorClassTable::createBehavior(&entity, c.id, nullptr, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getClassInfo(), c.own);
        for (const ObjClassInfo* base : {c.kind, &BehaviorBgBase::kClassInfo, &Behavior::kClassInfo, &cObj::kClassInfo})
            EXPECT_TRUE(ListContains(b->getClassInfo(), base));
        EXPECT_FALSE(ListContains(b->getClassInfo(), &BehaviorEmBase::kClassInfo));
        b->cleanup();
        b->deleteThis(1);
    }
}

}  // namespace

#include "enemy/EnemyClasses.h"

namespace {

TEST(BehaviorClassTableSweep, AnEnemyIsItsChainAndNoStageObject)
{
    Entity entity;
    Behavior* b = BehaviorClassTable::createBehavior(&entity, 0x20140, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->updatePriority, 6);
    for (const ObjClassInfo* base : {&Em0010::kClassInfo, &BehaviorEmBase::kClassInfo, &BehaviorAppBase::kClassInfo, &Behavior::kClassInfo,
                                     &cObj::kClassInfo})
        EXPECT_TRUE(ListContains(b->getClassInfo(), base));
    EXPECT_FALSE(ListContains(b->getClassInfo(), &BehaviorBgBase::kClassInfo));
    b->cleanup();
    b->deleteThis(1);
}

}  // namespace
