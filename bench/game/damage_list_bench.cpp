// Breakable stage objects (no peer):
//  - one frame of 200 objects, each a damage rigid list whose body takes a
//    hit every frame: applyHits and update of every list;
//  - 10^5 command strings of five tokens run through the level-command
//    interpreter.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../havok/bench_world.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "behavior/Signal.h"
#include "havok/collision/DamageRigidList.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HkDataManager.h"
#include "lib/qtxtools/CollisionWriter.h"
#include "lib/qtxtools/DamageRigidListWriter.h"
#include "lib/qtxtools/PackageWriter.h"
#include "system/file/FilePackage.h"

namespace {

bool stubLoad(uint32_t, uint32_t, Hw::cFilePackage& out)
{
    out = Hw::cFilePackage();
    return true;
}

// The scene: heaps, world, entity system and one registered collision file.
struct Scene {
    std::vector<uint8_t> packageBytes;
    Hw::cFilePackage package;
    const void* collisionFile = nullptr;

    Scene()
    {
        benchworld::ensureGameWorld();
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(64) << 20, &global, "SCENE");
        if (!g_SignalHeap.isCreated()) g_SignalHeap.create(std::size_t(1) << 20, &global, "SIGNAL");
        installEntityHooks();
        EntityHandleTable::instance().initialize();
        createSignalManager();
        SceneBehaviorSystem::initialize();
        EntitySystem::instance().initialize();
        EntitySystem::setDataLoader(&stubLoad);

        CollisionFormat::System s;
        const uint32_t box = qtxtools::CollisionWriter::addBox(s, {0.25f, 0.25f, 0.25f});
        qtxtools::CollisionWriter::addActorBody(s, "body", 1, box, 1.0f, {0, 1, 0});
        qtxtools::CollisionWriter::addActorBody(s, "piece", 1, box, 1.0f, {0, 1, 0});
        std::vector<uint8_t> col;
        std::string error;
        qtxtools::CollisionWriter::write(s, col, &error);
        qtxtools::PackageWriter writer;
        writer.addWithExtension("crate_col", "hkx", std::string(col.begin(), col.end()));
        writer.build(packageBytes);
        package.setArchive(0, packageBytes.data(), packageBytes.size());
        HkDataManager::getInstance()->registerPackage(package);
        collisionFile = package.getFileData(Hw::cFilePackage::makeIndex(0, 0));
    }
    ~Scene()
    {
        EntitySystem::instance().releaseAll();
        EntitySystem::setDataLoader(nullptr);
        EntitySystem::instance().finalize();
        SceneBehaviorSystem::finalize();
        destroySignalManager();
        HavokWorld::flushRemovals();
        HkDataManager::getInstance()->unregisterPackage(package);
    }
};

// A breakable object: its entity, bodies and list.
struct Crate {
    Entity* entity = nullptr;
    std::unique_ptr<RigidBodyCollision> bodies;
    std::vector<uint8_t> file;
    std::unique_ptr<DamageRigidList> list;
    phys::RigidBody* body = nullptr;
};

std::unique_ptr<Crate> makeCrate(const Scene& scene, const std::string& command)
{
    auto c = std::make_unique<Crate>();
    c->entity = EntitySystem::instance().createEntity(nullptr, 0x90010u, nullptr);
    c->bodies = std::make_unique<RigidBodyCollision>();
    if (c->entity == nullptr || !c->bodies->load(reinterpret_cast<uintptr_t>(scene.collisionFile))) return nullptr;
    for (phys::RigidBody* b : c->bodies->getPhysicsSystem()->getRigidBodies()) {
        RigidBodyUtil::attachUserData(b);
        RigidBodyUtil::getUserData(b)->initDefaults();
    }
    qtxtools::DamageRigidListSpec spec;
    qtxtools::DamageUnitSpec u;
    qtxtools::DamageLevelSpec l0, l1;
    l0.hp = 1.0e9f;
    l0.bodies = {"body"};
    l0.command = command;
    l1.hp = 10.0f;
    l1.bodies = {"piece"};
    u.levels = {l0, l1};
    spec.units = {u};
    c->file = qtxtools::writeDamageRigidList(spec);
    c->list = std::make_unique<DamageRigidList>();
    c->list->load(c->entity->getHandle(), c->file.data(), uint32_t(c->file.size()), c->bodies.get());
    c->body = c->bodies->findBodyByName("body").get();
    return c;
}

void BM_Frame200Breakables(benchmark::State& state)
{
    Scene scene;
    std::vector<std::unique_ptr<Crate>> crates;
    for (int i = 0; i < 200; ++i) {
        crates.push_back(makeCrate(scene, ""));
        if (!crates.back()) {
            state.SkipWithError("no crate");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& c : crates) {
            RigidBodyUserData* r = RigidBodyUtil::getUserData(c->body);
            r->setField(RigidBodyUserData::kHitKind, 1);
            r->setFloat(RigidBodyUserData::kHitDamage, 1.0f);
        }
        state.ResumeTiming();
        int32_t hits = 0;
        for (auto& c : crates) {
            hits += c->list->applyHits();
            c->list->update();
        }
        benchmark::DoNotOptimize(hits);
    }
    crates.clear();
}
BENCHMARK(BM_Frame200Breakables)->Unit(benchmark::kMicrosecond);

void BM_Parse100000Commands(benchmark::State& state)
{
    Scene scene;
    std::unique_ptr<Crate> crate = makeCrate(scene, "MDEL0A RTIME3C BULLET CUTOFF RECONST");
    if (!crate) {
        state.SkipWithError("no crate");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i) crate->list->runLevelCommands(0, 0);
    crate.reset();
}
BENCHMARK(BM_Parse100000Commands)->Unit(benchmark::kMillisecond);

}  // namespace
