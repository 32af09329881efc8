// Motion files: sampling a skeleton of 100 bones x 9 channels of mixed key
// kinds once per frame through the key cursors (`us_per_frame`), and the
// rotation interpolation of the track reader against GLM on the same
// inputs (Euler angles to quaternions, glm::slerp, back to angles;
// `vs_glm` = GLM's time / ours, above 1: we are faster). Sampling allocates
// nothing (`allocations_per_frame`, every malloc of the process counted).
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <random>
#include <vector>

#include "animation/MotionFile.h"
#include "bench_support.h"
#include "lib/qtxtools/MotionWriter.h"
#include "system/math/EulerBlend.h"

namespace {

using namespace animbench;
using qtxtools::MotionDescription;
using qtxtools::MotionTrack;

constexpr uint16_t kFrames = kSkeletonFrames;
constexpr int kBones = kSkeletonBones;

MotionDescription skeleton() { return skeletonMotion(); }

void BM_SampleSkeletonFrame(benchmark::State& state)
{
    const std::vector<uint8_t> file = qtxtools::writeMotion(skeleton());
    Animation::MotionTrackReader reader;
    if (!reader.attach(file.data(), file.size())) {
        state.SkipWithError("the skeleton file does not attach");
        return;
    }
    float frame = 0.0f, sink = 0.0f;
    int64_t frames = 0;
    double total = 0.0;
    const uint64_t mallocsBefore = mallocCount().load();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 1000; ++k) {
            frame += 0.37f;  // between frames most of the time
            if (frame >= kFrames - 1) frame -= kFrames - 1;
            reader.setTime(frame);
            reader.setTrackIndex(0);
            for (int32_t bone = -1; bone < kBones - 1; ++bone) {
                reader.seekBone(bone);
                float t[3], r[3], s[3];
                reader.readTranslation(t);
                reader.readRotation(r);
                reader.readScale(s);
                sink += t[0] + r[1] + s[2];
            }
        }
        total += seconds(t0, Clock::now());
        frames += 1000;
        state.SetIterationTime(seconds(t0, Clock::now()));
    }
    benchmark::DoNotOptimize(sink);
    state.counters["us_per_frame"] = total * 1e6 / static_cast<double>(frames);
    state.counters["allocations_per_frame"] =
        static_cast<double>(mallocCount().load() - mallocsBefore) / static_cast<double>(frames);
}
BENCHMARK(BM_SampleSkeletonFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RotationInterpolation(benchmark::State& state)
{
    constexpr int kCount = 100000;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f), half(-1.5f, 1.5f), frac(0.01f, 0.99f);
    struct Input {
        Hw::cVec4 a, b;
        float t;
    };
    std::vector<Input> in(kCount);
    for (auto& i : in) {
        i.a = {{angle(rng), half(rng), angle(rng)}, 1.0f};
        i.b = {{i.a.x + 0.3f * half(rng), i.a.y + 0.3f * half(rng), i.a.z + 0.3f * half(rng)}, 1.0f};
        i.t = frac(rng);
    }
    double ours = 0.0, theirs = 0.0;
    float sinkOurs = 0.0f, sinkTheirs = 0.0f;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const Input& i : in) {
            Hw::cVec4 r;
            InterpolateEulerStable(&r, i.a, i.b, i.t);
            sinkOurs += r.x + r.y + r.z;
        }
        auto t1 = Clock::now();
        for (const Input& i : in) {
            // GLM's Euler quaternion turns about x, then y, then z: the
            // reader's order 5.
            const glm::quat qa(glm::vec3(i.a.x, i.a.y, i.a.z));
            const glm::quat qb(glm::vec3(i.b.x, i.b.y, i.b.z));
            const glm::vec3 e = glm::eulerAngles(glm::slerp(qa, qb, i.t));
            const float x = e.x, y = e.y, z = e.z;
            sinkTheirs += x + y + z;
        }
        auto t2 = Clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    benchmark::DoNotOptimize(sinkOurs);
    benchmark::DoNotOptimize(sinkTheirs);
    state.counters["vs_glm"] = ours > 0 ? theirs / ours : 0;
    state.counters["ns_per_interpolation"] = ours * 1e9 / (double(kCount) * double(state.iterations()));
}
BENCHMARK(BM_RotationInterpolation)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
