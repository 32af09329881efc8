// The caution update of 100 enemies for one frame (sight casts excluded:
// the cast manager does not run, so every request is dropped and every
// check finds no result). The player stands inside the wide cone of half
// of them. No peer: the figure is checked against its own budget
// (0.2 ms per frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "behavior/EnemyCautionState.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "game_bench_heaps.h"
#include "managers/AlertPhaseState.h"
#include "managers/GameWork.h"

namespace {

class BenchEnemy : public BehaviorEmBase {
public:
    bool setup() override { return true; }
    bool canChangeCautionLevel() override { return false; }  // levels stay put
};

float idWord(int32_t id)
{
    float f;
    std::memcpy(&f, &id, sizeof(f));
    return f;
}

template <class B>
struct Actor {
    Entity entity;
    B behavior;
    Actor()
    {
        behavior.entity = &entity;
        entity.obj = &behavior;
        entity.behavior = &behavior;
        entity.handle = EntityHandle(EntityHandleTable::instance().allocate(&entity));
    }
    ~Actor()
    {
        EntityHandleTable::instance().release(entity.handle.value());
        entity.obj = nullptr;
        entity.behavior = nullptr;
    }
};

void BM_CautionUpdate100(benchmark::State& state)
{
    gamebench::ensureHeaps();
    PlayerManager::create();
    SituationManager::create(&g_SceneWorkHeap);
    {
        Actor<Behavior> player;
        PlayerManager::getInstance()->setPlayerEntity(&player.entity);
        player.behavior.setPosition({{0.0f, 0.0f, 0.0f}, 1.0f});
        std::vector<float> rows;
        for (int32_t id = 1; id <= 4; ++id) {
            const float r[9] = {idWord(id), 0.0f, 30.0f, 0.5f, 0.3f, 8.0f, 1.5f, 0.6f, 25.0f};
            rows.insert(rows.end(), r, r + 9);
        }
        constexpr int kEnemies = 100;
        std::vector<std::unique_ptr<Actor<BenchEnemy>>> enemies;
        std::vector<cEnemyCautionStateManager> managers(kEnemies);
        for (int i = 0; i < kEnemies; ++i) {
            enemies.push_back(std::make_unique<Actor<BenchEnemy>>());
            // Half face the player from 15 units away, half look away.
            const float z = (i % 2 == 0) ? -15.0f : 15.0f;
            enemies.back()->behavior.setPosition({{static_cast<float>(i % 10), 0.0f, z}, 1.0f});
            managers[i].initialize(&enemies.back()->entity, -1, rows.data(), 4);
            managers[i].setLevel(1 + i % 4);
        }
        for (auto _ : state) {
            for (cEnemyCautionStateManager& m : managers) m.update();
            benchmark::ClobberMemory();
        }
        managers.clear();
    }
    AlertPhaseState::instance().reset();
    SituationManager::destroy();
    PlayerManager::destroy();
}
BENCHMARK(BM_CautionUpdate100)->Unit(benchmark::kMicrosecond);

}  // namespace
