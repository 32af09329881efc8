// The cut-target table's plane test over a full table, and the blade-mode
// work's model-direction push for a hundred enemies (no peer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "behavior/Entity.h"
#include "game_bench_heaps.h"
#include "managers/CutTarget.h"
#include "managers/ZangekiWork.h"

namespace {

Hw::cVec4 v4(float x, float y, float z, float w = 1.0f) { return Hw::cVec4{{x, y, z}, w}; }

// Actors standing on a line through the origin, each with its part 1 at its
// position (all within reach of the blade and on its plane); no enemies,
// no slicing, a camera looking down z.
class BenchServices : public CutTargetServices {
public:
    bool partMatrix(Entity* e, uint32_t partNo, Hw::cMatrix* out) override
    {
        if (partNo != 1) return false;
        *out = Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {xOf(e), 0.0f, 0.0f, 1}}};
        return true;
    }
    bool hasBehavior(Entity*) override { return true; }
    Hw::cVec4 position(Entity* e) override { return v4(xOf(e), 0.0f, 0.0f); }
    Hw::cMatrix matrix(Entity* e) override
    {
        return Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {xOf(e), 0.0f, 0.0f, 1}}};
    }
    Entity* player() override { return playerEntity; }
    bool cutInProgress(Entity*) override { return false; }
    bool claimOneTargetMark(Entity*) override { return true; }
    bool isEnemy(Entity*) override { return false; }
    bool debrisGroupFlagged(Entity*) override { return false; }
    void flagDebrisGroup(Entity*) override {}
    void noteDebrisTarget(Entity*) override {}
    uint32_t easyAssist() override { return 0; }
    void setBladeTimer(Entity*, float) override {}
    bool castView(const Hw::cVec3&, const Hw::cVec3&, uint32_t, Hw::cVec3*) override { return false; }
    uint32_t collisionGroup(Entity*) override { return 0; }
    void project(Hw::cVec4* out, const Hw::cVec4& p) override { *out = v4(100.0f * p.x, 100.0f * p.y, 0.5f, 10.0f); }
    Hw::cVec4 cameraEye() override { return v4(0, 0, -10); }
    Hw::cVec4 cameraUp() override { return v4(0, 1, 0, 0); }
    bool stageVariantActive() override { return false; }

    float xOf(const Entity* e) const
    {
        for (size_t i = 0; i < actors.size(); ++i)
            if (actors[i] == e) return 0.1f * static_cast<float>(i) - 1.55f;
        return 0.0f;
    }
    std::vector<Entity*> actors;
    Entity* playerEntity = nullptr;
};

void BM_CutTargetTestPlane32(benchmark::State& state)
{
    gamebench::ensureHeaps();
    std::vector<std::unique_ptr<Entity>> entities;
    BenchServices services;
    auto make = [&] {
        entities.push_back(std::make_unique<Entity>());
        Entity* e = entities.back().get();
        e->handle = EntityHandle(EntityHandleTable::instance().allocate(e));
        return e;
    };
    services.playerEntity = make();
    setCutTargetServices(&services);
    CutTargetTable& table = CutTargetTable::instance();
    table.setup();
    for (int i = 0; i < 32; ++i) {
        Entity* e = make();
        services.actors.push_back(e);
        const float x = 0.1f * static_cast<float>(i) - 1.55f;
        if (table.registerEntity(CutTarget(e, CutTarget::kBoard, 1, v4(x, 0, 0), v4(0, 0, 0, float(i)), 100.0f,
                                           0.0f, -1.0f)) < 0)
            state.SkipWithError("a registration was refused");
    }
    // The blade's plane through the origin with normal z: every target lies
    // on it, so each test walks and marks all 32.
    const Hw::cMatrix plane{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (auto _ : state) {
        table.testPlane(plane);
        benchmark::ClobberMemory();
    }
    CutTarget r;
    if (table.copyRecord(r, table.collectByKind(CutTarget::kSelectAll).back()).cutState != 1)
        state.SkipWithError("the targets were not on the plane");
    state.counters["us_per_test"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    table.cleanup();
    setCutTargetServices(nullptr);
    for (auto& e : entities) EntityHandleTable::instance().release(e->handle.value());
}
BENCHMARK(BM_CutTargetTestPlane32);

// A hundred enemies of 64 direction records each, one frame of the push.
void BM_DirectionPush100x64(benchmark::State& state)
{
    constexpr uint32_t kEnemies = 100, kRecords = 64, kStride = 112;
    std::vector<uint8_t> records(size_t(kEnemies) * kRecords * kStride);
    for (uint32_t e = 0; e < kEnemies; ++e)
        for (uint32_t r = 0; r < kRecords; ++r) {
            const float a = 0.1f * float(e * kRecords + r);
            const Hw::cVec4 d = v4(0.3f * std::sin(a), -1.0f, 0.3f * std::cos(a), 0.0f);
            std::memcpy(records.data() + (size_t(e) * kRecords + r) * kStride, &d, sizeof d);
        }
    ZangekiWork& work = ZangekiWork::instance();
    const Hw::cVec4 actor = v4(0, 0, 3), player = v4(0, 0, 0);
    uint32_t pushed = 0;
    for (auto _ : state) {
        for (uint32_t e = 0; e < kEnemies; ++e) {
            Hw::cVec4 out[3];
            pushed += work.computeDirectionPush(records.data() + size_t(e) * kRecords * kStride, kStride, kRecords,
                                                e % 80, actor, player, out);
            benchmark::DoNotOptimize(out);
        }
    }
    if (pushed == 0) state.SkipWithError("nothing was pushed");
    state.counters["ms_per_frame"] =
        benchmark::Counter(double(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectionPush100x64);

}  // namespace
