// The camera's frustum tests and screen projection against the same work
// written with GLM (plane dot products, glm::projectZO), measured alternately
// in the same run: vs_glm = GLM's time / ours (above 1: we are faster).
#include "camera/CameraProj.h"

#include <benchmark/benchmark.h>
#include <glm/ext/matrix_projection.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kTests = 1000000;
constexpr int kProjections = 100000;

struct Data {
    cCamera camera;
    std::vector<Hw::cVec4> centres;
    std::vector<float> radii;
    std::vector<CameraBox> boxes;
    glm::vec4 planes[5];
    glm::mat4 view, projection;

    Data()
    {
        camera.setLookAt(Hw::cVec4{{3, 2, 10}, 1}, Hw::cVec4{{0, 1, 0}, 1}, Hw::cVec4{{0, 1, 0}, 0});
        camera.farZ = 300.0f;
        camera.updateMatrices();
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-200.0f, 200.0f), r(0.1f, 5.0f);
        for (int i = 0; i < kTests; ++i) {
            centres.push_back(Hw::cVec4{{u(rng), u(rng) * 0.2f, u(rng)}, 1.0f});
            radii.push_back(r(rng));
            boxes.push_back(CameraBox{centres.back(), {r(rng), r(rng), r(rng)}});
        }
        for (int i = 0; i < 5; ++i) {
            const Hw::cVec4& p = camera.planes[i];
            planes[i] = glm::vec4(p.x, p.y, p.z, p.w);
        }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                view[i][j] = camera.view.m[i][j];
                projection[i][j] = camera.projection.m[i][j];
            }
    }
};

const Data& data()
{
    static const Data d;
    return d;
}

// The same rules as the camera's tests, written on GLM vectors.
uint32_t glmSphere(const Data& d, const glm::vec3& c, float r)
{
    const float dist = glm::dot(glm::vec3(d.planes[0]), c) + d.planes[0].w;
    if (dist < d.camera.frustumNear - r || dist > d.camera.frustumFar + r) return 0;
    for (int i = 1; i < 5; ++i)
        if (glm::dot(glm::vec3(d.planes[i]), c) + d.planes[i].w > r) return 0;
    return 1;
}

uint32_t glmBox(const Data& d, const glm::vec3& c, const glm::vec3& e)
{
    const float r0 = glm::dot(glm::abs(glm::vec3(d.planes[0])), e);
    const float dist = glm::dot(glm::vec3(d.planes[0]), c) + d.planes[0].w;
    if (dist < d.camera.frustumNear - r0 || dist > d.camera.frustumFar + r0) return 0;
    for (int i = 1; i < 5; ++i)
        if (glm::dot(glm::vec3(d.planes[i]), c) + d.planes[i].w > glm::dot(glm::abs(glm::vec3(d.planes[i])), e))
            return 0;
    return 1;
}

template <class Ours, class Glm>
void compare(benchmark::State& state, int count, Ours ours, Glm glm)
{
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, glmNs = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(ours());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(glm());
        const auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        glmNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++rounds;
    }
    state.SetItemsProcessed(rounds * count);
    state.counters["ms_ours"] = oursNs / double(rounds) / 1e6;
    state.counters["ms_glm"] = glmNs / double(rounds) / 1e6;
    state.counters["vs_glm"] = glmNs / oursNs;
}

void BM_FrustumSphereAndBox(benchmark::State& state)
{
    const Data& d = data();
    compare(
        state, 2 * kTests,
        [&] {
            uint32_t visible = 0;
            for (int i = 0; i < kTests; ++i) visible += d.camera.testSphere(d.centres[i], d.radii[i]);
            for (int i = 0; i < kTests; ++i) visible += d.camera.testBox(d.boxes[i]);
            return visible;
        },
        [&] {
            uint32_t visible = 0;
            for (int i = 0; i < kTests; ++i) {
                const Hw::cVec4& c = d.centres[i];
                visible += glmSphere(d, glm::vec3(c.x, c.y, c.z), d.radii[i]);
            }
            for (int i = 0; i < kTests; ++i) {
                const CameraBox& b = d.boxes[i];
                visible += glmBox(d, glm::vec3(b.centre.x, b.centre.y, b.centre.z),
                                  glm::vec3(b.extents.x, b.extents.y, b.extents.z));
            }
            return visible;
        });
}
BENCHMARK(BM_FrustumSphereAndBox)->Unit(benchmark::kMillisecond);

void BM_ProjectToScreen(benchmark::State& state)
{
    const Data& d = data();
    const glm::vec4 viewport(0, 0, 1280, 720);
    compare(
        state, kProjections,
        [&] {
            float sum = 0;
            Hw::cVec4 out;
            for (int i = 0; i < kProjections; ++i) {
                d.camera.projectToScreen(&out, d.centres[i], 1280.0f, 720.0f);
                sum += out.x;
            }
            return sum;
        },
        [&] {
            float sum = 0;
            for (int i = 0; i < kProjections; ++i) {
                const Hw::cVec4& c = d.centres[i];
                const glm::vec3 s = glm::projectZO(glm::vec3(c.x, c.y, c.z), d.view, d.projection, viewport);
                sum += s.z >= 0.0f && s.z <= 1.0f ? s.x : 0.0f;
            }
            return sum;
        });
}
BENCHMARK(BM_ProjectToScreen)->Unit(benchmark::kMillisecond);

}  // namespace
