// Animation units: the motion-file lookup against std::unordered_map
// lookups of the same composed names (`vs_unordered_map` = the map's time /
// ours, above 1: faster), and the three per-frame steps of 1000 ready units
// with every allocation in the timed frames counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "animation/AnimationActor.h"
#include "animation/AnimationUnit.h"
#include "bench_support.h"
#include "lib/qtxtools/PackageWriter.h"
#include "model/Obj.h"

namespace {

using namespace animbench;

constexpr uint32_t kObjectId = 0x20010;  // "em0010"

struct BenchEntity {
    cObj model;
    Entity* entity() { return reinterpret_cast<Entity*>(this); }
};

void installActor()
{
    AnimationActor::Services s;
    s.getObj = [](Entity* e) -> cObj* { return &reinterpret_cast<BenchEntity*>(e)->model; };
    s.getTimeRate = [](Entity*) { return 1.0f; };
    AnimationActor::setServices(s);
}

// A package of 2000 motions "em0010_xNNN.mot" and the names to look up.
struct MotionPackage {
    std::vector<uint8_t> bytes;
    Hw::cFilePackage view;
    std::vector<std::string> names;

    MotionPackage()
    {
        qtxtools::PackageWriter writer;
        const char kinds[] = "abcdefgh";
        for (int i = 0; i < 2000; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "%c%03d", kinds[i % 8], i / 8);
            names.emplace_back(name);
            writer.add(std::string("em0010_") + name + ".mot", "motion " + std::string(name), nullptr);
        }
        writer.build(bytes, nullptr);
        view.setArchive(0, bytes.data(), bytes.size());
    }
};

void BM_FindMotionFile(benchmark::State& state)
{
    gameHeap();
    installActor();
    static MotionPackage package;
    BenchEntity entity;
    entity.model.objectId = kObjectId;
    auto unit = std::make_unique<AnimationUnit>();
    if (!unit->setup(entity.entity(), package.view)) {
        state.SkipWithError("setup failed");
        return;
    }
    std::unordered_map<std::string, const void*> map;
    for (const auto& n : package.names) map.emplace("em0010_" + n + ".mot", unit->findMotionFile(n.c_str()));
    std::mt19937 rng(11);
    std::vector<const char*> keys(200000);
    for (auto& k : keys) k = package.names[rng() % package.names.size()].c_str();

    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        uintptr_t sumOurs = 0;
        for (const char* k : keys) sumOurs += reinterpret_cast<uintptr_t>(unit->findMotionFile(k));
        benchmark::DoNotOptimize(sumOurs);
        auto t1 = Clock::now();
        uintptr_t sumMap = 0;
        for (const char* k : keys) {
            // The peer composes the same name before its lookup.
            std::string composed(unit->sources[0].name);
            composed += '_';
            composed += k;
            composed += ".mot";
            auto it = map.find(composed);
            sumMap += it == map.end() ? 0 : reinterpret_cast<uintptr_t>(it->second);
        }
        benchmark::DoNotOptimize(sumMap);
        auto t2 = Clock::now();
        if (sumOurs != sumMap || sumOurs == 0) state.SkipWithError("the two lookups disagree");
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["vs_unordered_map"] = ours > 0 ? theirs / ours : 0;
    state.counters["ns_per_lookup"] = ours * 1e9 / (static_cast<double>(keys.size()) * state.iterations());
    unit->release();
    AnimationActor::setServices({});
}
BENCHMARK(BM_FindMotionFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1000 ready units, each with three motion nodes (its root and two playing
// leaves), running update, processEvents and updatePost. The program-wide
// pool holds 1024 nodes, so the units live in four groups of 250 and a
// frame is the sum of the four groups' frames.
void BM_ThousandUnitsFrame(benchmark::State& state)
{
    constexpr int kGroups = 4;
    constexpr int kPerGroup = 250;
    CountingHeap& heap = gameHeap();
    installActor();
    if (!allocationHooksCount(heap)) state.SkipWithError("the allocation hooks count nothing");
    static const char motion[] = "motion";
    std::vector<BenchEntity> entities(kPerGroup);
    std::vector<std::unique_ptr<AnimationUnit>> units;
    for (int i = 0; i < kPerGroup; ++i) units.push_back(std::make_unique<AnimationUnit>());
    uint64_t allocations = 0, frames = 0;
    double total = 0;
    for (auto _ : state) {
        double frame = 0;
        for (int g = 0; g < kGroups; ++g) {
            for (int i = 0; i < kPerGroup; ++i) {
                entities[i].model.objectId = kObjectId;
                if (!units[i]->setup(entities[i].entity(), Hw::cFilePackage())) state.SkipWithError("setup failed");
                units[i]->setReady(true);
                units[i]->startMotion<ClockLeaf>(motion, "a", 0, 0.0f, 1.0f, 0x400 | 0x100, 0.0f, 1.0f);
                units[i]->startMotion<ClockLeaf>(motion, "b", 1, 0.2f, 0.5f, 0x400, 0.0f, 1.0f);
            }
            const uint64_t heapBefore = heap.allocations.load(), mallocBefore = mallocCount().load();
            auto t0 = Clock::now();
            for (auto& u : units) {
                u->update();
                u->processEvents();
                u->updatePost();
            }
            auto t1 = Clock::now();
            allocations += heap.allocations.load() - heapBefore + mallocCount().load() - mallocBefore;
            frame += seconds(t0, t1);
            for (auto& u : units) u->release();
        }
        ++frames;
        total += frame;
        state.SetIterationTime(frame);
    }
    state.counters["ms_per_frame"] = total * 1e3 / static_cast<double>(frames);
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    AnimationActor::setServices({});
}
BENCHMARK(BM_ThousandUnitsFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
