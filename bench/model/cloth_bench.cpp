// One frame of 64 cloths of 32 nodes, each with two hit spheres and two
// winds (the default header: one outer and one inner constraint iteration):
// every cloth stepped once (target: within 0.5 ms a frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../../tests/model/cloth_support.h"

namespace {

using namespace clothtest;

constexpr int kCloths = 64;
constexpr uint32_t kNodes = 32;

struct ClothRig {
    TestModel strip{stripBones(kNodes, 0.1f, -0.02f)};
    TestModel owner{ownerBones()};
    cCloth cloth;

    ClothRig()
    {
        const auto param = paramFile({}, stripNodes(kNodes));
        cloth.loadParam(param.data(), uint32_t(param.size()), &strip.model, &owner.model, 0.5f);
        const auto wind = qtxtools::writeClothWind({true, std::nullopt, true, {gustEntry(1, 2.0f, 0.5f), gustEntry(-1, 1.5f, 0.3f)}});
        cloth.loadWind(wind.data(), uint32_t(wind.size()), &owner.model);
        const auto hit = qtxtools::writeClothHit({true, std::nullopt, true, {hitEntry(1, 2, 0.5f, 0.4f), hitEntry(0, 2, 0.3f, 0.3f)}});
        cloth.loadHit(hit.data(), uint32_t(hit.size()), &owner.model);
    }
    ~ClothRig() { cloth.release(); }
};

void BM_Cloth64x32Frame(benchmark::State& state)
{
    if (!ensureSceneHeap()) {
        state.SkipWithError("no scene heap");
        return;
    }
    std::vector<std::unique_ptr<ClothRig>> rigs;
    for (int i = 0; i < kCloths; ++i) rigs.push_back(std::make_unique<ClothRig>());
    if (rigs[0]->cloth.nodeCount() != kNodes || rigs[0]->cloth.hitCount() != 2 || rigs[0]->cloth.windCount() != 2) {
        state.SkipWithError("cloth set-up failed");
        return;
    }
    for (auto _ : state) {
        for (auto& r : rigs) r->cloth.step(1.0f);
        benchmark::DoNotOptimize(rigs[0]->cloth.nodes()[kNodes - 1].pos);
    }
    state.counters["nodes_per_frame"] = double(kCloths) * kNodes;
}
BENCHMARK(BM_Cloth64x32Frame)->Unit(benchmark::kMillisecond);

}  // namespace
