// The math library against GLM on the same operations, measured in the same
// run. Each pair reports vs_glm = GLM's time / ours (above 1: we are faster).
// GLM is column-major with column vectors, so its matrices hold the same
// numbers as ours transposed and its products are taken in reverse order.
#include "system/math/Math.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 256;  // inputs cycled through, so nothing is hoisted
constexpr int kPoints = 4096;  // the vector operations run over this many points

struct Inputs {
    std::vector<Hw::cMatrix> mats;
    std::vector<glm::mat4> glmMats;
    std::vector<Hw::cQuat> quats;
    std::vector<glm::quat> glmQuats;
    std::vector<Hw::cVec3> angles;
    std::vector<glm::vec3> glmAngles;
    std::vector<float> ts;
    std::vector<Hw::cVec3> vecs;
    std::vector<glm::vec3> glmVecs;

    Inputs()
    {
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < kCount; ++i) {
            Hw::cMatrix m;
            for (auto& row : m.m)
                for (float& f : row) f = u(gen);
            for (int d = 0; d < 4; ++d) m.m[d][d] += 4.0f;
            mats.push_back(m);
            glmMats.push_back(glm::make_mat4(&m.m[0][0]));  // the same numbers, read as columns

            Hw::cVec3 e{3.0f * u(gen), 1.5f * u(gen), 3.0f * u(gen)};
            angles.push_back(e);
            glmAngles.push_back(glm::vec3(e.x, e.y, e.z));
            Hw::cQuat q;
            QuaternionFromEuler(&q, e);
            quats.push_back(q);
            glmQuats.push_back(glm::quat(q.w, q.x, q.y, q.z));
            ts.push_back(0.5f + 0.5f * u(gen));
        }
        for (int i = 0; i < kPoints; ++i) {
            Hw::cVec3 v{10.0f * u(gen), 10.0f * u(gen), 10.0f * u(gen)};
            vecs.push_back(v);
            glmVecs.push_back(glm::vec3(v.x, v.y, v.z));
        }
    }
};

const Inputs& inputs()
{
    static const Inputs in;
    return in;
}

// Runs both loops alternately in blocks and reports the ratio of their
// totals, so that both see the same machine state.
// kBlock calls of each side per round; itemsPerCall is the work one call
// does (the points of a whole-array pass), for the per-item figures.
template <class Ours, class Glm>
void compare(benchmark::State& state, Ours ours, Glm glm, int kBlock = 4096, int itemsPerCall = 1)
{
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, glmNs = 0;
    int64_t items = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) ours(i & (kCount - 1));
        auto t1 = Clock::now();
        for (int i = 0; i < kBlock; ++i) glm(i & (kCount - 1));
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        glmNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        items += static_cast<int64_t>(kBlock) * itemsPerCall;
    }
    state.SetItemsProcessed(items);
    state.counters["ns_ours"] = oursNs / static_cast<double>(items);
    state.counters["ns_glm"] = glmNs / static_cast<double>(items);
    state.counters["vs_glm"] = glmNs / oursNs;
}

void BM_MatrixMultiply(benchmark::State& state)
{
    const Inputs& in = inputs();
    Hw::cMatrix out;
    glm::mat4 gout;
    compare(
        state,
        [&](int i) {
            MatrixMultiply(&out, in.mats[i], in.mats[(i + 1) & (kCount - 1)]);
            benchmark::DoNotOptimize(out);
        },
        [&](int i) {
            gout = in.glmMats[(i + 1) & (kCount - 1)] * in.glmMats[i];
            benchmark::DoNotOptimize(gout);
        });
}

void BM_MatrixInverse(benchmark::State& state)
{
    const Inputs& in = inputs();
    Hw::cMatrix out;
    glm::mat4 gout;
    compare(
        state,
        [&](int i) {
            MatrixInverse(&out, in.mats[i]);
            benchmark::DoNotOptimize(out);
        },
        [&](int i) {
            gout = glm::inverse(in.glmMats[i]);
            benchmark::DoNotOptimize(gout);
        });
}

void BM_QuaternionSlerp(benchmark::State& state)
{
    const Inputs& in = inputs();
    Hw::cQuat out;
    glm::quat gout;
    compare(
        state,
        [&](int i) {
            QuaternionSlerpShortest(&out, in.quats[i], in.quats[(i + 1) & (kCount - 1)], in.ts[i]);
            benchmark::DoNotOptimize(out);
        },
        [&](int i) {
            gout = glm::slerp(in.glmQuats[i], in.glmQuats[(i + 1) & (kCount - 1)], in.ts[i]);
            benchmark::DoNotOptimize(gout);
        });
}

void BM_EulerToMatrix(benchmark::State& state)
{
    const Inputs& in = inputs();
    Hw::cMatrix out;
    glm::mat4 gout;
    // Order 5 turns about X, then Y, then Z: GLM's eulerAngleXYZ.
    compare(
        state,
        [&](int i) {
            MatrixFromEuler(&out, in.angles[i], 5);
            benchmark::DoNotOptimize(out);
        },
        [&](int i) {
            const glm::vec3& a = in.glmAngles[i];
            gout = glm::eulerAngleXYZ(a.x, a.y, a.z);
            benchmark::DoNotOptimize(gout);
        });
}

// The vector operations each run over all kPoints points per call, writing
// an array of results, as a skinning or culling pass would. `ours(i)` and
// `glm(i)` give the operation of round i on one point: (result, point).
template <class Out, class GlmOut, class Ours, class Glm>
void comparePass(benchmark::State& state, Ours ours, Glm glm)
{
    std::vector<Out> out(kPoints);
    std::vector<GlmOut> gout(kPoints);
    compare(
        state,
        [&](int i) {
            auto op = ours(i);
            for (int p = 0; p < kPoints; ++p) op(out[p], p);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        [&](int i) {
            auto op = glm(i);
            for (int p = 0; p < kPoints; ++p) op(gout[p], p);
            benchmark::DoNotOptimize(gout.data());
            benchmark::ClobberMemory();
        },
        16, kPoints);
}

void BM_VectorDot(benchmark::State& state)
{
    const Inputs& in = inputs();
    comparePass<float, float>(
        state,
        [&](int i) { return [&in, b = in.vecs[i]](float& o, int p) { o = Vec3Dot(in.vecs[p], b); }; },
        [&](int i) { return [&in, b = in.glmVecs[i]](float& o, int p) { o = glm::dot(in.glmVecs[p], b); }; });
}

void BM_VectorCross(benchmark::State& state)
{
    const Inputs& in = inputs();
    comparePass<Hw::cVec3, glm::vec3>(
        state,
        [&](int i) { return [&in, b = in.vecs[i]](Hw::cVec3& o, int p) { Vec3Cross(&o, in.vecs[p], b); }; },
        [&](int i) {
            return [&in, b = in.glmVecs[i]](glm::vec3& o, int p) { o = glm::cross(in.glmVecs[p], b); };
        });
}

void BM_VectorNormalize(benchmark::State& state)
{
    const Inputs& in = inputs();
    comparePass<Hw::cVec3, glm::vec3>(
        state, [&](int) { return [&in](Hw::cVec3& o, int p) { Vec3Normalize(&o, in.vecs[p]); }; },
        [&](int) { return [&in](glm::vec3& o, int p) { o = glm::normalize(in.glmVecs[p]); }; });
}

// The matrix is copied into the operation, so the stores cannot alias it.
void BM_VectorTransformPoints(benchmark::State& state)
{
    const Inputs& in = inputs();
    comparePass<Hw::cVec3, glm::vec3>(
        state,
        [&](int i) {
            return [&in, m = in.mats[i]](Hw::cVec3& o, int p) { Vec3TransformPoint(&o, in.vecs[p], m); };
        },
        [&](int i) {
            return [&in, m = in.glmMats[i]](glm::vec3& o, int p) { o = glm::vec3(m * glm::vec4(in.glmVecs[p], 1.0f)); };
        });
}

}  // namespace

BENCHMARK(BM_VectorDot);
BENCHMARK(BM_VectorCross);
BENCHMARK(BM_VectorNormalize);
BENCHMARK(BM_VectorTransformPoints);
BENCHMARK(BM_MatrixMultiply);
BENCHMARK(BM_MatrixInverse);
BENCHMARK(BM_QuaternionSlerp);
BENCHMARK(BM_EulerToMatrix);
