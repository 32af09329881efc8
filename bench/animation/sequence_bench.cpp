// Sequence dispatch: 200 actors x 4 sequences x 50 entries (effect, sound,
// flag, attack, vibration and mesh entries spread over 1 s) dispatched for
// one frame step each, with the hooks counting what fires. Target: one
// frame <= 1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "animation/AnimationActor.h"
#include "animation/SequenceData.h"
#include "bench_support.h"
#include "lib/qtxtools/SequenceWriter.h"

using namespace animbench;

namespace {

uint64_t gFired = 0;

std::vector<uint8_t> benchSequence(int seed)
{
    using Spec = qtxtools::SequenceTrackSpec;
    auto at = [&](int i) { return std::to_string(((i * 37 + seed * 11) % 60) / 60.0); };
    Spec effect{"EffectTrack", {}}, se{"SeTrack", {}}, flags{"FlagsTrack", {}}, attack{"AttackTrack", {}},
        vib{"VibTrack", {}}, mesh{"MeshTrack", {}};
    for (int i = 0; i < 10; ++i) {
        effect.entries.push_back({{"StartTime", at(i)}, {"EffDataType", "2"}, {"EffDataId", "3"}});
        se.entries.push_back({{"StartTime", at(i + 10)}, {"EventName", "step"}});
        flags.entries.push_back({{"StartTime", at(i + 20)}, {"EndTime", "0.9"}, {"Config", std::to_string(i & 1)},
                                 {"Flag0", "3"}});
        attack.entries.push_back({{"StartTime", at(i + 30)}, {"EndTime", "0.95"}, {"No", std::to_string(i)}});
    }
    for (int i = 0; i < 5; ++i) {
        vib.entries.push_back({{"StartTime", at(i + 40)}, {"Length", "6"}});
        mesh.entries.push_back({{"StartTime", at(i + 45)}, {"MeshAct", "1 2"}, {"MeshNo", "0 1"}});
    }
    return qtxtools::writeSequenceFile({effect, se, flags, attack, vib, mesh});
}

void BM_DispatchSequences(benchmark::State& state)
{
    gameHeap();
    AnimationActor::Services s;
    s.postSequenceSound = [](Entity*, const Animation::SequenceSoundPart&) { ++gFired; };
    s.requestVibration = [](float, float, int32_t) { ++gFired; };
    s.startSequenceEffect = [](Entity*, int32_t, uint32_t, const float*, const AnimationActor::SequenceEffectRequest&) {
        ++gFired;
    };
    AnimationActor::setServices(s);

    constexpr int kActors = 200, kPerActor = 4;
    std::vector<std::vector<uint8_t>> files;
    for (int i = 0; i < 8; ++i) files.push_back(benchSequence(i));
    std::vector<Animation::SequenceData*> data;
    for (int a = 0; a < kActors * kPerActor; ++a) {
        Animation::SequenceData* d = Animation::SequenceData::create();
        const auto& f = files[a % files.size()];
        if (!d || !d->load("bench_0", f.data(), f.size(), nullptr)) {
            state.SkipWithError("a sequence did not load");
            return;
        }
        data.push_back(d);
    }
    const Animation::SequenceAttackData* attacks[16];
    float time = 0.0f;
    double total = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        Animation::SequenceDispatchContext x;
        x.previous = time;
        time += 1.0f / 60.0f;
        x.wraps = time >= 1.0f ? 1 : 0;
        if (time >= 1.0f) time -= 1.0f;
        x.current = time;
        x.direction = 1;
        auto t0 = Clock::now();
        for (int a = 0; a < kActors; ++a) {
            uint32_t flags = 0;
            int32_t attackCount = 0;
            for (int k = 0; k < kPerActor; ++k) {
                Animation::SequenceData* d = data[a * kPerActor + k];
                d->dispatch(x);
                flags |= d->getFlags(0, time, ~0u);
                attackCount += d->getAttacks(attacks, 16, time, ~0u);
            }
            benchmark::DoNotOptimize(flags);
            benchmark::DoNotOptimize(attackCount);
        }
        auto t1 = Clock::now();
        total += seconds(t0, t1);
        ++frames;
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["ms_per_frame"] = total * 1e3 / static_cast<double>(frames);
    state.counters["fired_per_frame"] = static_cast<double>(gFired) / static_cast<double>(frames);
    for (auto* d : data) Animation::SequenceData::destroy(d);
    AnimationActor::setServices({});
}
BENCHMARK(BM_DispatchSequences)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
