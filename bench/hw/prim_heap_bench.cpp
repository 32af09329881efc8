// 100,000 textured primitives a frame from five workers out of the frame
// heaps, against malloc plus a copy of the same data; and the upload of the
// used vertex range at the swap.
#include "hw/device/Device.h"
#include "hw/device/Prim.h"
#include "hw/device/PrimHeap.h"
#include "platform/gfx.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kWorkers = 5;
constexpr int kPrims = 100000;
constexpr int kEach = kPrims / kWorkers;

const float kPositions[12] = {0, 0, 0, 16, 0, 0, 0, 16, 0, 16, 16, 0};
const float kTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

void stopDevice()
{
    Hw::g_PrimHeapPair.release();
    Hw::finalize();
}

bool startDevice()
{
    auto backend = platform::createNullGraphics();
    platform::nullGraphicsSetLogging(*backend, false);
    Hw::setNextBackend(std::move(backend));
    Hw::LayerDesc desc;
    if (!Hw::initialize(&desc, nullptr)) return false;
    // Room for a frame of 100,000 four-vertex primitives in each set.
    return Hw::g_PrimHeapPair.initialize(2 * 48u << 20, 2 * 24u << 20, 4096, nullptr);
}

template <class Work>
double runWorkers(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a heap primitive holds, made the ordinary way.
struct MallocPrim {
    void* object;
    void* positions;
    void* texCoords;
};

double mallocFrame()
{
    return runWorkers([] {
        std::vector<MallocPrim> made(kEach);
        for (int i = 0; i < kEach; ++i) {
            MallocPrim& p = made[i];
            p.object = std::malloc(sizeof(Hw::cPrimFT));
            new (p.object) Hw::cPrimFT();
            p.positions = std::malloc(sizeof kPositions);
            std::memcpy(p.positions, kPositions, sizeof kPositions);
            p.texCoords = std::malloc(sizeof kTexCoords);
            std::memcpy(p.texCoords, kTexCoords, sizeof kTexCoords);
            benchmark::DoNotOptimize(p.texCoords);
        }
        for (MallocPrim& p : made) {
            std::free(p.object);
            std::free(p.positions);
            std::free(p.texCoords);
        }
    });
}

double heapFrame(bool& ok)
{
    const double t = runWorkers([&ok] {
        for (int i = 0; i < kEach; ++i) {
            Hw::cPrimFT* p = Hw::cPrimFT::create(&Hw::g_PrimHeapPair, kPositions, kTexCoords, 4);
            if (!p) ok = false;
            benchmark::DoNotOptimize(p);
        }
    });
    Hw::g_PrimHeapPair.swapPrimHeaps();
    Hw::g_PrimHeapPair.swapPrimHeaps();
    Hw::g_PrimHeapPair.currentVertex->reset();
    return t;
}

void BM_PrimFTCreate(benchmark::State& state)
{
    if (!startDevice()) {
        stopDevice();
        state.SkipWithError("no device");
        return;
    }
    double ours = 0, peer = 0;
    bool ok = true;
    for (auto _ : state) {
        // Both sides alternate in the same process.
        const double a = heapFrame(ok);
        const double b = mallocFrame();
        ours += a;
        peer += b;
        state.SetIterationTime(a);
    }
    stopDevice();
    if (!ok) state.SkipWithError("a heap ran out");
    state.counters["prims_per_frame"] = kPrims;
    state.counters["vs_malloc"] = ours > 0 ? peer / ours : 0;
}
BENCHMARK(BM_PrimFTCreate)->UseManualTime()->Unit(benchmark::kMillisecond);

// The swap's upload of the used vertex range (a full frame of primitives).
void BM_PrimHeapUploadAtSwap(benchmark::State& state)
{
    if (!startDevice()) {
        stopDevice();
        state.SkipWithError("no device");
        return;
    }
    double seconds = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kPrims; ++i) Hw::cPrimFT::create(&Hw::g_PrimHeapPair, kPositions, kTexCoords, 4);
        const uint64_t before = Hw::cVertexBufferHeap::uploadedBytes();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Hw::g_PrimHeapPair.swap();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bytes += Hw::cVertexBufferHeap::uploadedBytes() - before;
    }
    stopDevice();
    state.counters["upload_MB_per_s"] = seconds > 0 ? double(bytes) / seconds / 1e6 : 0;
}
BENCHMARK(BM_PrimHeapUploadAtSwap)->Unit(benchmark::kMillisecond);

}  // namespace
