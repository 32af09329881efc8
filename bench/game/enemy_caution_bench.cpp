// The caution update of 100 enemies for one frame (sight casts excluded:
// the cast manager does not run, so every request is dropped and every
// check finds no result). The player stands inside the wide cone of half
// of them. No peer: the figure is checked against its own budget
// (0.2 ms per frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "behavior/BehaviorSystem.h"
#include "behavior/EnemyCautionState.h"
#include "behavior/Entity.h"
#include "behavior/Signal.h"
#include "enemy/BehaviorEmBase.h"
#include "game_bench_heaps.h"
#include "managers/AlertPhaseState.h"
#include "managers/GameWork.h"

namespace {

constexpr uint32_t kEnemyId = 0x20090u, kPlayerId = 0x90010u;

class BenchEnemy : public BehaviorEmBase {
public:
    static Behavior* make(uint32_t) { return new BenchEnemy; }
    bool setup() override { return true; }
    bool canChangeCautionLevel() override { return false; }  // levels stay put
};

bool stubLoad(uint32_t, uint32_t, Hw::cFilePackage& out)
{
    out = Hw::cFilePackage();
    return true;
}

float idWord(int32_t id)
{
    float f;
    std::memcpy(&f, &id, sizeof(f));
    return f;
}

void BM_CautionUpdate100(benchmark::State& state)
{
    gamebench::ensureHeaps();
    createSignalManager();
    SceneBehaviorSystem::initialize();
    EntitySystem& system = EntitySystem::instance();
    system.initialize();
    EntitySystem::setDataLoader(&stubLoad);
    BehaviorSystem::registerClass(kEnemyId, &BenchEnemy::make);
    PlayerManager::create();
    SituationManager::create(&g_SceneWorkHeap);
    {
        Entity* player = system.createEntity(nullptr, kPlayerId, nullptr);
        PlayerManager::getInstance()->setPlayerEntity(player);
        player->getBehavior()->setPosition({{0.0f, 0.0f, 0.0f}, 1.0f});
        std::vector<float> rows;
        for (int32_t id = 1; id <= 4; ++id) {
            const float r[9] = {idWord(id), 0.0f, 30.0f, 0.5f, 0.3f, 8.0f, 1.5f, 0.6f, 25.0f};
            rows.insert(rows.end(), r, r + 9);
        }
        constexpr int kEnemies = 100;
        std::vector<cEnemyCautionStateManager> managers(kEnemies);
        for (int i = 0; i < kEnemies; ++i) {
            Entity* e = system.createEntity(nullptr, kEnemyId, nullptr);
            // Half face the player from 15 units away, half look away.
            const float z = (i % 2 == 0) ? -15.0f : 15.0f;
            e->getBehavior()->setPosition({{static_cast<float>(i % 10), 0.0f, z}, 1.0f});
            managers[i].initialize(e, -1, rows.data(), 4);
            managers[i].setLevel(1 + i % 4);
        }
        for (auto _ : state) {
            for (cEnemyCautionStateManager& m : managers) m.update();
            benchmark::ClobberMemory();
        }
        state.counters["frame_ms"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    system.releaseAll();
    AlertPhaseState::instance().reset();
    SituationManager::destroy();
    PlayerManager::destroy();
    BehaviorSystem::unregisterClass(kEnemyId);
    EntitySystem::setDataLoader(nullptr);
    system.finalize();
    SceneBehaviorSystem::finalize();
    destroySignalManager();
}
BENCHMARK(BM_CautionUpdate100)->Unit(benchmark::kMicrosecond);

}  // namespace
