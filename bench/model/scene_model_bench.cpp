// One frame of the scene model system: 1,024 registered models of ten draw
// batches each (ten materials, so ten runs), the update pass and the draw
// pass on five workers, every run registered in an ordering table of the
// scene's size (target: within 2 ms a frame on the null backend).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hw/device/OtManager.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"
#include "model/SceneModelSystem.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heap.h"
#include "system/mem/HeapVariable.h"
#include "system/thread/Thread.h"

namespace {

constexpr int kModels = 1024;
constexpr uint32_t kBatches = 10;

class Table : public Hw::cOtManagerBase {
public:
    uint32_t isLayerMasked(uint32_t, uint32_t) override { return 0; }
};
Table gTable;

struct Scene {
    cModelData data;
    ModelLodDirectory lods{};
    std::vector<uint8_t> list;
    std::vector<std::unique_ptr<cObj>> objects;
    SceneModelSystem system{SceneModelSystem::kPoolSize, &Hw::cHeapGlobal::GetInstance()};
    Hw::WorkerGroup group;
    bool ready = false;

    Scene()
    {
        Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        Hw::ThreadEnvironment::initialize(16);
        if (!Hw::JobManager::initialize(&group, 5, nullptr, &global, nullptr, nullptr, nullptr, nullptr)) return;
        const Hw::_OT_DESC desc{1, 81920, 2, 108};
        if (!gTable.create(&desc, &global)) return;
        for (uint32_t b = 0; b < kBatches; ++b) {
            uint8_t e[16] = {};
            std::memcpy(e, &b, 4);
            const uint16_t material = uint16_t(b);
            std::memcpy(e + 8, &material, 2);
            e[13] = 1;
            list.insert(list.end(), e, e + 16);
        }
        lods.lists[0] = {list.data(), kBatches};
        data.lods = &lods;
        ModelHooks hooks;
        hooks.getCurrentCamera = [](ModelCameraView* out) {
            *out = ModelCameraView{};
            return true;
        };
        hooks.testFrustumSphere = [](const void*, const float*, float) { return true; };
        hooks.registerDrawWork = [](uint32_t layer, uint32_t subLayer, uint32_t key, Hw::OtCallback callback,
                                    void* item) { return gTable.OtAddWork(layer, subLayer, 1, key, callback, item); };
        setModelHooks(hooks);
        system.initialize();
        system.setWorkers(&group);
        for (int i = 0; i < kModels; ++i) {
            auto obj = std::make_unique<cObj>();
            obj->objectId = 0x20000u + uint32_t(i);
            obj->modelData = &data;
            obj->meshes = new cMesh[1];
            obj->meshCount = 1;
            obj->materials = new cModelMaterial[kBatches];
            obj->materialCount = kBatches;
            obj->meshes[0].materials = new cModelMaterial*[1]{&obj->materials[0]};
            obj->meshes[0].materialCount = 1;
            obj->worldMatrix.m[3][2] = 5.0f + float(i % 64);
            if (!system.registerModel(obj.get())) return;
            objects.push_back(std::move(obj));
        }
        system.rebuildViewContext();
        ready = true;
    }
    ~Scene()
    {
        for (auto& o : objects) o->modelData = nullptr;
        system.finalize();
        setModelHooks(ModelHooks{});
        group.terminate();
    }
};

void BM_SceneModels1024x10Frame(benchmark::State& state)
{
    static Scene scene;
    if (!scene.ready) {
        state.SkipWithError("scene not set up");
        return;
    }
    for (auto _ : state) {
        gTable.swapBuffer();
        scene.system.runFrame(SceneModelSystem::kJobCount, true);
        scene.system.freeReleased();
    }
    state.counters["models"] = double(scene.system.lastDrawCount());
    state.counters["works"] = double(gTable.buildingCount());
}
BENCHMARK(BM_SceneModels1024x10Frame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
