// The enemy caution registry's frame step with a full list of 32 enemy
// managers in the evasion countdown (every enemy looked at for the nearest
// distance, the alert keepers and the end test). No peer: the time of one
// iteration is the time of one frame step.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "managers/EnemyCautionRegistry.h"

namespace {

struct BenchEnemy {
    CautionEnemyView view;
};

void frameUpdateWith32(benchmark::State& state)
{
    static BenchEnemy enemies[EnemyCautionRegistry::kCapacity];
    CautionHooks hooks;
    hooks.frameWork = [](cEnemyCautionStateManager*) {};
    hooks.describe = [](const cEnemyCautionStateManager* m, CautionEnemyView& out) {
        out = reinterpret_cast<const BenchEnemy*>(m)->view;
    };
    hooks.tell = [](cEnemyCautionStateManager*, CautionOrder) {};
    hooks.playerPosition = [](float out[3]) {
        out[0] = out[1] = out[2] = 0.0f;
        return true;
    };
    EnemyCautionRegistry::setHooks(hooks);
    EnemyCautionRegistry& registry = EnemyCautionRegistry::instance();
    registry.initialize();
    static float table[268][4] = {};
    for (int s = 0; s < 3; ++s) {
        table[262][s] = 1e9f;  // a countdown that never ends
        table[263][s] = 1e9f;
        table[264][s] = 1e9f;
    }
    table[265][0] = 1e9f;
    table[266][0] = 10.0f;
    table[266][1] = 20.0f;
    table[266][2] = 300.0f;
    table[267][0] = 1e9f;
    registry.setTuning(table, 268);
    for (uint32_t i = 0; i < EnemyCautionRegistry::kCapacity; ++i) {
        CautionEnemyView& v = enemies[i].view;
        v.alive = v.hasLevel = true;
        v.level = 2;
        v.objectId = 0x20010;
        v.position[0] = 5.0f + float(i);
        registry.add(reinterpret_cast<cEnemyCautionStateManager*>(&enemies[i]));
    }
    registry.enterAlert(false);
    registry.enterEvasion(false);
    uint32_t frames = 0;
    for (auto _ : state) {
        // The countdown runs out after about 10,000 frames: start it again.
        if (++frames % 4096 == 0) {
            registry.enterAlert(false);
            registry.enterEvasion(false);
        }
        registry.frameUpdate();
        benchmark::DoNotOptimize(registry.countdown());
    }
    state.counters["phase"] = double(registry.currentPhase());
    registry.finalize();
    EnemyCautionRegistry::setHooks(CautionHooks{});
}
BENCHMARK(frameUpdateWith32)->Unit(benchmark::kMicrosecond);

}  // namespace
