// A frame of per-model decisions for 1,024 models: bounding box, level of
// detail, view visibility, four shadow cascades, fade and mesh colours
// (the target is 0.5 ms a frame). The geometry hooks are plane tests like
// the battle rules' own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelLod.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"

namespace {

struct Planes {
    float p[6][4];
    int count;
};

bool sphereIn(const void* v, const float c[4], float r)
{
    const Planes& s = *static_cast<const Planes*>(v);
    for (int i = 0; i < s.count; ++i)
        if (s.p[i][0] * c[0] + s.p[i][1] * c[1] + s.p[i][2] * c[2] + s.p[i][3] < -r) return false;
    return true;
}

bool sphereBox(const float c[4], float r, const float max[4], const float min[4])
{
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float q = std::fmax(min[k], std::fmin(c[k], max[k])) - c[k];
        d2 += q * q;
    }
    return d2 <= r * r;
}

Planes box(float h, int count)
{
    Planes s{};
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) s.p[i][0] = n[i][0], s.p[i][1] = n[i][1], s.p[i][2] = n[i][2], s.p[i][3] = h;
    s.count = count;
    return s;
}

void BM_LodVisibilityFade1024(benchmark::State& state)
{
    constexpr int kModels = 1024, kMeshes = 4;
    ModelHooks hooks;
    hooks.testFrustumSphere = sphereIn;
    hooks.testCascadeSphere = sphereIn;
    hooks.testSphereBox = sphereBox;
    setModelHooks(hooks);

    cModelData data;
    data.extent[0] = data.extent[1] = data.extent[2] = 1.0f;
    data.highestLod = 2;
    std::vector<ModelMesh> records(kMeshes);
    const uint16_t zero = 0;
    for (ModelMesh& r : records) {
        r.materials = reinterpret_cast<const uint8_t*>(&zero);
        r.materialCount = 1;
        for (int k = 0; k < 3; ++k) r.max[k] = 1.0f, r.min[k] = -1.0f;
    }
    cModelMaterial material;
    std::vector<std::unique_ptr<cObj>> models;
    for (int i = 0; i < kModels; ++i) {
        auto m = std::make_unique<cObj>();
        m->modelData = &data;
        m->meshes = new cMesh[kMeshes];
        m->meshCount = kMeshes;
        for (int k = 0; k < kMeshes; ++k) m->meshes[k].setup(&records[size_t(k)], &material, 1);
        m->lod.initialize(&data);
        m->lod.thresholds[0] = 50, m->lod.thresholds[1] = 20, m->lod.thresholds[2] = 5;
        m->lod.lostDistance = 150.0f;
        m->modelFlags |= cModelBase::kModelDrawn | cModelBase::kModelFadeAllowed;
        m->fadeTestMode = ModelLod::kFadeCameraTarget;
        // A spiral of models from 2 to 200 units away.
        const float a = float(i) * 0.37f, d = 2.0f + float(i) * 0.19f;
        m->worldMatrix.m[3][0] = std::cos(a) * d;
        m->worldMatrix.m[3][2] = std::sin(a) * d;
        m->position = {{m->worldMatrix.m[3][0], 0, m->worldMatrix.m[3][2]}, 1};
        models.push_back(std::move(m));
    }
    const Planes frustum = box(120.0f, 5);
    const Planes cascades[4] = {box(10, 6), box(30, 6), box(70, 6), box(150, 6)};
    const void* cascadePtrs[4] = {&cascades[0], &cascades[1], &cascades[2], &cascades[3]};
    std::vector<float> tints(16 * 12, 1.0f);
    ModelLodView view;
    view.camera.frustum = &frustum;
    view.camera.nearRadius = 0.3f;
    view.cascades = cascadePtrs;
    view.cascadeCount = 4;
    view.tintTable = tints.data();
    view.tintCount = 16;

    int64_t drawn = 0;
    uint32_t frame = 0;
    for (auto _ : state) {
        // The camera drifts, so levels and fades keep changing.
        const float t = float(frame++ % 600) * 0.1f;
        view.cameraPosition = {{t - 30.0f, 1.0f, 0.0f}, 1.0f};
        view.camera.position = view.cameraPosition;
        for (auto& m : models) {
            m->modelFlags |= cModelBase::kModelMatricesChanged;
            ModelLod::resetFrame(*m);
            drawn += ModelLod::updateFrame(*m, view, nullptr, false);
        }
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["models"] = kModels;
    state.counters["drawn_per_frame"] = benchmark::Counter(double(drawn), benchmark::Counter::kAvgIterations);
    setModelHooks(ModelHooks{});
}
BENCHMARK(BM_LodVisibilityFade1024)->Unit(benchmark::kMicrosecond);

}  // namespace
