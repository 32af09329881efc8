// The physics world's frame work.
//  - Flushing 2000 queued body removals against a plain loop of Bullet's
//    btDiscreteDynamicsWorld::removeRigidBody over 2000 bodies, alternated
//    in one process: vs_bullet = Bullet's time / ours.
//  - The memory adaptor against glibc malloc on a mix of the block sizes
//    Bullet asks for: vs_malloc = malloc's time / ours.
//  - One empty frame sequence (queries, flush, sweep, characters, step):
//    us_per_frame.
//  - getContents with 512 loaded packfiles: ns_per_lookup.
//  - Creating 1000 boxes through the rigid-body manager, releasing them and
//    flushing the removals, against `new btRigidBody`, addRigidBody,
//    removeRigidBody and delete for 1000 boxes, alternated in one process:
//    vs_bullet = Bullet's time / ours.
//  - The contact events of 300 boxes resting on the ground, each with its
//    contact listener and collector: us_dispatch per step.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyListener.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/world/HavokWorld.h"
#include "bench_world.h"
#include "havok/world/HkDataManager.h"
#include "havok/world/HkRemoveManager.h"
#include "platform/physics/PhysicsKit.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kBodies = 2000;

void BM_FlushRemovals(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    phys::World* world = HavokWorld::getWorld();
    HkRemoveManager* removals = HkRemoveManager::getInstance();
    phys::Shape* shape = phys::Shape::createSphere(0.3f);

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld peer(&dispatcher, &broadphase, &solver, &configuration);
    btSphereShape peerShape(0.3f);
    // Our world has stepped (at scene start); so has the peer.
    peer.stepSimulation(1.0f / 60.0f, 0);
    std::vector<std::unique_ptr<btRigidBody>> peerBodies;
    for (int i = 0; i < kBodies; ++i) {
        btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, &peerShape);
        ci.m_startWorldTransform.setOrigin(btVector3(float(i % 50), float(i / 50), 0.0f));
        peerBodies.push_back(std::make_unique<btRigidBody>(ci));
    }

    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        std::vector<phys::RigidBody*> bodies;
        for (int i = 0; i < kBodies; ++i) {
            phys::RigidBodyInfo info;
            info.shape = shape;
            info.position = {float(i % 50), float(i / 50), 0.0f};
            info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
            phys::RigidBody* body = phys::RigidBody::create(info);
            world->addEntity(body);
            bodies.push_back(body);  // kept, as Bullet's bodies are
            HkRemoveEntity job(world, body);
            removals->addEntity(job);
        }
        for (auto& b : peerBodies) peer.addRigidBody(b.get());

        auto t0 = Clock::now();
        removals->execute();
        auto t1 = Clock::now();
        for (auto& b : peerBodies) peer.removeRigidBody(b.get());
        auto t2 = Clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
        for (phys::RigidBody* body : bodies) body->removeReference();
    }
    shape->removeReference();
    state.counters["us_per_flush"] = ours * 1e6 / double(state.iterations());
    state.counters["vs_bullet"] = theirs / ours;
}
BENCHMARK(BM_FlushRemovals)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

void BM_AdaptorAgainstMalloc(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    // Bullet's mix: many small pair and manifold blocks, some arrays.
    const std::size_t sizes[] = {16, 24, 32, 48, 64, 64, 96, 128, 128, 176, 256, 384, 768, 1024, 4096};
    std::mt19937 rng(5);
    std::vector<std::size_t> mix(4096);
    for (auto& s : mix) s = sizes[rng() % (sizeof sizes / sizeof sizes[0])];
    std::vector<void*> blocks(mix.size());
    HavokMallocAllocator adaptor;
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < mix.size(); ++i) blocks[i] = adaptor.blockAllocate(mix[i]);
        for (size_t i = 0; i < mix.size(); ++i) adaptor.blockFree(blocks[i], mix[i]);
        auto t1 = Clock::now();
        for (size_t i = 0; i < mix.size(); ++i) blocks[i] = std::malloc(mix[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i = 0; i < mix.size(); ++i) std::free(blocks[i]);
        auto t2 = Clock::now();
        ours += seconds(t0, t1);
        theirs += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["ns_per_block"] = ours * 1e9 / double(state.iterations()) / double(mix.size());
    state.counters["vs_malloc"] = theirs / ours;
}
BENCHMARK(BM_AdaptorAgainstMalloc)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_EmptyFrameSequence(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    auto t0 = Clock::now();
    for (auto _ : state) HavokWorld::runFrame(false, 1.0f, nullptr);
    state.counters["us_per_frame"] = seconds(t0, Clock::now()) * 1e6 / double(state.iterations());
}
BENCHMARK(BM_EmptyFrameSequence)->Unit(benchmark::kMicrosecond);

class Resource : public HkResource {
public:
    explicit Resource(const void* data) : data_(data) {}
    void* getContents() override { return const_cast<void*>(data_); }

private:
    const void* data_;
};

void BM_GetContents512(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    HkDataManager::registerLoader("BNCH", [](const void* data, uint32_t) -> HkResource* { return new Resource(data); });
    auto* data = static_cast<HkDataManagerImplement*>(HkDataManager::getInstance());
    std::vector<std::string> files(HkDataManager::kRecordCount, std::string("BNCH packfile"));
    for (const std::string& f : files) data->load(f.data(), uint32_t(f.size()));
    std::mt19937 rng(7);
    std::vector<const void*> order;
    for (int i = 0; i < 4096; ++i) order.push_back(files[rng() % files.size()].data());
    size_t i = 0;
    auto t0 = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->getContents(order[i]));
        i = (i + 1) & 4095;
    }
    state.counters["ns_per_lookup"] = seconds(t0, Clock::now()) * 1e9 / double(state.iterations());
}
BENCHMARK(BM_GetContents512);

Hw::cVec4 at(float x, float y, float z)
{
    Hw::cVec4 v;
    v.x = x, v.y = y, v.z = z, v.w = 1.0f;
    return v;
}

void BM_ManagerCreateRelease1000(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    constexpr int kCount = 1000;
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld peerWorld(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape peerShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<RigidBody> ours(kCount);
    std::vector<btRigidBody*> peers(kCount);
    const Hw::cVec3 noTurn{0, 0, 0};
    double oursNs = 0, peerNs = 0;
    uint64_t runs = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (runs % 2 == 0);
            auto t0 = Clock::now();
            if (oursNow) {
                for (int i = 0; i < kCount; ++i) {
                    phys::RigidBodyInfo info;
                    info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
                    manager->createBox(ours[i], info, at(float(i % 40) * 2.0f, 500.0f + float(i / 40) * 2.0f, 0),
                                       noTurn, at(1, 1, 1), true);
                }
                for (RigidBody& b : ours) manager->release(b);
                HavokWorld::flushRemovals();
            } else {
                for (int i = 0; i < kCount; ++i) {
                    btVector3 inertia;
                    peerShape.calculateLocalInertia(1.0f, inertia);
                    btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, &peerShape, inertia);
                    ci.m_startWorldTransform.setOrigin(btVector3(float(i % 40) * 2.0f, 500.0f + float(i / 40) * 2.0f, 0));
                    peers[i] = new btRigidBody(ci);
                    peerWorld.addRigidBody(peers[i]);
                }
                for (btRigidBody* b : peers) {
                    peerWorld.removeRigidBody(b);
                    delete b;
                }
            }
            (oursNow ? oursNs : peerNs) += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        }
        ++runs;
        state.SetIterationTime(oursNs / double(runs) * 1e-9);
    }
    state.counters["us_ours"] = oursNs / double(runs) * 1e-3;
    state.counters["us_bullet"] = peerNs / double(runs) * 1e-3;
    state.counters["vs_bullet"] = peerNs / oursNs;
}
BENCHMARK(BM_ManagerCreateRelease1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ContactDispatch300Resting(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    phys::World* world = HavokWorld::getWorld();
    phys::Shape* slab = phys::Shape::createBox({100.0f, 0.5f, 100.0f});
    phys::RigidBodyInfo groundInfo;
    groundInfo.shape = slab;
    groundInfo.mass = 0.0f;
    groundInfo.position = {0.0f, -0.55f, 0.0f};
    groundInfo.filterInfo = GroupFilterImplement::makeFilterInfo(1);
    phys::RigidBody* ground = phys::RigidBody::create(groundInfo);
    slab->removeReference();
    world->addEntity(ground);
    std::vector<RigidBody> boxes(300);
    const Hw::cVec3 noTurn{0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        phys::RigidBodyInfo info;
        info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
        manager->createBox(boxes[i], info, at(float(i % 20) * 3.0f - 30.0f, 0.56f, float(i / 20) * 3.0f - 30.0f),
                           noTurn, at(1, 1, 1), true);
        boxes[i].get()->enableDeactivation(false);
        boxes[i].enableContactCollect();
    }
    for (int i = 0; i < 60; ++i) world->step(1.0f / 60.0f);
    double ns = 0;
    for (auto _ : state) {
        world->step(1.0f / 60.0f);
        ns += double(world->getContactDispatchNanoseconds());
        for (RigidBody& b : boxes) b.resetContactCollector();
    }
    state.counters["us_dispatch"] = ns / double(state.iterations()) * 1e-3;
    for (RigidBody& b : boxes) manager->release(b);
    HavokWorld::flushRemovals();
    world->removeEntity(ground);
    ground->removeReference();
}
BENCHMARK(BM_ContactDispatch300Resting)->Unit(benchmark::kMillisecond);

}  // namespace
