// The per-frame procedural steps after the pose, on 50 actors of 64 parts:
// 40 expression entries each (every formula reading two channels, a few
// numbers and operators, a function and a curve), and 100 rig operators
// each (the six evaluated kinds in turn).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "animation/ExpressionBinding.h"
#include "animation/RigOperatorBinding.h"
#include "bench_support.h"
#include "lib/qtxtools/ExpWriter.h"
#include "lib/qtxtools/SopWriter.h"
#include "model/ModelData.h"
#include "model/Obj.h"

namespace {

using namespace animbench;
using T = qtxtools::ExpToken;

constexpr int kParts = 64;

// A model of parts 0 to kParts - 1 with the three-level part-index table.
struct IndexedModel {
    std::vector<uint16_t> table = std::vector<uint16_t>(32 + 256, 0xFFFF);
    cModelData data;
    cObj model;

    IndexedModel()
    {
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
    int64_t frames = 0;
    double total = 0.0;
    for (auto _ : state) {
        for (int a = 0; a < 50; ++a)
            for (int p = 0; p < 20; ++p) models[a]->model.partsBlock.records[p].angles.x = 0.01f * float(frames + p);
        const auto t0 = Clock::now();
        for (auto& b : bindings) b.evaluate();
        const double s = seconds(t0, Clock::now());
        total += s;
        ++frames;
        state.SetIterationTime(s);
    }
    state.counters["ms_per_frame"] = total * 1e3 / double(frames);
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
    int64_t frames = 0;
    double total = 0.0;
    for (auto _ : state) {
        for (int a = 0; a < 50; ++a)
            for (int p = 0; p < 20; ++p)
                models[a]->model.partsBlock.records[p].angles = {{0.01f * float(frames + p), 0.3f, -0.2f}, 1.0f};
        const auto t0 = Clock::now();
        for (auto& b : bindings) b.evaluate();
        const double s = seconds(t0, Clock::now());
        total += s;
        ++frames;
        state.SetIterationTime(s);
    }
    state.counters["ms_per_frame"] = total * 1e3 / double(frames);
}
BENCHMARK(BM_RigOperatorsFiftyActors)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
