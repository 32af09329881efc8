// Building the model data of a large skinned model from its file image:
// whole-image validation, table conversion, the vertex and index buffers and
// the normal expansion (on the null graphics device).
#include <benchmark/benchmark.h>

#include <cstring>

#include "hw/device/Device.h"
#include "lib/qtxtools/WmbWriter.h"
#include "model/ModelData.h"
#include "platform/gfx.h"
#include "system/mem/HeapVariable.h"

namespace {

Hw::cHeap* benchHeap()
{
    static Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    static Hw::cHeapVariable heap;
    if (!heap.isCreated()) {
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(512) << 20, "ALL RESOURCE");
        heap.create(std::size_t(256) << 20, &global, "MODEL BENCH");
    }
    return &heap;
}

bool startDevice()
{
    if (Hw::Device::isCreated()) return true;
    Hw::setNextBackend(platform::createNullGraphics());
    Hw::LayerDesc desc;
    desc.width = 64;
    desc.height = 64;
    return Hw::initialize(&desc, nullptr);
}

// A grid of `vertices` skinned vertices in one group and `indices` indices
// in batches of at most 30,000, each batch over its own vertex window.
std::vector<uint8_t> largeSkinnedModel(uint32_t vertices, uint32_t indices)
{
    qtxtools::WmbModel m = qtxtools::makeSkinnedStripModel();
    uint32_t stride0, stride1;
    qtxtools::wmbStrides(m.vertexFormat, &stride0, &stride1);
    qtxtools::WmbVertexGroup g;
    g.vertexCount = vertices;
    g.stream0.assign(size_t(vertices) * stride0, 0);
    g.stream1.assign(size_t(vertices) * stride1, 0);
    for (uint32_t i = 0; i < vertices; ++i) {
        const float p[3] = {float(i % 317), float(i / 317), 0.0f};
        std::memcpy(&g.stream0[size_t(i) * stride0], p, 12);
        const uint32_t normal = (i * 2654435761u) | 1;
        std::memcpy(&g.stream0[size_t(i) * stride0 + 16], &normal, 4);
        g.stream0[size_t(i) * stride0 + 24] = uint8_t(i & 1);
        g.stream0[size_t(i) * stride0 + 28] = 255;
    }
    g.indices.resize(indices);
    for (uint32_t i = 0; i < indices; ++i) g.indices[i] = uint16_t((i * 7 + i / 3) % 10000);
    m.groups = {g};
    m.batches.clear();
    m.lods[0].clear();
    m.lods[3].clear();
    for (uint32_t first = 0, n = 0; first < indices; first += 30000, ++n) {
        const uint32_t count = std::min(30000u, indices - first);
        m.batches.push_back({0, (n * 9000) % (vertices - 10000), first, 10000, count});
        m.lods[0].push_back({n, 0, 0, 0, 0, 1});
    }
    m.flags = 0;
    return qtxtools::writeWmb(m);
}

void BM_BuildLargeSkinnedModel(benchmark::State& state)
{
    if (!startDevice() || !cModelDataManager::initialize(512, benchHeap())) {
        state.SkipWithError("no device or model cache");
        return;
    }
    const std::vector<uint8_t> image = largeSkinnedModel(100000, 300000);
    for (auto _ : state) {
        cModelData* data = cModelDataManager::getModelData(image.data(), uint32_t(image.size()));
        if (data == nullptr) {
            state.SkipWithError("model refused");
            break;
        }
        benchmark::DoNotOptimize(data->geometry);
        cModelDataManager::releaseRange(image.data(), image.size());
    }
    state.counters["vertices"] = 100000;
    state.counters["indices"] = 300000;
    cModelDataManager::finalize();
}
BENCHMARK(BM_BuildLargeSkinnedModel)->Unit(benchmark::kMillisecond);

}  // namespace
