// Phantoms and body lists.
//  - 200 sphere phantoms moving among 500 fixed boxes: one step with the
//    phantoms' overlap update (events diffed and fired) through our kit,
//    against the same scene on bare Bullet pair-caching ghost objects, both
//    stepped alternately in one process. us_per_step is ours; vs_bullet =
//    Bullet's time / ours (above 1: we are faster).
//  - `RigidBodyList::applyTransformToObject` over 64 bodies: us_per_call.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "havok/collision/RigidBodyList.h"
#include "model/Obj.h"
#include "platform/physics/PhysicsKit.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBodies = 500;
constexpr int kPhantoms = 200;
constexpr float kArea = 40.0f;

struct Scene {
    std::vector<phys::Vec3> boxes;
    std::vector<phys::Vec3> phantoms;
    std::vector<phys::Vec3> velocity;
};

Scene makeScene()
{
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> at(-kArea, kArea), v(-3.0f, 3.0f);
    Scene s;
    for (int i = 0; i < kBodies; ++i) s.boxes.push_back({at(rng), at(rng) * 0.1f, at(rng)});
    for (int i = 0; i < kPhantoms; ++i) {
        s.phantoms.push_back({at(rng), at(rng) * 0.1f, at(rng)});
        s.velocity.push_back({v(rng), 0.0f, v(rng)});
    }
    return s;
}

// Where phantom i is at step n: a bounce inside the area.
phys::Vec3 positionAt(const Scene& s, int i, int n)
{
    auto bounce = [](float x) {
        const float span = 4.0f * kArea;
        float t = std::fmod(x + kArea, span);
        if (t < 0) t += span;
        return t < 2.0f * kArea ? t - kArea : 3.0f * kArea - t;
    };
    const float t = float(n) / 60.0f;
    return {bounce(s.phantoms[i].x + s.velocity[i].x * t), s.phantoms[i].y, bounce(s.phantoms[i].z + s.velocity[i].z * t)};
}

struct CountingListener : phys::PhantomOverlapListener {
    void overlapAdded(phys::Phantom&, phys::WorldObject&) override { ++events; }
    void overlapRemoved(phys::Phantom&, phys::WorldObject&) override { ++events; }
    uint64_t events = 0;
};

struct Ours {
    phys::World* world;
    std::vector<phys::Phantom*> phantoms;
    CountingListener listener;
    explicit Ours(const Scene& s)
    {
        world = phys::World::create();
        phys::Shape* box = phys::Shape::createBox({0.5f, 0.5f, 0.5f});
        phys::Shape* ball = phys::Shape::createSphere(1.5f);
        for (const phys::Vec3& p : s.boxes) {
            phys::RigidBodyInfo info;
            info.shape = box;
            info.mass = 0.0f;
            info.position = p;
            phys::RigidBody* b = phys::RigidBody::create(info);
            world->addEntity(b);
            b->removeReference();
        }
        for (int i = 0; i < kPhantoms; ++i) {
            phys::Phantom* p = phys::Phantom::create(ball, {positionAt(s, i, 0), {}}, 0);
            p->addOverlapListener(&listener);
            world->addPhantom(p);
            p->removeReference();
            phantoms.push_back(p);
        }
        box->removeReference();
        ball->removeReference();
    }
    ~Ours() { phys::World::destroy(world); }
    void step(const Scene& s, int n)
    {
        for (int i = 0; i < kPhantoms; ++i) phantoms[i]->setTransform({positionAt(s, i, n), {}});
        world->step(1.0f / 60.0f);
    }
};

struct Bare {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btGhostPairCallback ghostPairs;
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ball{1.5f};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<int> counts;
    uint64_t events = 0;
    explicit Bare(const Scene& s)
    {
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        for (const phys::Vec3& p : s.boxes) {
            btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &box);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
        for (int i = 0; i < kPhantoms; ++i) {
            auto g = std::make_unique<btPairCachingGhostObject>();
            g->setCollisionShape(&ball);
            const phys::Vec3 p = positionAt(s, i, 0);
            g->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            g->setCollisionFlags(g->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            world.addCollisionObject(g.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
            ghosts.push_back(std::move(g));
        }
        counts.assign(kPhantoms, 0);
    }
    ~Bare()
    {
        for (auto& g : ghosts) world.removeCollisionObject(g.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    void step(const Scene& s, int n)
    {
        for (int i = 0; i < kPhantoms; ++i) {
            const phys::Vec3 p = positionAt(s, i, n);
            ghosts[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        }
        world.stepSimulation(1.0f / 60.0f, 0);
        // The bare side's overlap update: the count change of each ghost.
        for (int i = 0; i < kPhantoms; ++i) {
            const int now = ghosts[i]->getNumOverlappingObjects();
            events += static_cast<uint64_t>(std::abs(now - counts[i]));
            counts[i] = now;
        }
    }
};

void BM_PhantomOverlapUpdate(benchmark::State& state)
{
    const Scene scene = makeScene();
    Ours ours(scene);
    Bare bare(scene);
    double oursNs = 0, bareNs = 0;
    int n = 0;
    for (auto _ : state) {
        ++n;
        auto t0 = Clock::now();
        ours.step(scene, n);
        auto t1 = Clock::now();
        bare.step(scene, n);
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["us_per_step"] = oursNs / n / 1000.0;
    state.counters["vs_bullet"] = bareNs / oursNs;
    state.counters["events"] = static_cast<double>(ours.listener.events);
}
BENCHMARK(BM_PhantomOverlapUpdate)->Iterations(600)->UseRealTime();

void BM_ApplyTransformToObject64(benchmark::State& state)
{
    static bool heaps = [] {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        return true;
    }();
    (void)heaps;
    cModelBase owner;
    owner.partsBlock.create(64, 1);
    owner.scale = {{1.5f, 1.5f, 1.5f}, 0.0f};
    phys::Shape* box = phys::Shape::createBox({0.5f, 0.5f, 0.5f});
    std::vector<phys::RigidBody*> bodies;
    {
        RigidBodyList list;
        for (int i = 0; i < 64; ++i) {
            phys::RigidBodyInfo info;
            info.shape = box;
            info.mass = 1.0f;
            info.position = {float(i), 1.0f, 0.0f};
            info.rotation = {0.0f, std::sin(0.01f * i), 0.0f, std::cos(0.01f * i)};
            bodies.push_back(phys::RigidBody::create(info));
            RigidBodyList::ConnectWords words;
            words.partIndex = i;
            list.connect(bodies.back(), words);
        }
        double ns = 0;
        for (auto _ : state) {
            auto t0 = Clock::now();
            list.applyTransformToObject(owner);
            ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
            benchmark::DoNotOptimize(owner.parts()[63].worldMatrix.m[3][0]);
        }
        state.counters["us_per_call"] = ns / static_cast<double>(state.iterations()) / 1000.0;
    }
    for (phys::RigidBody* b : bodies) b->removeReference();
    box->removeReference();
}
BENCHMARK(BM_ApplyTransformToObject64);

}  // namespace
