// The update-all pass of the part matrices over 256 models of 64 parts,
// against the same matrix chain computed with GLM in the same run:
// vs_glm = GLM's time / ours (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "model/Obj.h"

namespace {

constexpr int kModels = 256, kParts = 64;

struct Scene {
    std::vector<std::unique_ptr<cModel>> models;
    // GLM side: per part local transform and parent index (-1 = root).
    std::vector<glm::quat> rot;
    std::vector<glm::vec3> pos, scl;
    std::vector<int> parent;
    std::vector<glm::mat4> world;

    Scene()
    {
        std::mt19937 gen(11);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int m = 0; m < kModels; ++m) {
            auto model = std::make_unique<cModel>();
            model->partsBlock.create(kParts, 1);
            model->partFlags = cParts::kFlagNoQuaternion;
            for (int p = 0; p < kParts; ++p) {
                cParts& r = model->partsBlock.records[p];
                const int par = p == 0 ? -1 : int(gen() % uint32_t(p));
                r.parent = par < 0 ? static_cast<cParts*>(model.get()) : &model->partsBlock.records[par];
                r.partFlags = cParts::kFlagNoQuaternion;
                glm::quat q = glm::normalize(glm::quat(u(gen), u(gen), u(gen), u(gen)));
                r.rotation = {{q.x, q.y, q.z}, q.w};
                r.position = {{u(gen), u(gen), u(gen)}, 1.0f};
                r.scale = {{1.0f, 1.0f, 1.0f}, 1.0f};
                rot.push_back(q);
                pos.push_back(glm::vec3(r.position.x, r.position.y, r.position.z));
                scl.push_back(glm::vec3(1.0f));
                parent.push_back(par);
            }
            models.push_back(std::move(model));
        }
        world.resize(size_t(kModels) * kParts);
    }

    void ours()
    {
        for (auto& m : models) m->updateAllParts(m->modelMatrix);
    }

    void glmChain()
    {
        for (int m = 0; m < kModels; ++m) {
            const glm::mat4 root(1.0f);
            glm::mat4* w = &world[size_t(m) * kParts];
            const size_t base = size_t(m) * kParts;
            for (int p = 0; p < kParts; ++p) {
                glm::mat4 local = glm::mat4_cast(rot[base + p]);
                local[0] *= scl[base + p].x;
                local[1] *= scl[base + p].y;
                local[2] *= scl[base + p].z;
                local[3] = glm::vec4(pos[base + p], 1.0f);
                const int par = parent[base + p];
                w[p] = (par < 0 ? root : w[par]) * local;
            }
        }
    }
};

void BM_UpdateAllParts(benchmark::State& state)
{
    Scene scene;
    using Clock = std::chrono::steady_clock;
    double oursNs = 0, glmNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.ours();
        const auto t1 = Clock::now();
        scene.glmChain();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(scene.models[0]->partsBlock.records[kParts - 1].worldMatrix);
        benchmark::DoNotOptimize(scene.world.back());
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        glmNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double parts = double(state.iterations()) * kModels * kParts;
    state.counters["ns_ours_per_part"] = oursNs / parts;
    state.counters["ns_glm_per_part"] = glmNs / parts;
    state.counters["vs_glm"] = glmNs / oursNs;
}
BENCHMARK(BM_UpdateAllParts)->Unit(benchmark::kMicrosecond);

}  // namespace
