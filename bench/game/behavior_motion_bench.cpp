// The actors' per-frame motion services: 200 actors each running
// updateMotionCollisions with four active sequence windows (the collisions
// reused frame after frame, as in a fight), and 10^6 isMotionEventFrame
// queries. No peer: the time of one iteration is the time of one such set.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationUnit.h"
#include "animation/NodePool.h"
#include "battle/BattleServices.h"
#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "lib/qtxtools/MotionWriter.h"
#include "lib/qtxtools/PackageWriter.h"
#include "lib/qtxtools/SequenceWriter.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

std::string motionImage()
{
    qtxtools::MotionDescription d;
    d.frameCount = 121;
    d.tracks.push_back(qtxtools::MotionTrack::constantValue(-1, 0, 0.0f));
    const std::vector<uint8_t> bytes = qtxtools::writeMotion(d);
    return {bytes.begin(), bytes.end()};
}

// Four attack windows over the whole motion: a sphere, a capsule, a box
// and a cylinder on the object.
std::string sequenceImage()
{
    qtxtools::SequenceTrackSpec track;
    track.name = "AttackTrack";
    for (const char* shape : {"0", "1", "2", "4"})
        track.entries.push_back({{"No", "4"}, {"Shape", shape}, {"StartTime", "0"}, {"EndTime", "2"}, {"Dir", "7"}});
    const std::vector<uint8_t> bytes = qtxtools::writeSequenceFile({track});
    return {bytes.begin(), bytes.end()};
}

class BenchActor : public Behavior {
public:
    BenchActor()
    {
        animationSlots = new AnimationSlotList;
        collisions = new CollisionList;
    }
};

struct Scene {
    std::vector<uint8_t> bytes;
    Hw::cFilePackage package;
    std::vector<std::unique_ptr<Entity>> entities;
    std::vector<BenchActor*> actors;

    explicit Scene(int count)
    {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(32) << 20, &global, "GLOBAL");
        if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(64) << 20, &global, "SCENE");
        static bool once = [] {
            installEntityHooks();
            initializeAnimationSystem(&g_GlobalHeap);
            return BattleCollisionManager::create(&g_SceneWorkHeap);
        }();
        (void)once;
        qtxtools::PackageWriter writer;
        writer.add("em0010_a100.mot", motionImage());
        writer.add("em0010_a100_0_seq.bxm", sequenceImage());
        writer.build(bytes);
        package.setArchive(0, bytes.data(), bytes.size());
        for (int i = 0; i < count; ++i) {
            entities.push_back(std::make_unique<Entity>());
            Entity* e = entities.back().get();
            auto* actor = new BenchActor;
            actor->objectId = 0x20010u;
            actor->entity = e;
            e->obj = actor;
            e->behavior = actor;
            e->animation = new AnimationUnit;
            e->animation->setup(e, package);
            e->animation->setReady(true);
            e->animation->state |= AnimationUnit::kStateFixedStep;
            actor->playMotionByFileName(package, "em0010_a100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
            e->animation->update();
            actors.push_back(actor);
        }
    }
    ~Scene()
    {
        for (size_t i = 0; i < actors.size(); ++i) {
            actors[i]->releaseCollisions();
            delete actors[i]->getAnimationSlotList();
            actors[i]->animationSlots = nullptr;
            entities[i]->animation->release();
            delete entities[i]->animation;
            entities[i]->obj = nullptr;
            entities[i]->behavior = nullptr;
            delete actors[i];
        }
    }
};

void BM_UpdateMotionCollisions200(benchmark::State& state)
{
    Scene scene(200);
    for (BenchActor* a : scene.actors) a->updateMotionCollisions();
    if (scene.actors[0]->getCollisions()->count != 4) state.SkipWithError("expected four collisions");
    for (auto _ : state)
        for (BenchActor* a : scene.actors) a->updateMotionCollisions();
}
BENCHMARK(BM_UpdateMotionCollisions200)->Unit(benchmark::kMicrosecond);

void BM_IsMotionEventFrameMillion(benchmark::State& state)
{
    Scene scene(1);
    BenchActor* actor = scene.actors[0];
    Behavior::AnimationSlot* slot = actor->findAnimationSlot(1);
    slot->previousTime = 0.25f;
    actor->applyMotionNodeValue(1, 0.5f);
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) hits += actor->isMotionEventFrame(1, float(i % 60)) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_IsMotionEventFrameMillion)->Unit(benchmark::kMillisecond);

}  // namespace
