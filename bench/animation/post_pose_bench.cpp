// The per-frame procedural steps after the pose, on 50 actors of 64 parts:
// 40 expression entries each (every formula reading two channels, a few
// numbers and operators, a function and a curve), and 100 rig operators
// each (the six evaluated kinds in turn); and the foot and hand works of 20
// actors (both legs and one arm each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "animation/ExpressionBinding.h"
#include "animation/FootIk2.h"
#include "animation/HandIk.h"
#include "animation/RigOperatorBinding.h"
#include "bench_support.h"
#include "lib/qtxtools/ExpWriter.h"
#include "lib/qtxtools/SopWriter.h"
#include "model/ModelData.h"
#include "model/Obj.h"

namespace {

using namespace animbench;
using T = qtxtools::ExpToken;

constexpr int kParts = 64;  // at least the 13 of the IK actors

// A model of parts 0 to kParts - 1 with the three-level part-index table
// and bone records of local and model-space rest positions.
struct IndexedModel {
    std::vector<uint16_t> table = std::vector<uint16_t>(32 + 256, 0xFFFF);
    std::vector<uint8_t> bones = std::vector<uint8_t>(32 * kParts, 0);
    cModelData data;
    cObj model;

    void setBone(int n, const Hw::cVec3& local, const Hw::cVec3& rest)
    {
        std::memcpy(&bones[32 * size_t(n) + 8], &local, 12);
        std::memcpy(&bones[32 * size_t(n) + 20], &rest, 12);
        model.partsBlock.records[n].position = {local, 1.0f};
    }

    IndexedModel()
    {
        data.bones = bones.data();
        data.boneCount = kParts;
        table[0] = 16;
        for (int hi = 0; hi < 16; ++hi) table[16 + hi] = uint16_t(32 + 16 * hi);
        for (int n = 0; n < kParts; ++n) table[32 + n] = uint16_t(n);
        data.partIndexTable = reinterpret_cast<const uint8_t*>(table.data());
        model.partsBlock.create(kParts, 1);
        for (int n = 0; n < kParts; ++n) {
            model.partsBlock.records[n].partNumber = int16_t(n);
            model.partsBlock.records[n].parent = &model;
        }
        model.modelData = &data;
    }
};

// Times `frame` (frame number) per iteration after an untimed `setup`
// (frame number) and reports the mean in ms_per_frame.
template <class Setup, class Frame>
void timeFrames(benchmark::State& state, Setup setup, Frame frame)
{
    int64_t frames = 0;
    double total = 0.0;
    for (auto _ : state) {
        setup(frames);
        const auto t0 = Clock::now();
        frame();
        const double s = seconds(t0, Clock::now());
        total += s;
        ++frames;
        state.SetIterationTime(s);
    }
    state.counters["ms_per_frame"] = total * 1e3 / double(frames);
}

std::vector<uint8_t> fortyEntries()
{
    qtxtools::ExpDescription d;
    d.curves.push_back({{{-90.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.5f, 1.0f, 1.0f}, {90.0f, 1.0f, 1.0f, 0.0f}}});
    for (int i = 0; i < 40; ++i) {
        const int16_t src = int16_t(i % 20), dst = int16_t(20 + i);
        d.entries.push_back({dst, uint8_t(3 + i % 3),
                             {T::channel(src, 3), T::op(2), T::number(0.5f), T::op(0), T::curve(0),
                              T::channel(int16_t(src + 1), 4), T::curveClose(), T::op(0), T::function(1, 1),
                              T::open(), T::channel(src, 0), T::op(1), T::number(2.0f), T::close(), T::close(),
                              T::end()}});
    }
    return qtxtools::writeExp(d);
}

void BM_ExpressionsFiftyActors(benchmark::State& state)
{
    const std::vector<uint8_t> file = fortyEntries();
    std::vector<std::unique_ptr<IndexedModel>> models;
    std::vector<Animation::ExpressionBinding> bindings(50);
    for (int a = 0; a < 50; ++a) {
        models.push_back(std::make_unique<IndexedModel>());
        bindings[a].model = &models.back()->model;
        if (!bindings[a].bind(file.data(), uint32_t(file.size()))) {
            state.SkipWithError("the expression file does not bind");
            return;
        }
    }
    timeFrames(
        state,
        [&](int64_t frames) {
            for (int a = 0; a < 50; ++a)
                for (int p = 0; p < 20; ++p) models[a]->model.partsBlock.records[p].angles.x = 0.01f * float(frames + p);
        },
        [&] {
            for (auto& b : bindings) b.evaluate();
        });
}
BENCHMARK(BM_ExpressionsFiftyActors)->UseManualTime()->Unit(benchmark::kMillisecond);

std::vector<uint8_t> hundredOperators()
{
    using P = qtxtools::SopOperator::Parameter;
    // Each kind with the parameters it reads, as a file would hold them.
    const std::vector<std::pair<const char*, std::vector<P>>> kinds = {
        {"CopyRotateOp", {P::real("Rate", 0.5f)}},
        {"AxisRollOp", {P::integer("RotateAxis", 0), P::real("RotateRate", 0.8f)}},
        {"AxisRollBlendOp", {P::integer("RotateAxis", 1), P::real("RotateRate", 0.8f), P::real("EtcRate", 0.5f)}},
        {"AxisRollMoveOp", {P::integer("RotateAxis", 2), P::integer("MoveAxis", 0), P::integer("MoveType", 1),
                            P::real("RotateRate", 0.8f), P::real("MoveRate", 2.0f), P::real("MoveMin", -1.0f),
                            P::real("MoveMax", 1.0f)}},
        {"YawPitchRotateOp", {P::integer("YawAxis", 1), P::integer("PitchAxis", 0), P::real("YawRate", 1.0f),
                              P::real("YawMin", -45.0f), P::real("YawMax", 45.0f), P::real("PitchRate", 1.0f),
                              P::real("PitchMin", -30.0f), P::real("PitchMax", 30.0f)}},
        {"YawPitchRotateAxisOp", {P::real("aimVecZ", 1.0f), P::real("upVecY", 1.0f), P::real("YawRate", 1.0f),
                                  P::real("YawMin", -45.0f), P::real("YawMax", 45.0f), P::real("PitchRate", 1.0f),
                                  P::real("PitchMin", -30.0f), P::real("PitchMax", 30.0f)}},
    };
    std::vector<qtxtools::SopOperator> ops;
    for (int i = 0; i < 100; ++i) {
        const auto& [kind, params] = kinds[size_t(i) % kinds.size()];
        ops.push_back({kind, {{"OutXform", 63}, {"Outlocal", 20 + i % 40}}, {{"InSource", i % 20}}, params});
    }
    return qtxtools::writeSop(ops);
}

void BM_RigOperatorsFiftyActors(benchmark::State& state)
{
    const std::vector<uint8_t> file = hundredOperators();
    std::vector<std::unique_ptr<IndexedModel>> models;
    std::vector<Animation::RigOperatorBinding> bindings(50);
    for (int a = 0; a < 50; ++a) {
        models.push_back(std::make_unique<IndexedModel>());
        bindings[a].setModel(&models.back()->model);
        if (!bindings[a].setData(file.data(), uint32_t(file.size()))) {
            state.SkipWithError("the rig-operator file does not bind");
            return;
        }
    }
    timeFrames(
        state,
        [&](int64_t frames) {
            for (int a = 0; a < 50; ++a)
                for (int p = 0; p < 20; ++p)
                    models[a]->model.partsBlock.records[p].angles = {{0.01f * float(frames + p), 0.3f, -0.2f}, 1.0f};
        },
        [&] {
            for (auto& b : bindings) b.evaluate();
        });
}
BENCHMARK(BM_RigOperatorsFiftyActors)->UseManualTime()->Unit(benchmark::kMillisecond);

// Legs (pelvis 0; hip, knee, ankle, sole 1-4 and 5-8) and an arm (upper
// arm, forearm, hand 9-11) reaching for part 12.
struct IkActor {
    IndexedModel m;
    AnimationUnitContext context;
    Animation::FootIk2 foot;
    Animation::HandIk hand;

    explicit IkActor(int index)
    {
        cParts* r = m.model.partsBlock.records;
        m.setBone(0, {0, 1.08f, 0}, {0, 1.08f, 0});
        for (int leg = 0; leg < 2; ++leg) {
            const float side = leg ? -0.1f : 0.1f;
            const int b = 1 + 4 * leg;
            m.setBone(b, {side, -0.05f, 0}, {side, 1.03f, 0});
            m.setBone(b + 1, {0, -0.45f, 0.04f}, {side, 0.58f, 0.04f});
            m.setBone(b + 2, {0, -0.42f, -0.04f}, {side, 0.16f, 0});
            m.setBone(b + 3, {0, -0.08f, 0.06f}, {side, 0.08f, 0.06f});
            r[b].parent = &r[0];
            for (int j = 1; j < 4; ++j) r[b + j].parent = &r[b + j - 1];
        }
        m.setBone(9, {0.2f, 0.4f, 0}, {0.2f, 1.48f, 0});
        m.setBone(10, {0.3f, 0, 0}, {0.5f, 1.48f, 0});
        m.setBone(11, {0.25f, 0, 0}, {0.75f, 1.48f, 0});
        r[9].parent = &r[0];
        r[10].parent = &r[9];
        r[11].parent = &r[10];
        r[12].position = {{0.4f + 0.001f * float(index), 1.2f, 0.3f}, 1.0f};
        context.model = &m.model;
        Animation::FootIk2Param fp;
        fp.ankle0 = 3;
        fp.sole0 = 4;
        fp.ankle1 = 7;
        fp.sole1 = 8;
        fp.pelvis = 0;
        fp.smoothing = 0.3f;
        const Animation::HandIkParam hp{9, 10, 11};
        foot.attach(&context, &fp);
        hand.attach(&context, &hp);
        hand.setTarget(&r[12]);
    }
    void pose(float phase)
    {
        cParts* r = m.model.partsBlock.records;
        r[2].angles.x = 0.2f * std::sin(phase);
        r[6].angles.x = 0.2f * std::cos(phase);
        for (int i = 0; i < 13; ++i) r[i].updateMatrix();
    }
};

void BM_FootAndHandTwentyActors(benchmark::State& state)
{
    std::vector<std::unique_ptr<IkActor>> actors;
    for (int a = 0; a < 20; ++a) actors.push_back(std::make_unique<IkActor>(a));
    if (!actors[0]->foot.enabled || !actors[0]->hand.enabled) {
        state.SkipWithError("the works do not attach");
        return;
    }
    timeFrames(
        state,
        [&](int64_t frames) {
            for (int a = 0; a < 20; ++a) {
                actors[a]->foot.restoreParts();
                actors[a]->hand.restoreParts();
                actors[a]->pose(0.05f * float(frames + a));
            }
        },
        [&] {
            for (auto& a : actors) {
                a->foot.update(1.0f / 60.0f);
                a->hand.update(1.0f / 60.0f);
                a->foot.prepare();
                a->hand.prepare();
                a->foot.apply();
                a->hand.apply();
            }
        });
}
BENCHMARK(BM_FootAndHandTwentyActors)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
