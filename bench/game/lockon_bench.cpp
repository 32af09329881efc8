// The lock-on searches: selectTarget over 256 records of 100 actors with
// answers from memory in place of casts, camera and actors (the time of one
// iteration is one selection); and the candidate quicksort of 128 entries
// against std::sort of the same entries by key, both alternated in each
// iteration (vs_std_sort = std::sort time / ours).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "behavior/Entity.h"
#include "behavior/EntityHandle.h"
#include "game_bench_heaps.h"
#include "managers/LockonTarget.h"

namespace {

using Clock = std::chrono::steady_clock;

using gamebench::ensureHeaps;

// Actors by their entity's variation word; nothing blocks, everything is a
// plain actor.
class MemoryServices final : public LockonServices {
public:
    std::vector<Hw::cVec4> positions;
    const Hw::cVec4& at(Entity* e) const { return positions[e->variation]; }

    bool castRay(const Hw::cVec3&, const Hw::cVec3&, uint32_t, uint32_t, const char*, bool, Entity* o[2]) override
    {
        o[0] = o[1] = nullptr;
        return false;
    }
    bool castSphere(const Hw::cVec3&, const Hw::cVec3&, float, uint32_t, uint32_t, const char*) override
    {
        return false;
    }
    bool phaseGroupCorD() override { return false; }
    void project(Hw::cVec4* out, const Hw::cVec4& p) override
    {
        *out = Hw::cVec4{{960.0f + 100.0f * p.x / std::max(p.z, 0.1f), 540.0f - 100.0f * p.y, 0.5f}, p.z};
    }
    float screenWidth() override { return 1920.0f; }
    float screenHeight() override { return 1080.0f; }
    bool partMatrix(Entity* e, uint16_t, Hw::cMatrix* out) override
    {
        const Hw::cVec4& p = at(e);
        *out = Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {p.x, p.y, p.z, 1}}};
        return true;
    }
    Hw::cVec4 position(Entity* e) override { return at(e); }
    Hw::cMatrix rotation(Entity*) override { return Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
    bool hasBehavior(Entity*) override { return true; }
    bool targetingEnabled(Entity*) override { return true; }
    bool isFinished(Entity*) override { return false; }
    float yawTo(Entity* e, const Hw::cVec4& p) override { return std::atan2(p.x - at(e).x, p.z - at(e).z); }
    Hw::cVec4 targetPartsPosition(Entity* e) override { return at(e); }
    Hw::cVec4 targetPoint(Entity* e) override { return at(e); }
    bool isLockonBlocked(Entity*, const Hw::cVec4&, const Hw::cVec4&, const LockonTarget&) override { return false; }
    bool isComboTarget(Entity*) override { return false; }
    bool isDiveKillTarget(Entity*) override { return false; }
    float rangeOffset3(Entity*) override { return 0.0f; }
    uint32_t collisionGroup(Entity*) override { return 0; }
};

void BM_LockonSelectTarget(benchmark::State& state)
{
    ensureHeaps();
    constexpr int kActors = 100;
    MemoryServices services;
    std::vector<std::unique_ptr<Entity>> entities;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
    for (int i = 0; i <= kActors; ++i) {
        entities.push_back(std::make_unique<Entity>());
        Entity* e = entities.back().get();
        e->variation = static_cast<uint32_t>(i);
        e->handle = EntityHandle(EntityHandleTable::instance().allocate(e));
        services.positions.push_back(i == 0 ? Hw::cVec4{{0, 0, 0}, 1} : Hw::cVec4{{spread(rng), 0, spread(rng)}, 1});
    }
    setLockonServices(&services);
    LockonTargetTable table;
    table.setup();
    for (uint32_t r = 0; r < LockonTargetTable::kRecords; ++r) {
        LockonTarget t;
        const float off[4] = {0, 0.5f * float(r % 3), 0, 0};
        t.set(1, entities[1 + r % kActors].get(), LockonTarget::kOwnMatrix, off, uint16_t(r % 3), 30.0f, 15.0f,
              int32_t(r % 4), 0);
        table.add(t);
    }
    for (auto _ : state) benchmark::DoNotOptimize(table.selectTarget(entities[0].get(), 0.3f, 0.8f, 2.0f));
    table.cleanup();
    setLockonServices(nullptr);
    for (auto& e : entities) EntityHandleTable::instance().release(e->handle.value());
}
BENCHMARK(BM_LockonSelectTarget)->Unit(benchmark::kMicrosecond);

void BM_LockonCandidateSort(benchmark::State& state)
{
    constexpr int kEntries = 128;
    constexpr int kRounds = 200;
    std::vector<LockonTargetTable::Candidate> source(kEntries);
    std::mt19937 rng(5);
    // Squared distances with repeats, as two points of one actor give.
    for (auto& c : source) c.key = float(rng() % 64) * 0.25f;
    std::vector<LockonTargetTable::Candidate> ours, peer;
    Clock::duration oursTime{}, peerTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            ours = source;
            LockonTargetTable::sortCandidates(ours.data(), 0, kEntries - 1);
            benchmark::DoNotOptimize(ours.data());
        }
        auto t1 = Clock::now();
        for (int r = 0; r < kRounds; ++r) {
            peer = source;
            std::sort(peer.begin(), peer.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
            benchmark::DoNotOptimize(peer.data());
        }
        auto t2 = Clock::now();
        for (int i = 0; i < kEntries; ++i)
            if (ours[i].key != peer[i].key) state.SkipWithError("the two sorts disagree");
        oursTime += t1 - t0;
        peerTime += t2 - t1;
    }
    state.counters["vs_std_sort"] = double(peerTime.count()) / double(oursTime.count());
}
BENCHMARK(BM_LockonCandidateSort)->Unit(benchmark::kMicrosecond);

}  // namespace
