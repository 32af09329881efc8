// The actor's per-frame services (no peer):
//  - the animation step of 200 actors, each with four looping motions in
//    four animation slots (slot bookkeeping, the controller's frame, the
//    retire passes and the motion-flag refresh). The node pool holds 1024
//    motion nodes in all (a root and four plays per actor), so 200 is the
//    most it takes (time / 200 is the cost of one actor);
//  - the hit collection over 64 attack collisions with 4 contacts each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationUnit.h"
#include "animation/NodePool.h"
#include "battle/Collision.h"
#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "lib/qtxtools/MotionWriter.h"
#include "lib/qtxtools/PackageWriter.h"
#include "model/ObjId.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

void ensureServiceHeaps()
{
    static bool done = [] {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(512) << 20, "ALL RESOURCE");
        if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(64) << 20, &global, "GLOBAL");
        if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(256) << 20, &global, "SCENE");
        installEntityHooks();
        return true;
    }();
    (void)done;
}

std::string walkMotion()
{
    qtxtools::MotionDescription d;
    d.frameCount = 61;
    std::vector<float> z;
    for (uint16_t f = 0; f < d.frameCount; ++f) z.push_back(0.05f * f);
    d.tracks.push_back(qtxtools::MotionTrack::constantValue(-1, 0, 0.0f));
    d.tracks.push_back(qtxtools::MotionTrack::frameFloat(-1, 2, z));
    const std::vector<uint8_t> bytes = qtxtools::writeMotion(d);
    return std::string(bytes.begin(), bytes.end());
}

struct Actor {
    Entity entity;
    Behavior behavior;
};

void BM_UpdateAnimation200x4(benchmark::State& state)
{
    ensureServiceHeaps();
    constexpr int kActors = 200;
    constexpr uint32_t kId = 0x20010;
    char name[16] = {};
    objIdToString(name, sizeof name, static_cast<eObjId>(kId), 0);
    qtxtools::PackageWriter writer;
    const std::string walk = walkMotion();
    std::string error;
    for (int m = 0; m < 4; ++m) writer.add(std::string(name) + "_m" + std::to_string(m) + ".mot", walk, &error);
    std::vector<uint8_t> bytes;
    if (!writer.build(bytes, &error)) return state.SkipWithError(error.c_str());
    const Hw::cFilePackage package(bytes.data(), bytes.size());
    // The animation system lives for this benchmark only (its fixed heap
    // must go before the heaps under it do).
    if (!initializeAnimationSystem(&g_GlobalHeap)) return state.SkipWithError("no animation system");
    struct Finalize {
        ~Finalize() { finalizeAnimationSystem(); }
    } finalize;

    std::vector<std::unique_ptr<Actor>> actors;
    for (int i = 0; i < kActors; ++i) {
        auto a = std::make_unique<Actor>();
        a->behavior.objectId = kId;
        a->behavior.entity = &a->entity;
        a->entity.obj = &a->behavior;
        a->entity.behavior = &a->behavior;
        if (!a->entity.createAnimation() || !a->entity.getAnimation()->setup(&a->entity, package))
            return state.SkipWithError("no animation unit");
        a->entity.getAnimation()->setReady(true);
        for (int m = 0; m < 4; ++m)
            if (a->behavior.startMotion(("m" + std::to_string(m)).c_str(), m, 0.0f, 0.25f, 0, float(i % 60), 1.0f) != m)
                return state.SkipWithError("a motion did not start");
        actors.push_back(std::move(a));
    }
    for (auto _ : state)
        for (auto& a : actors) a->behavior.updateAnimation();
    size_t slots = 0;
    for (auto& a : actors) slots += a->behavior.getAnimationSlotList()->count;
    state.counters["slots_per_actor"] = double(slots) / kActors;
    for (auto& a : actors) {
        a->behavior.cleanup();
        a->entity.getAnimation()->release();
        a->entity.destroyAnimation();
        a->entity.obj = nullptr;
        a->entity.behavior = nullptr;
    }
}
BENCHMARK(BM_UpdateAnimation200x4)->Unit(benchmark::kMillisecond);

void BM_CollectAttackHits64x4(benchmark::State& state)
{
    ensureServiceHeaps();
    Behavior actor;
    actor.createAttackCollisionList();
    CollisionAttackData* data = CollisionAttackData::create();
    data->record.direction = Hw::cVec4{{0.0f, 0.0f, 0.0f}, 0.0f};  // recomputed for every hit
    for (int i = 0; i < 64; ++i) {
        Collision* c = CollisionSphere::create(nullptr, 0, 0x20010);
        c->groupNumber = 1;
        c->activate();
        for (int k = 0; k < 4; ++k) {
            CollisionContact contact;
            contact.attackData = data;
            contact.hitPosition = Hw::cVec4{{float(i), 1.0f, float(k)}, 1.0f};
            contact.value = 0.5f;
            c->addContact(contact);
        }
        actor.getAttackCollisions()->push(c);
    }
    auto* out = new lib::StaticArray<HitRecord, 256>;
    for (auto _ : state) {
        out->clear();
        actor.collectAttackHits(*out, 1);
        benchmark::DoNotOptimize(out->data());
    }
    state.counters["hits"] = double(out->size());
    delete out;
    actor.cleanup();
    data->release();
}
BENCHMARK(BM_CollectAttackHits64x4)->Unit(benchmark::kMicrosecond);

}  // namespace
