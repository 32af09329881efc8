// Debris hulls and the contact impact hook.
#include <benchmark/benchmark.h>

#include <LinearMath/btConvexHullComputer.h>

#include <chrono>
#include <vector>

#include "bench_world.h"
#include "havok/collision/DebrisHull.h"
#include "havok/collision/EffectCollisionMaterial.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyList.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/collision/RigidMaterialTable.h"
#include "lib/qtxtools/BrdWriter.h"
#include "model/Obj.h"
#include "system/mem/ResourceHeaps.h"

namespace {

std::vector<Hw::cVec4> cloud(uint32_t n, uint32_t seed, float spread = 1.0f)
{
    std::vector<Hw::cVec4> v(n);
    for (auto& p : v) {
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return (float((seed >> 8) & 0xFFFF) / 65535.0f * 2.0f - 1.0f) * spread;
        };
        p = Hw::cVec4{{next(), next(), next()}, 1.0f};
    }
    return v;
}

// The 8-point support hull of 10k points against Bullet's full hull.
void BM_SupportHull10k(benchmark::State& state)
{
    const auto pts = cloud(10000, 7);
    std::vector<float> coords;
    for (const auto& p : pts) coords.insert(coords.end(), {p.x, p.y, p.z});
    size_t sink = 0;
    auto ours = [&] {
        Hw::cVec3 c{0, 0, 0};
        for (const auto& p : pts) c.x += p.x, c.y += p.y, c.z += p.z;
        c = {c.x / pts.size(), c.y / pts.size(), c.z / pts.size()};
        std::vector<Hw::cVec4> support(8);
        DebrisHull::findSupport(pts.data(), static_cast<uint32_t>(pts.size()), c, pts[0], support.data());
        DebrisHull::removeDuplicates(support);
        sink += support.size();
    };
    auto peer = [&] {
        btConvexHullComputer hull;
        hull.compute(coords.data(), 3 * sizeof(float), static_cast<int>(pts.size()), 0.0f, 0.0f);
        sink += hull.vertices.size();
    };
    const auto t = benchworld::alternate(state, ours, peer);
    benchmark::DoNotOptimize(sink);
    state.counters["vs_bullet"] = t.peerNs / t.oursNs;
}
BENCHMARK(BM_SupportHull10k)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 20 bodies of 200 vertices merged into one debris body.
void BM_CreateDebris20x200(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    cModelBase owner;
    if (!owner.partsBlock.create(20, 1)) {
        state.SkipWithError("no parts");
        return;
    }
    std::vector<phys::Shape*> shapes;
    for (uint32_t i = 0; i < 20; ++i) {
        owner.parts()[i].worldMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {float(i) * 0.5f, 0, 0, 1}}};
        std::vector<phys::Vec3> v;
        for (const auto& p : cloud(200, 100 + i, 0.4f)) v.push_back({p.x, p.y, p.z});
        shapes.push_back(phys::Shape::createConvexVertices(v.data(), 200));
    }
    for (auto _ : state) {
        RigidBodyList list;
        for (uint32_t i = 0; i < 20; ++i) {
            phys::RigidBodyInfo info;
            info.mass = 1.0f;
            RigidBody out;
            shapes[i]->addReference();
            manager->createFromShape(out, info, shapes[i], Hw::cVec4{{float(i) * 0.5f, 0, 0}, 1}, {0, 0, 0}, false);
            RigidBodyList::ConnectWords w;
            w.partIndex = static_cast<int32_t>(i);
            list.connect(out.get(), w);
        }
        const auto t0 = std::chrono::steady_clock::now();
        const bool made = list.createDebris(owner, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        if (!made) state.SkipWithError("createDebris failed");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        list.clear();
        HavokWorld::flushRemovals();
    }
    for (phys::Shape* s : shapes) s->removeReference();
}
BENCHMARK(BM_CreateDebris20x200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// 300 contacts between actor bodies and the stage through the hook.
int gActor = 0;
void BM_Contacts300(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    if (!g_SceneWorkHeap.isCreated())
        g_SceneWorkHeap.create(std::size_t(4) << 20, &Hw::cHeapGlobal::GetInstance(), "SCENE");
    const auto image = qtxtools::writeEffectCollisionBxm(qtxtools::defaultEffectCollisionTable());
    EffectCollisionMaterial::createFromImage(image.data(), static_cast<uint32_t>(image.size()));
    PhysicsOwner::Services s = PhysicsOwner::services();
    s.entityFromHandle = [](uint32_t h) { return h == 0x100 ? reinterpret_cast<Entity*>(&gActor) : nullptr; };
    s.handleOfEntity = [](const Entity* e) { return e ? 0x100u : 0u; };
    s.objIdOfEntity = [](Entity*) { return 0x20010u; };
    s.postImpactSounds = [](const PhysicsOwner::ImpactSoundRecord& r) { benchmark::DoNotOptimize(&r); };
    s.requestEffectAtPosition = [](uint32_t h, uint32_t l, const Hw::cVec4& p) { benchmark::DoNotOptimize(h + l + p.x); };
    PhysicsOwner::setServices(s);
    std::vector<phys::RigidBody*> actors, stage;
    for (int i = 0; i < 300; ++i) {
        phys::Shape* sphere = phys::Shape::createSphere(0.5f);
        phys::RigidBodyInfo info;
        info.shape = sphere;
        for (auto* list : {&actors, &stage}) {
            phys::RigidBody* b = phys::RigidBody::create(info);
            RigidBodyUtil::attachUserData(b);
            RigidBodyUtil::getUserData(b)->initDefaults();
            RigidBodyUtil::getUserData(b)->setField(RigidBodyUserData::kMainAttrValue, uint32_t(i % 6));
            RigidBodyUtil::getUserData(b)->setFloat(RigidBodyUserData::kMass, float(i % 50));
            list->push_back(b);
        }
        RigidBodyUtil::setOwnerBehavior(actors.back(), reinterpret_cast<Entity*>(&gActor));
        sphere->removeReference();
    }
    for (auto _ : state) {
        for (auto* b : actors) RigidBodyUtil::getUserData(b)->setField(RigidBodyUserData::kImpactEffect, 0);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 300; ++i) onRigidBodyContact(actors[i], stage[i], {0, 1, 0}, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    for (auto* b : actors) b->removeReference();
    for (auto* b : stage) b->removeReference();
    EffectCollisionMaterial::destroy();
    PhysicsOwner::setServices({});
}
BENCHMARK(BM_Contacts300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
