// Motion sequence data: reading the seven tracks with their defaults, the
// passing and span tests, dispatch of every track, the queries, stop
// entries, the effect holder and malformed files.
#include <cmath>
#include <cstring>

#include "animation/NodePlay.h"
#include "animation/PoseContext.h"
#include "animation/SequenceData.h"
#include "animation/SequenceEffectHolder.h"
#include "animation_test_support.h"
#include "motion_fixture.h"
#include "sequence_support.h"

using namespace animtest;
using namespace seqtest;
using Animation::MotionImage;
using Animation::SequenceData;
using Animation::SequenceDispatchContext;
using Animation::SequenceEffectHolder;
using Animation::Motion::NodePlay;

namespace {

SequenceDispatchContext step(float previous, float current, int32_t direction = 1, int32_t wraps = 0,
                             bool seek = false)
{
    SequenceDispatchContext x;
    x.previous = previous;
    x.current = current;
    x.direction = direction;
    x.wraps = wraps;
    x.seek = seek;
    return x;
}

class SequenceDataTest : public AnimationSystem {
protected:
    void SetUp() override
    {
        AnimationSystem::SetUp();
        recorder.install();
    }
    void TearDown() override
    {
        for (SequenceData* d : loaded) SequenceData::destroy(d);
        AnimationSystem::TearDown();
    }
    SequenceData* load(const std::vector<uint8_t>& image, const char* name = "pl0010_0")
    {
        SequenceData* d = SequenceData::create();
        EXPECT_NE(d, nullptr);
        loaded.push_back(d);
        EXPECT_TRUE(d->load(name, image.data(), image.size(), nullptr));
        return d;
    }

    Recorder recorder;
    std::vector<SequenceData*> loaded;
};

TEST(SequenceCrossing, PassingTestTable)
{
    struct Case {
        const char* what;
        float t;
        SequenceDispatchContext x;
        bool fires;
    } cases[] = {
        {"forward inside", 0.5f, step(0.4f, 0.6f), true},
        {"forward at the end of the step", 0.6f, step(0.4f, 0.6f), true},
        {"forward at the start of the step", 0.4f, step(0.4f, 0.6f), false},
        {"backward inside", 0.3f, step(0.4f, 0.25f, -1), true},
        {"backward at the previous time", 0.4f, step(0.4f, 0.25f, -1), false},
        {"backward at the current time", 0.25f, step(0.4f, 0.25f, -1), true},
        {"wrap: after the previous time", 0.95f, step(0.9f, 0.1f, 1, 1), true},
        {"wrap: before the current time", 0.05f, step(0.9f, 0.1f, 1, 1), true},
        {"wrap: in the skipped middle", 0.5f, step(0.9f, 0.1f, 1, 1), false},
        {"time went down without a wrap", 0.95f, step(0.9f, 0.1f, 1, 0), false},
        {"backward wrap", 0.05f, step(0.1f, 0.9f, -1, 1), true},
        {"first step from 0", 0.0f, step(-1.0f, 0.0f), true},
        {"first step, entry later", 0.1f, step(-1.0f, 0.0f), false},
        {"standing first step", 0.3f, step(-1.0f, 0.3f, 0), true},
        {"standing later step", 0.3f, step(0.3f, 0.3f, 0), false},
        {"jump without seek", 0.5f, step(-1.0f, 0.7f), false},
        {"seek forward", 0.5f, step(-1.0f, 0.7f, 1, 0, true), true},
        {"seek backward", 0.5f, step(-1.0f, 0.3f, -1, 0, true), true},
        {"seek backward, entry before", 0.2f, step(-1.0f, 0.3f, -1, 0, true), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SequenceData::isCrossed(c.t, c.x), c.fires) << c.what;
}

TEST(SequenceCrossing, SpanTestTable)
{
    struct Case {
        const char* what;
        SequenceDispatchContext x;
        bool hits;
    } cases[] = {
        {"forward overlap", step(0.9f, 1.1f), true},
        {"forward before", step(0.5f, 0.9f), false},
        {"forward after", step(1.5f, 1.6f), false},
        {"wrap with start passed", step(1.9f, 1.05f, 1, 1), true},
        {"no previous, inside", step(-1.0f, 1.2f), true},
        {"no previous, after, seek", step(-1.0f, 1.8f, 1, 0, true), true},
        {"no previous, after", step(-1.0f, 1.8f), false},
        {"standing inside", step(1.1f, 1.1f, 0), true},
        {"backward overlap", step(1.6f, 1.4f, -1), true},
        {"backward before", step(0.9f, 0.5f, -1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SequenceData::isSpanHit(1.0f, 1.5f, c.x), c.hits) << c.what;
}

TEST_F(SequenceDataTest, ReadsEveryTrackWithDefaultsAndLayers)
{
    std::vector<uint8_t> image = qtxtools::writeSequenceFile({
        {"EffectTrack", {{{"StartTime", "0.1"}, {"EffDataId", "7"}, {"Scale", "2.5"}, {"OffsetY", "1.5"}}, {}}},
        {"SeTrack", {{{"EventName", std::string(60, 'x')}, {"Flag", "128"}}}},
        {"FlagsTrack", {{{"Config", "1"}, {"FreeArg", "1 2 3 4"}, {"LayerNo", "35"}}}},
        {"SpeedTrack", {{{"EndTime", "0.5"}, {"Speed", "2"}}}},
        {"AttackTrack", {{{"No", "3"}, {"Size", "2 3 4"}, {"PartsNo", "-5"}}}},
        {"VibTrack", {{}}},
        {"MeshTrack", {{{"MeshAct", "1 2"}, {"MeshNo", "5 6 7 8"}, {"LayerNo", "3"}}}},
    });
    SequenceData* d = load(image);
    EXPECT_STREQ(d->getName(), "pl0010_0");
    ASSERT_EQ(d->effectTrack.count, 2);
    const auto& e = d->effectTrack.entries[0];
    EXPECT_EQ(e.effDataId, 7);
    EXPECT_FLOAT_EQ(e.scale, 2.5f);
    EXPECT_FLOAT_EQ(e.offset[1], 1.5f);
    EXPECT_EQ(e.startTime * 30720.0f, std::floor(0.1f * 30720.0f + 0.5f)) << "start time on the grid";
    const auto& def = d->effectTrack.entries[1];
    EXPECT_EQ(def.layerFlag, 0xFFFFFFFFu);
    EXPECT_EQ(def.effDataId, -1);
    EXPECT_EQ(def.partsNo, -1);
    EXPECT_EQ(def.scale, 1.0f);
    EXPECT_EQ(strlen(d->seTrack.entries[0].sound.eventName), 47u);
    EXPECT_EQ(d->seTrack.entries[0].sound.flag, 128u);
    EXPECT_EQ(d->flagsTrack.entries[0].layerFlag, 8u) << "LayerNo 35 -> 1 << 3";
    EXPECT_EQ(d->flagsTrack.entries[0].freeArg[3], 4);
    EXPECT_EQ(d->speedTrack.entries[0].speed, 2.0f);
    const auto& a = d->attackTrack.entries[0].data;
    EXPECT_EQ(a.no, 3);
    EXPECT_EQ(a.partsNo, -5);
    EXPECT_EQ(a.size[2], 4.0f);
    EXPECT_EQ(a.rot[0], 0.0f);
    const auto& v = d->vibTrack.entries[0];
    EXPECT_EQ(v.length, 10);
    EXPECT_EQ(v.leftForceBegin, 1.0f);
    EXPECT_EQ(v.rightForceEnd, 0.0f);
    const auto& m = d->meshTrack.entries[0];
    EXPECT_EQ(m.layerFlag, 0xFFFFFFFFu) << "mesh entries do not read LayerNo";
    EXPECT_EQ(m.meshAct[1], 2);
    EXPECT_EQ(m.meshAct[2], 0);
    EXPECT_EQ(m.meshNo[3], 8u);
    EXPECT_TRUE(recorder.effects.empty()) << "loading starts nothing";
}

TEST_F(SequenceDataTest, MalformedFilesFailCleanly)
{
    const std::string text = "<root/>";
    SequenceData* d = SequenceData::create();
    loaded.push_back(d);
    EXPECT_FALSE(d->load("a", text.data(), text.size(), nullptr)) << "not binary XML";
    std::vector<uint8_t> good = file("FlagsTrack", {{{"Flag0", "1"}}});
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    EXPECT_FALSE(d->load("a", cut.data(), cut.size(), nullptr)) << "truncated";
    EXPECT_FALSE(d->load(std::string(32, 'n').c_str(), good.data(), good.size(), nullptr)) << "32-char name";
    EXPECT_TRUE(d->load(std::string(31, 'n').c_str(), good.data(), good.size(), nullptr));
    EXPECT_FALSE(d->load("", good.data(), good.size(), nullptr));

    struct Case {
        const char* what;
        qtxtools::SequenceTrackSpec track;
        int32_t count;
    } cases[] = {
        {"SeqNum beyond the children", {"AttackTrack", {{}, {}}, "1000000"}, 2},
        {"negative SeqNum", {"AttackTrack", {{}, {}}, "-3"}, 0},
        {"no SeqNum", {"AttackTrack", {{}, {}}, ""}, 0},
        {"SeqNum below the children", {"AttackTrack", {{}, {}}, "1"}, 1},
        {"other tracks missing", {"Nothing", {{}}, "1"}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = qtxtools::writeSequenceFile({c.track});
        ASSERT_TRUE(d->load("a", image.data(), image.size(), nullptr)) << c.what;
        EXPECT_EQ(d->attackTrack.count, c.count) << c.what;
        EXPECT_EQ(d->effectTrack.count, 0) << c.what;
    }
}

TEST_F(SequenceDataTest, FlagWindowsAndImpulses)
{
    SequenceData* d = load(file("FlagsTrack", {{{"StartTime", "0.2"}, {"EndTime", "0.4"}, {"Flag0", "4"},
                                                {"FreeArg", "9 8 7 6"}},
                                               {{"StartTime", "0.5"}, {"Config", "1"}, {"Flag1", "16"},
                                                {"FreeArg", "1 2 3 4"}}}));
    EXPECT_EQ(d->getFlags(0, 0.2f, ~0u), 4u);
    EXPECT_EQ(d->getFlags(0, 0.3999f, ~0u), 4u);
    EXPECT_EQ(d->getFlags(0, 0.4f, ~0u), 0u);
    EXPECT_EQ(d->getFlags(0, 0.19f, ~0u), 0u);
    EXPECT_EQ(d->getFlags(0, 0.3f, 0u), 0u) << "layer mask";
    uint16_t args[8];
    EXPECT_EQ(d->getFreeArgs(args, 8, 1, 0.3f, ~0u), 1);
    EXPECT_EQ(args[0], 8);

    d->dispatch(step(0.45f, 0.55f));
    EXPECT_EQ(d->getFlags(1, 0.55f, ~0u), 16u) << "impulse in its step";
    EXPECT_EQ(d->getFreeArgs(args, 8, -1, 0.55f, ~0u), 4);
    EXPECT_EQ(args[3], 4);
    EXPECT_EQ(d->getFreeArgs(args, 2, -1, 0.55f, ~0u), 2) << "capacity";
    d->dispatch(step(0.55f, 0.65f));
    EXPECT_EQ(d->getFlags(1, 0.65f, ~0u), 0u) << "impulse gone the next step";
    EXPECT_EQ(d->getFreeArgs(args, 8, -1, 0.65f, ~0u), 0);
    d->setProperties(SequenceData::kTrackFlags, 0);
    EXPECT_EQ(d->getFlags(0, 0.3f, ~0u), 0u) << "disabled track answers nothing";
}

TEST_F(SequenceDataTest, AttacksAtMostEightPerStepAndIndexBelow64)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 70; ++i)
        entries.push_back({{"StartTime", i < 60 ? "0.5" : "0.1"}, {"No", std::to_string(i)}});
    SequenceData* d = load(file("AttackTrack", entries));
    d->dispatch(step(0.4f, 0.6f));
    const Animation::SequenceAttackData* out[16];
    EXPECT_EQ(d->attackTrack.stepCount, 8);
    EXPECT_EQ(d->getAttacks(out, 16, 0.6f, ~0u), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i]->index, i);
    d->dispatch(step(0.0f, 0.2f));
    EXPECT_EQ(d->getAttacks(out, 16, 0.2f, ~0u), 4) << "entries 60-63 only: 64 and above never fire";
    for (int i = 0; i < 4; ++i) EXPECT_LT(out[i]->index, 64);

    // A window entry answers while its time holds, unless it fired this step.
    SequenceData* w = load(file("AttackTrack", {{{"StartTime", "0.2"}, {"EndTime", "0.4"}, {"No", "5"}}}));
    EXPECT_EQ(w->getAttacks(out, 16, 0.3f, ~0u), 1);
    w->dispatch(step(0.1f, 0.3f));
    EXPECT_EQ(w->getAttacks(out, 16, 0.3f, ~0u), 1) << "listed once";
    EXPECT_EQ(out[0]->no, 5);
}

TEST_F(SequenceDataTest, VibrationForcesAlongTheSpan)
{
    SequenceData* d = load(file("VibTrack", {{{"StartTime", "1.0"}, {"Length", "30"}, {"LeftForceBegin", "1"},
                                              {"LeftForceEnd", "0"}, {"RightForceBegin", "0.2"},
                                              {"RightForceEnd", "0.6"}}}));
    d->dispatch(step(1.2f, 1.25f));
    ASSERT_EQ(recorder.vibrations.size(), 1u);
    EXPECT_NEAR(recorder.vibrations[0].left, 0.5f, 1e-5f);
    EXPECT_NEAR(recorder.vibrations[0].right, 0.4f, 1e-5f);
    EXPECT_EQ(recorder.vibrations[0].frames, 30);
    d->dispatch(step(1.25f, 1.25f));
    EXPECT_EQ(recorder.vibrations.size(), 1u) << "no step, no vibration";
    d->dispatch(step(1.6f, 1.7f));
    EXPECT_EQ(recorder.vibrations.size(), 1u) << "after the span";
}

TEST_F(SequenceDataTest, EffectDataTypesAndLayers)
{
    recorder.ownEffectDataId = 4095;
    SequenceData* d = load(file("EffectTrack", {
                                                   {{"EffDataType", "0"}, {"EffDataId", "8126464"}},  // 0x7C0000
                                                   {{"EffDataType", "0"}, {"EffDataId", "4095"}},
                                                   {{"EffDataType", "1"}, {"EffDataId", "77"}},
                                                   {{"EffDataType", "2"}, {"EffDataId", "5"}},
                                                   {{"EffDataType", "3"}},
                                                   {{"EffDataType", "4"}},
                                                   {{"EffDataType", "2"}, {"LayerNo", "3"}},
                                               }));
    SequenceDispatchContext x = step(-1.0f, 0.0f);
    x.layerMask = 0xFFFFFFF7u;
    d->dispatch(x);
    EXPECT_TRUE(recorder.effects.empty()) << "no owner node: no holder, nothing starts";

    // With an owner node the effects start through its holder.
    Animation::SequenceEffectHolder* holders[4] = {};
    NodePlay* node = pool().create<NodePlay>();
    node->setup(-1, "walk", 0, holders);
    SequenceData* o = SequenceData::create();
    const std::vector<uint8_t> image = file("EffectTrack", {
                                                               {{"EffDataType", "0"}, {"EffDataId", "8126464"}},
                                                               {{"EffDataType", "0"}, {"EffDataId", "4095"}},
                                                               {{"EffDataType", "1"}, {"EffDataId", "77"}},
                                                               {{"EffDataType", "2"}, {"EffDataId", "5"},
                                                                {"ControlType", "7"}, {"Scale", "3"}, {"PartsNo", "4"}},
                                                               {{"EffDataType", "3"}},
                                                               {{"EffDataType", "4"}},
                                                               {{"EffDataType", "2"}, {"LayerNo", "3"}},
                                                           });
    ASSERT_TRUE(o->load("fx", image.data(), image.size(), node));
    x.effectTag = 0x55;
    o->dispatch(x);
    ASSERT_EQ(recorder.effects.size(), 3u);
    EXPECT_EQ(recorder.effects[0].dataId, 0) << "the none object id becomes 0";
    EXPECT_EQ(recorder.effects[1].dataId, 0) << "type 1";
    EXPECT_EQ(recorder.effects[2].dataId, 0x1005) << "type 2";
    const auto& r = recorder.effects[2].request;
    EXPECT_EQ(r.tag, 0x55u);
    EXPECT_EQ(r.scale, 3.0f);
    EXPECT_EQ(r.part, 4);
    ASSERT_NE(holders[0], nullptr);
    EXPECT_EQ(r.controller, holders[0]->controller(4)) << "control type 7 -> controller 4";
    SequenceData::destroy(o);
    pool().destroy(node);
    EXPECT_EQ(holders[0], nullptr) << "the holder went with its node";
    EXPECT_EQ(recorder.controllersLive, 0);
}

class SequenceNodeTest : public SequenceDataTest {
protected:
    void SetUp() override
    {
        SequenceDataTest::SetUp();
        pose.build(&context);
        walk = qtxtools::writeMotion(walkCycle());  // 0.5 s
        table.reset();
    }
    void TearDown() override
    {
        for (NodePlay* n : made) pool().destroy(n);
        EXPECT_EQ(recorder.controllersLive, 0);
        pose.release();
        SequenceDataTest::TearDown();
    }
    NodePlay* start(const std::vector<std::vector<uint8_t>>& sequences, uint32_t flags = 0)
    {
        NodePlay* n = pool().create<NodePlay>();
        n->setup(-1, "walk", flags, holders);
        n->setSequenceTable(&table);
        made.push_back(n);
        EXPECT_TRUE(n->attachMotion(context, MotionImage(walk.data(), walk.size()), 0, 0, 1));
        int i = 0;
        for (const auto& s : sequences) {
            const std::string name = "walk_" + std::to_string(i++);
            EXPECT_GE(n->attachSequence(name.c_str(), s.data(), s.size(), nullptr), 0);
        }
        return n;
    }
    static void run(NodePlay* n, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            n->update(1.0f / 60.0f, -1.0f);
            n->dispatchSequence(nullptr);
        }
    }

    AnimationUnitContext context;
    Animation::PoseContext pose;
    std::vector<uint8_t> walk;
    std::vector<NodePlay*> made;
    Animation::SequenceTable table;
    Animation::SequenceEffectHolder* holders[4] = {};
};

TEST_F(SequenceNodeTest, FireOnceEntriesFireInTheFirstLoopOnly)
{
    NodePlay* n = start({file("EffectTrack", {{{"StartTime", "0.25"}, {"SeqFlag", "1"}, {"EffDataType", "1"}},
                                              {{"StartTime", "0.25"}, {"EffDataType", "2"}, {"EffDataId", "1"}}})});
    n->dispatchSequence(nullptr);  // the start step: previous time none, current 0
    run(n, 80);                     // 1.33 s: three passes of 0.25
    int once = 0, every = 0;
    for (const auto& e : recorder.effects) (e.dataId == 0 ? once : every)++;
    EXPECT_EQ(once, 1);
    EXPECT_EQ(every, 3);
}

TEST_F(SequenceNodeTest, EntryAtZeroFiresOnTheFirstFrameAndMutedNodesFireNothing)
{
    const auto seq = file("SeTrack", {{{"EventName", "step"}}});
    NodePlay* n = start({seq});
    n->dispatchSequence(nullptr);
    EXPECT_EQ(recorder.sounds.size(), 1u);
    NodePlay* m = start({seq});
    m->setFlags(Animation::Motion::Node::kFlagMuted, true);
    m->dispatchSequence(nullptr);
    run(m, 40);
    EXPECT_EQ(recorder.sounds.size(), 1u);
}

TEST_F(SequenceNodeTest, StopEntriesFireOnStopAndNeverAgain)
{
    NodePlay* n = start({file("SeTrack", {{{"EventName", "stop"}, {"SeqFlag", "32768"}}, {{"EventName", "zero"}}})});
    run(n, 20);
    EXPECT_EQ(recorder.sounds, (std::vector<std::string>{"zero"})) << "the stop entry waits";
    n->stop(nullptr, 0.0f);
    EXPECT_EQ(recorder.sounds, (std::vector<std::string>{"zero", "stop"}));
    n->stop(nullptr, 0.0f);
    run(n, 40);
    EXPECT_EQ(recorder.sounds.size(), 2u);
}

TEST_F(SequenceNodeTest, TableSlotsAndSpeed)
{
    const auto speed = file("SpeedTrack", {{{"StartTime", "0.1"}, {"EndTime", "0.3"}, {"Speed", "0.5"}}});
    NodePlay* n = start({speed, speed, speed, speed});
    EXPECT_EQ(n->getSequenceCount(), 4);
    EXPECT_EQ(n->attachSequence("walk_4", speed.data(), speed.size(), nullptr), -1) << "four per node";
    EXPECT_EQ(table.findByName("walk_2"), 2);
    EXPECT_EQ(table.findByName("walk_9"), -1);
    EXPECT_EQ(table.getSlot(24), nullptr);
    EXPECT_EQ(table.firstFree(""), -1);
    EXPECT_EQ(n->getSpeedFactor(0.2f), 0.5f);
    EXPECT_EQ(n->getSpeedFactor(0.3f), 1.0f);
    for (int i = 0; i < 5; ++i) start({speed, speed, speed, speed});
    EXPECT_EQ(table.firstFree("x"), -1) << "24 entries used";
    NodePlay* extra = start({});
    EXPECT_EQ(extra->attachSequence("walk_0", speed.data(), speed.size(), nullptr), -1) << "table full";
    pool().destroy(n);
    made.erase(made.begin());
    EXPECT_EQ(table.getSlot(0), nullptr) << "released with the node";
    EXPECT_EQ(table.firstFree("x"), 0);
}

TEST_F(SequenceNodeTest, JumpsFireOnlyWhenThePreviousTimeIsKept)
{
    const auto seq = file("SeTrack", {{{"EventName", "mid"}, {"StartTime", "0.3"}}});
    for (bool keep : {false, true}) {
        recorder.sounds.clear();
        NodePlay* n = start({seq});
        run(n, 6);  // 0.1 s
        if (keep)
            n->setFrameKeepPrevious(0.4f, nullptr);
        else
            n->setFrame(0.4f, nullptr);
        n->update(0.0f, -1.0f);
        n->dispatchSequence(nullptr);
        EXPECT_EQ(recorder.sounds.size(), keep ? 1u : 0u) << (keep ? "kept previous" : "plain jump");
    }
}

TEST_F(SequenceNodeTest, UnitHandsTheControllersOfASequenceNode)
{
    Animation::Motion::Unit unit;
    Animation::SequenceTable unitTable;
    ASSERT_TRUE(unit.createRoot(&unitTable));
    const int32_t slot = unit.startPlay<NodePlay>(context, 0, MotionImage(walk.data(), walk.size()), "walk", 0.0f,
                                                  1.0f, 0, 0.0f, 1.0f);
    ASSERT_EQ(slot, 0);
    void* c = unit.getSequenceEffectController(0, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(unit.getSequenceEffectController(0, 3), unit.getSequenceEffectController(0, 3));
    EXPECT_EQ(unit.getSequenceEffectController(0, 4), nullptr);
    EXPECT_EQ(unit.getSequenceEffectController(5, 0), nullptr) << "empty slot";
    const size_t fades = recorder.fades.size();
    unit.stopSequenceEffects(2);
    EXPECT_EQ(recorder.fades.size(), fades + 1) << "group 2 fades controller 3";
    unit.stopSequenceEffects(0);
    EXPECT_EQ(recorder.fades.size(), fades + 3);
    EXPECT_TRUE(unit.isSequenceEffectIdle()) << "the doubles report idle";
    unit.getSlotNode(0)->stop(nullptr, 0.0f);
    EXPECT_EQ(unit.getSequenceEffectController(0, 2), nullptr) << "stopped";
    unit.release();
}

TEST(SequenceEffectHolderTable, ControlTypesToControllers)
{
    const int32_t expect[] = {0, 0, 1, 2, -1, 3, 3, 4, 5, -1, -1};
    for (uint32_t t = 0; t < 11; ++t) EXPECT_EQ(SequenceEffectHolder::controllerIndex(t), expect[t]) << t;
}

TEST_F(SequenceDataTest, HolderGroupStopsFadeTheFirstOfEachGroup)
{
    {
        SequenceEffectHolder holder;
        EXPECT_EQ(holder.getController(4), nullptr);
        EXPECT_EQ(holder.getController(9), nullptr) << "no extension";
        struct Ext : SequenceEffectHolder::Extension {
            int stops = 0;
            void* getController(uint32_t t) override { return reinterpret_cast<void*>(uintptr_t(t)); }
            void stop(int32_t) override { ++stops; }
            bool isIdle() const override { return true; }
        };
        auto* ext = new Ext;
        holder.setExtension(ext);
        EXPECT_EQ(holder.getController(12), reinterpret_cast<void*>(uintptr_t(12)));
        const int base = *static_cast<int*>(holder.controller(0));
        holder.stopGroup(1);
        ASSERT_EQ(recorder.fades.size(), 1u);
        EXPECT_EQ(recorder.fades[0], std::make_pair(base, 15));
        EXPECT_EQ(recorder.stops, (std::vector<int>{base + 1, base + 2}));
        holder.stopGroup(2);
        EXPECT_EQ(recorder.fades[1], std::make_pair(base + 3, 15));
        EXPECT_EQ(ext->stops, 2);
    }
    EXPECT_EQ(recorder.controllersLive, 0);
}

TEST_F(SequenceNodeTest, HoldersLiveAndDieWithTheirNodes)
{
    const auto seq = file("EffectTrack", {{{"EffDataType", "1"}}});
    for (int i = 0; i < 10000; ++i) {
        NodePlay* n = start({seq});
        n->dispatchSequence(nullptr);
        n->stop(nullptr, 0.0f);
        pool().destroy(n);
        made.pop_back();
    }
    EXPECT_EQ(recorder.effects.size(), 10000u);
    EXPECT_EQ(recorder.controllersLive, 0);
    for (auto* h : holders) EXPECT_EQ(h, nullptr);
    EXPECT_EQ(Animation::sequenceDataHeap().getUsedBlockCount(), 0u);
}

}  // namespace
