// Collision set-up and part following.
//  - `RigidBodyCollision::setup` of the 50-body actor file (records,
//    listeners, layers, binding to the owner's parts, into the world) and
//    its release: ms_per_setup, against the target of 1 ms.
//  - `followObjectParts` over 50 keyframed bodies whose target moves every
//    frame (velocities computed and set): us_per_frame, against 50 us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "actor_system.h"
#include "bench_world.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/world/HkDataManager.h"
#include "lib/qtxtools/CollisionWriter.h"
#include "lib/qtxtools/PackageWriter.h"
#include "model/Obj.h"
#include "system/file/FilePackage.h"
#include "system/math/Matrix.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace cf = CollisionFormat;
using qtxtools::CollisionWriter;

// The one owner of the benchmarks, reached through the owner hooks.
cObj& owner()
{
    static cObj obj;
    static uint32_t group = 5;
    obj.systemGroupRecord = &group;
    obj.objectId = 0x20010;
    return obj;
}

Entity* ownerEntity()
{
    static bool installed = [] {
        PhysicsOwner::Services s;
        s.objOfEntity = [](Entity*) { return &owner(); };
        s.objIdOfEntity = [](Entity*) { return owner().objectId; };
        s.handleOfEntity = [](const Entity* e) { return e ? 1u : 0u; };
        PhysicsOwner::setServices(s);
        return true;
    }();
    (void)installed;
    static int standIn = 0;
    return reinterpret_cast<Entity*>(&standIn);
}

// The actor file, its bodies on model parts (`parts`) or on the object root.
struct ActorFile {
    std::vector<uint8_t> package;
    Hw::cFilePackage view;
    const void* data = nullptr;
    uint32_t size = 0;
    explicit ActorFile(bool parts)
    {
        cf::System s = benchworld::actorSystem();
        for (uint32_t i = 0; i < s.bodies.size(); ++i) {
            if (!parts) s.bodies[i].name = "em0010_part" + std::to_string(i) + ".hvk";
            s.bodies[i].gravityFactor = 0.0f;
        }
        std::vector<uint8_t> bytes;
        CollisionWriter::write(s, bytes);
        qtxtools::PackageWriter writer;
        writer.addWithExtension("em0010_col.hkx", "hkx", std::string(bytes.begin(), bytes.end()));
        writer.build(package);
        view.setArchive(0, package.data(), package.size());
        data = view.getFileData(Hw::cFilePackage::makeIndex(0, 0));
        size = static_cast<uint32_t>(bytes.size());
        HkDataManager::getInstance()->registerPackage(view);
    }
    ~ActorFile() { HkDataManager::getInstance()->unregisterPackage(view); }
};

void BM_Setup50Bodies(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    ActorFile file(true);
    double ns = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            RigidBodyCollision collection;
            if (!collection.setup(ownerEntity(), file.data, file.size)) state.SkipWithError("set-up failed");
            benchmark::DoNotOptimize(collection.getBodyCount());
        }
        HavokWorld::flushRemovals();
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    state.counters["ms_per_setup"] = ns / double(state.iterations()) * 1e-6;
    state.counters["target_ms"] = 1.0;
}
BENCHMARK(BM_Setup50Bodies)->Unit(benchmark::kMicrosecond);

void BM_FollowObjectParts50Bodies(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    ActorFile file(false);
    RigidBodyCollision collection;
    if (!collection.setup(ownerEntity(), file.data, file.size)) state.SkipWithError("set-up failed");
    collection.setKeyframedWithParams(0);
    cObj& obj = owner();
    uint32_t frame = 0;
    double ns = 0;
    for (auto _ : state) {
        // The target moves and turns every frame, so every body gets new
        // velocities.
        MatrixRotationY(&obj.worldMatrix, 0.01f * float(frame % 100));
        obj.worldMatrix.m[3][0] = 0.01f * float(frame % 100);
        ++frame;
        auto t0 = Clock::now();
        collection.followObjectParts(&obj);
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    state.counters["us_per_frame"] = ns / double(state.iterations()) * 1e-3;
    state.counters["target_us"] = 50.0;
    collection.removeFromWorld();
    HavokWorld::flushRemovals();
}
BENCHMARK(BM_FollowObjectParts50Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
