// The five update passes over 2000 actors with trivial bodies, on the
// engine's five job workers, against tbb::parallel_for calling the same
// gates and bodies over the same actors (vs_tbb = peer time / ours). Both
// sides alternate in each iteration; all actors sit in one bucket, so both
// do the same work with one join per pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "behavior/Behavior.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/thread/Thread.h"

void tbbParallelForActors(int count, void (*work)(int index, uintptr_t context), uintptr_t context);

namespace {

using Clock = std::chrono::steady_clock;

class TrivialBehavior : public Behavior {
public:
    void preUpdate() override { ++counter; }
    void update() override { ++counter; }
    void postUpdate() override { ++counter; }
    void lateUpdate() override { ++counter; }
    void lastUpdate() override { ++counter; }
    uint32_t counter = 0;
};

struct PeerContext {
    std::vector<TrivialBehavior*>* actors;
    BehaviorSystem::Pass pass;
};

void peerWork(int i, uintptr_t context)
{
    const auto& c = *reinterpret_cast<const PeerContext*>(context);
    BehaviorSystem::runOne(c.pass, (*c.actors)[size_t(i)]);
}

void BM_UpdatePasses2000(benchmark::State& state)
{
    auto& global = Hw::cHeapGlobal::GetInstance();
    if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
    if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(64) << 20, &global, "SCENE");
    if (!Hw::ThreadEnvironment::isInitialized()) Hw::ThreadEnvironment::initialize(16);
    if (!Hw::mainJobs.isInitialized())
        Hw::JobManager::initialize(&Hw::mainJobs, 5, nullptr, &g_SceneWorkHeap, nullptr, nullptr, nullptr, nullptr);

    constexpr int kActors = 2000;
    BehaviorSystem system;
    system.initialize(&g_SceneWorkHeap);
    std::vector<std::unique_ptr<Entity>> entities;
    std::vector<TrivialBehavior*> actors;
    for (int i = 0; i < kActors; ++i) {
        entities.push_back(std::make_unique<Entity>());
        auto* b = new TrivialBehavior;
        b->entity = entities.back().get();
        b->objectId = 0x90000u;
        b->updatePriority = b->previousPriority = 0;
        system.addBehavior(b);
        actors.push_back(b);
    }
    using Pass = BehaviorSystem::Pass;
    Clock::duration ours{}, peer{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        system.preUpdateAll();
        system.updateAll();
        system.postUpdateAll();
        system.lateUpdateAll();
        system.lastUpdateAll();
        const auto t1 = Clock::now();
        for (Pass pass : {Pass::kPre, Pass::kUpdate, Pass::kPost, Pass::kLate, Pass::kLast}) {
            PeerContext context{&actors, pass};
            tbbParallelForActors(kActors, &peerWork, reinterpret_cast<uintptr_t>(&context));
        }
        const auto t2 = Clock::now();
        ours += t1 - t0;
        peer += t2 - t1;
    }
    state.counters["ms_per_frame"] =
        std::chrono::duration<double, std::milli>(ours).count() / double(state.iterations());
    state.counters["vs_tbb"] = double(peer.count()) / double(ours.count());
    for (TrivialBehavior* b : actors) system.destroyBehavior(b);
    system.finalize();
}
BENCHMARK(BM_UpdatePasses2000)->Unit(benchmark::kMicrosecond);

}  // namespace
