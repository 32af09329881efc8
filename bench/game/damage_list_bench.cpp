// Breakable stage objects (no peer):
//  - one frame of 200 objects, each a damage rigid list whose body takes a
//    hit every frame: applyHits and update of every list;
//  - 10^5 command strings of five tokens run through the level-command
//    interpreter.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "behavior/Behavior.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "behavior/Signal.h"
#include "havok/collision/DamageRigidList.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "lib/qtxtools/CollisionWriter.h"
#include "lib/qtxtools/DamageRigidListWriter.h"
#include "lib/qtxtools/PackageWriter.h"
#include "system/file/FilePackage.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

// The scene: heaps, world, handle table and one registered collision file.
struct Scene {
    std::vector<uint8_t> packageBytes;
    Hw::cFilePackage package;
    const void* collisionFile = nullptr;
    bool ok = false;

    Scene()
    {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        if (!g_HavokHeap.isCreated()) g_HavokHeap.create(std::size_t(20) << 20, &global, "HAVOK");
        if (!g_HavokUdHeap.isCreated()) g_HavokUdHeap.create(314572, &global, "HAVOKUD");
        if (!g_HavokSmallHeap.isCreated()) g_HavokSmallHeap.create(std::size_t(8) << 20, &global, "HAVOKSMALL");
        if (!g_GlobalHeap.isCreated()) g_GlobalHeap.create(std::size_t(32) << 20, &global, "GLOBAL");
        if (!g_SceneWorkHeap.isCreated()) g_SceneWorkHeap.create(std::size_t(64) << 20, &global, "SCENE");
        if (!g_ThreadWorkHeap[0].isCreated()) g_ThreadWorkHeap[0].create(102400, &global, "THREADWORK");
        HavokWorld::setHooks({});
        ok = HavokWorld::initialize() && HavokWorld::startScene();
        if (!ok) return;
        static bool once = [] {
            installEntityHooks();
            EntityHandleTable::instance().initialize();
            return true;
        }();
        (void)once;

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
        HavokWorld::flushRemovals();
        if (HkDataManager* data = HkDataManager::getInstance()) data->unregisterPackage(package);
        HavokWorld::stopScene();
        HavokWorld::finalize();
    }
};

// A breakable object: its entity (a plain actor under a handle of its
// own), bodies and list.
struct Crate {
    std::unique_ptr<Entity> entity;
    std::unique_ptr<Behavior> actor;
    uint32_t handle = 0;
    std::unique_ptr<RigidBodyCollision> bodies;
    std::vector<uint8_t> file;
    std::unique_ptr<DamageRigidList> list;
    phys::RigidBody* body = nullptr;
    ~Crate()
    {
        list.reset();
        if (handle != 0) EntityHandleTable::instance().release(handle);
        if (entity) entity->obj = nullptr, entity->behavior = nullptr;
    }
};

std::unique_ptr<Crate> makeCrate(const Scene& scene, const std::string& command)
{
    auto c = std::make_unique<Crate>();
    c->entity = std::make_unique<Entity>();
    c->actor = std::make_unique<Behavior>();
    c->actor->entity = c->entity.get();
    c->entity->obj = c->actor.get();
    c->entity->behavior = c->actor.get();
    c->handle = EntityHandleTable::instance().allocate(c->entity.get());
    c->bodies = std::make_unique<RigidBodyCollision>();
    if (c->handle == 0 || !c->bodies->load(reinterpret_cast<uintptr_t>(scene.collisionFile))) return nullptr;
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
    c->list->load(EntityHandle(c->handle), c->file.data(), uint32_t(c->file.size()), c->bodies.get());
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
