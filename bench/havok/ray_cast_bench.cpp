// Queued casts per frame: 900 rays and 100 sphere sweeps (the manager's
// whole queue of 1000 works) through the cast
// manager (requests, update over the five job workers, wait, sweep) against
// a 100,352-triangle mesh and 300 boxes, against the same casts as a plain
// one-thread loop of Bullet's rayTest (closest hit) and convexSweepTest
// (every hit, as ours) on the same scene in a plain Bullet collision world,
// filtered by Bullet's group masks where ours runs the group filter. Both sides run alternately in one
// process. ms_per_frame is ours; vs_bullet = Bullet's time / ours (above 1:
// we are faster); mallocs_per_frame counts every malloc of the process in
// our timed frames after warm-up.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <cstdlib>

#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "bench_world.h"
#include "bullet_peer_world.h"
#include "platform/physics/PhysicsKit.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"
#include "system/thread/Thread.h"

namespace {
std::atomic<uint64_t> gMallocs{0};
}

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size)
{
    gMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kGrid = 224;  // 224 x 224 cells, two triangles each
constexpr float kCell = 0.5f;
constexpr int kRays = RayCastManager::kMaxWorks - 100;
constexpr int kSweeps = 100;
constexpr int kBoxes = 300;

float heightAt(float x, float z) { return 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.25f); }

struct Scene {
    std::vector<phys::Vec3> vertices;
    std::vector<uint32_t> indices;
    std::vector<phys::Vec3> boxes;
    struct Cast {
        phys::Vec3 from, to;
    };
    std::vector<Cast> rays, sweeps;

    Scene()
    {
        for (int z = 0; z <= kGrid; ++z)
            for (int x = 0; x <= kGrid; ++x) vertices.push_back({x * kCell, heightAt(x * kCell, z * kCell), z * kCell});
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) {
                uint32_t a = z * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> across(2.0f, kGrid * kCell - 2.0f);
        for (int i = 0; i < kBoxes; ++i) boxes.push_back({across(rng), 1.0f, across(rng)});
        for (int i = 0; i < kRays; ++i) {
            float x = across(rng), z = across(rng);
            rays.push_back({{x, 10.0f, z}, {x + 1.0f, -10.0f, z}});
        }
        for (int i = 0; i < kSweeps; ++i) {
            float x = across(rng), z = across(rng);
            sweeps.push_back({{x, 6.0f, z}, {x, -4.0f, z}});
        }
    }
};

const Scene& scene()
{
    static Scene s;
    return s;
}

// Bodies on the ordinary object layer; casts on the ground layer.
const uint32_t kBodyFilter = GroupFilterImplement::makeFilterInfo(11);
const uint32_t kCastFilter = GroupFilterImplement::makeFilterInfo(6);

// Our side: the physics world and the cast manager.
struct Ours {
    phys::World* world = HavokWorld::getWorld();
    std::vector<phys::RigidBody*> bodies;
    std::vector<RayCastHandle> rays = std::vector<RayCastHandle>(kRays);
    std::vector<RayCastHandle> sweeps = std::vector<RayCastHandle>(kSweeps);

    Ours()
    {
        const Scene& s = scene();
        phys::MeshPart part{s.vertices.data(), uint32_t(s.vertices.size()), s.indices.data(),
                            uint32_t(s.indices.size() / 3), nullptr};
        addFixed(phys::Shape::createMesh(&part, 1), {});
        for (const phys::Vec3& b : s.boxes) addFixed(phys::Shape::createBox({0.5f, 0.5f, 0.5f}), b);
    }
    ~Ours()
    {
        RayCastManager& m = RayCastManager::instance();
        for (auto& h : rays) m.releaseHandle(&h);
        for (auto& h : sweeps) m.releaseHandle(&h);
        m.sweep();
        GlobalLockScope lock;
        for (phys::RigidBody* b : bodies) world->removeEntity(b);
    }
    void addFixed(phys::Shape* shape, phys::Vec3 at)
    {
        phys::RigidBodyInfo info;
        info.shape = shape;
        info.mass = 0.0f;
        info.position = at;
        info.filterInfo = kBodyFilter;
        phys::RigidBody* body = phys::RigidBody::create(info);
        shape->removeReference();
        GlobalLockScope lock;
        world->addEntity(body);
        body->removeReference();
        bodies.push_back(body);
    }
    uint32_t frame()
    {
        const Scene& s = scene();
        RayCastManager& m = RayCastManager::instance();
        for (int i = 0; i < kRays; ++i) {
            CastRequest r;
            const auto& c = s.rays[i];
            r.init(&rays[i], 0, {c.from.x, c.from.y, c.from.z}, {c.to.x, c.to.y, c.to.z}, kCastFilter, 0, 0, 0, "bench", 0,
                   0);
            m.requestCast(r);
        }
        for (int i = 0; i < kSweeps; ++i) {
            const auto& c = s.sweeps[i];
            m.requestLinearCast(&sweeps[i], 0, {c.from.x, c.from.y, c.from.z}, 0.5f,
                                {c.to.x - c.from.x, c.to.y - c.from.y, c.to.z - c.from.z}, kCastFilter, "bench");
        }
        m.update();
        m.wait();
        m.sweep();
        uint32_t hits = 0;
        for (auto& h : rays) hits += h.work && h.work->isHit();
        for (auto& h : sweeps) hits += h.work && h.work->isHit();
        return hits;
    }
};

// Every hit of a sweep, nearest first, as our linear casts collect them.
struct AllConvexHits : btCollisionWorld::ConvexResultCallback {
    struct Hit {
        const btCollisionObject* object;
        btScalar fraction;
        btVector3 point, normal;
    };
    std::vector<Hit> hits;
    AllConvexHits() { hits.reserve(64); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hits.push_back({r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal, n});
        return m_closestHitFraction;
    }
    ~AllConvexHits() override
    {
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
    }
};

// The peer filters with Bullet's group masks: the object layer and the
// ground layer as bits.
constexpr int kPeerBodyGroup = 1 << 11;
constexpr int kPeerCastGroup = 1 << 6;

// The peer: a plain Bullet collision world with the same objects.
struct Peer : benchworld::BulletPeerWorld {
    btSphereShape sphere{0.5f};

    Peer()
    {
        const Scene& s = scene();
        add(buildMesh(s.vertices, s.indices), {0, 0, 0}, kPeerBodyGroup, kPeerCastGroup);
        btBoxShape* box = own(std::make_unique<btBoxShape>(btVector3(0.55f, 0.55f, 0.55f)));
        box->setMargin(0.05f);
        for (const auto& b : s.boxes) add(box, {b.x, b.y, b.z}, kPeerBodyGroup, kPeerCastGroup);
    }
    uint32_t frame()
    {
        const Scene& s = scene();
        uint32_t hits = 0;
        for (const auto& c : s.rays) {
            btVector3 from(c.from.x, c.from.y, c.from.z), to(c.to.x, c.to.y, c.to.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_collisionFilterGroup = kPeerCastGroup;
            cb.m_collisionFilterMask = kPeerBodyGroup;
            world.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
        for (const auto& c : s.sweeps) {
            btTransform from(btQuaternion::getIdentity(), btVector3(c.from.x, c.from.y, c.from.z));
            btTransform to(btQuaternion::getIdentity(), btVector3(c.to.x, c.to.y, c.to.z));
            AllConvexHits cb;
            cb.m_collisionFilterGroup = kPeerCastGroup;
            cb.m_collisionFilterMask = kPeerBodyGroup;
            world.convexSweepTest(&sphere, from, to, cb, 0.0f);
            hits += !cb.hits.empty();
        }
        return hits;
    }
};

void BM_QueuedCastsPerFrame(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    Ours ours;
    Peer peer;
    for (int i = 0; i < 5; ++i) {  // warm-up: works, heaps, collectors
        ours.frame();
        peer.frame();
    }
    double oursTotal = 0, peerTotal = 0;
    uint64_t mallocs = 0, frames = 0, hits = 0, peerHits = 0;
    for (auto _ : state) {
        const uint64_t before = gMallocs.load();
        auto t0 = Clock::now();
        hits += ours.frame();
        auto t1 = Clock::now();
        mallocs += gMallocs.load() - before;
        peerHits += peer.frame();
        auto t2 = Clock::now();
        oursTotal += seconds(t0, t1);
        peerTotal += seconds(t1, t2);
        ++frames;
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["ms_per_frame"] = oursTotal * 1e3 / double(frames);
    state.counters["vs_bullet"] = peerTotal / oursTotal;
    state.counters["mallocs_per_frame"] = double(mallocs) / double(frames);
    state.counters["hits_per_frame"] = double(hits) / double(frames);
    state.counters["peer_hits_per_frame"] = double(peerHits) / double(frames);
}
BENCHMARK(BM_QueuedCastsPerFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
