// The actors' immediate probes and part controllers:
//  - 100 thickness measurements through a 10,092-triangle mesh block
//    (slanted directions, starts spread over its near face), against the
//    same walk cast through a plain Bullet collision world's rayTest on the
//    same triangles; both sides alternated in one process; ms_per_100 is
//    ours, vs_bullet = Bullet's time / ours (above 1: we are faster);
//  - one cPartsLookAt update of a bound two-axis controller (ns per update).
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../havok/bench_world.h"
#include "behavior/BehaviorHeaps.h"
#include "behavior/BehaviorAppBase.h"
#include "behavior/BehaviorUtility.h"
#include "behavior/Entity.h"
#include "behavior/PartsControllers.h"
#include "platform/physics/PhysicsKit.h"
#include "lib/qtxtools/MeshBlock.h"

namespace {

constexpr int kFaceCells = 29;  // 6 faces x 29 x 29 quads: 10,092 triangles
constexpr float kDepth = 1.5f;
constexpr int kMeasurements = 100;

struct Block {
    std::vector<phys::Vec3> vertices;
    std::vector<uint32_t> indices;
    Block()
    {
        const float lo[3] = {0.0f, 0.0f, -2.0f}, hi[3] = {kDepth, 4.0f, 2.0f};
        qtxtools::appendMeshBlock(vertices, indices, lo, hi, kFaceCells);
    }
};

Hw::cVec4 v4(float x, float y, float z, float w)
{
    Hw::cVec4 v;
    v.x = x, v.y = y, v.z = z, v.w = w;
    return v;
}

std::vector<BehaviorUtility::ThicknessRequest> makeRequests(phys::RigidBody* body)
{
    std::vector<BehaviorUtility::ThicknessRequest> requests;
    for (int i = 0; i < kMeasurements; ++i) {
        const float y = 0.5f + 3.0f * float(i % 10) / 10.0f, z = -1.5f + 3.0f * float(i / 10) / 10.0f;
        const float dy = -0.3f + 0.06f * float(i % 10), dz = 0.1f - 0.02f * float(i / 10);
        const float l = std::sqrt(1.0f + dy * dy + dz * dz);
        BehaviorUtility::ThicknessRequest r;
        r.start = v4(0.0f, y, z, 1.0f);
        r.dir = v4(1.0f / l, dy / l, dz / l, 0.0f);
        r.maxLength = 5.0f;
        r.body = body;
        r.layer = 26;
        requests.push_back(r);
    }
    return requests;
}

// The same walk as the measurement, cast through Bullet's closest-hit rays.
struct BulletWalk {
    btCollisionWorld* world;
    const btCollisionObject* body;

    bool cast(const btVector3& from, const btVector3& to, btVector3* hit, const btCollisionObject** object) const
    {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return false;
        *hit = cb.m_hitPointWorld;
        *object = cb.m_collisionObject;
        return true;
    }
    static float horizontal(const btVector3& a, const btVector3& b)
    {
        const float dx = b.x() - a.x(), dz = b.z() - a.z();
        return std::sqrt(dx * dx + dz * dz);
    }
    bool measure(const BehaviorUtility::ThicknessRequest& r, float* out) const
    {
        const btVector3 start(r.start.x, r.start.y, r.start.z), dir(r.dir.x, r.dir.y, r.dir.z);
        float remaining = r.maxLength;
        btVector3 a = start + dir * 0.01f, b = a + dir * r.maxLength, last;
        bool found = false;
        for (int round = 0; round < 64; ++round) {
            btVector3 back = b, h;
            const btCollisionObject* o = nullptr;
            if (cast(a, b, &h, &o)) {
                if (found && (h - last).dot(dir) < 0.01f) return false;
                found = true;
                last = h;
                remaining -= horizontal(start, h);
                if (remaining <= 0.0f) return false;
                back = h - dir * 0.01f;
            }
            bool hit = cast(back, start, &h, &o);
            while (hit) {
                if (o == body) {
                    *out = horizontal(start, h);
                    return true;
                }
                const btVector3 x = h - dir * 0.01f;
                btVector3 d = x - start;
                d = d.length() > 0.0f ? d.normalized() : btVector3(0, 1, 0);
                if (d.dot(dir) <= 0.0f) break;
                hit = cast(x, x - dir * r.maxLength, &h, &o);
            }
            if (!found) return false;
            a = last + dir * 0.01f;
            b = a + dir * remaining;
        }
        return false;
    }
};

void BM_ThicknessOnMesh(benchmark::State& state)
{
    benchworld::ensureGameWorld(false);
    static Block block;
    phys::World* world = HavokWorld::getWorld();
    phys::MeshPart part{block.vertices.data(), uint32_t(block.vertices.size()), block.indices.data(),
                        uint32_t(block.indices.size() / 3), nullptr};
    phys::RigidBodyInfo info;
    info.shape = phys::Shape::createMesh(&part, 1);
    info.mass = 0.0f;
    info.filterInfo = 26;
    phys::RigidBody* body = phys::RigidBody::create(info);
    info.shape->removeReference();
    world->addEntity(body);
    body->removeReference();  // the world's reference keeps it
    const auto requests = makeRequests(body);

    // The peer: the same triangles in a plain Bullet collision world.
    btTriangleIndexVertexArray triangles(int(block.indices.size() / 3), reinterpret_cast<int*>(block.indices.data()),
                                         3 * sizeof(uint32_t), int(block.vertices.size()),
                                         reinterpret_cast<btScalar*>(block.vertices.data()), sizeof(phys::Vec3));
    btBvhTriangleMeshShape mesh(&triangles, true);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld peerWorld(&dispatcher, &broadphase, &config);
    btCollisionObject peerBody;
    peerBody.setCollisionShape(&mesh);
    peerWorld.addCollisionObject(&peerBody);
    peerWorld.updateAabbs();
    const BulletWalk walk{&peerWorld, &peerBody};

    float oursSum = 0.0f, peerSum = 0.0f;
    int oursFound = 0, peerFound = 0;
    const auto times = benchworld::alternate(
        state,
        [&] {
            for (const auto& r : requests) {
                float out = 0.0f;
                if (BehaviorUtility::measureThickness(&out, &r)) oursSum += out, ++oursFound;
            }
        },
        [&] {
            for (const auto& r : requests) {
                float out = 0.0f;
                if (walk.measure(r, &out)) peerSum += out, ++peerFound;
            }
        });
    if (oursFound != peerFound) state.SkipWithError("the two sides found different walls");
    state.counters["ms_per_100"] = times.oursNs / double(times.runs) / 1e6;
    state.counters["vs_bullet"] = times.peerNs / times.oursNs;
    state.counters["found"] = double(oursFound) / double(times.runs);
    benchmark::DoNotOptimize(oursSum + peerSum);
    peerWorld.removeCollisionObject(&peerBody);
    world->removeEntity(body);
}
BENCHMARK(BM_ThicknessOnMesh)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_LookAtUpdate(benchmark::State& state)
{
    benchworld::ensureGameWorld(false);
    EntityHandleTable::instance().initialize();
    BehaviorAppBase owner;
    Entity entity;
    entity.behavior = &owner;
    entity.handle = EntityHandle(EntityHandleTable::instance().allocate(&entity));
    cPartsLookAt look;
    look.setup(&entity, 0, 0);
    look.setAxis0Params(1.5f, -1.5f, 0.1f, 0.5f, 0.0017f);
    look.setAxis1Params(1.5f, -1.5f, 0.1f, 0.5f, 0.0017f);
    Hw::cVec4 target = v4(3.0f, 1.0f, 5.0f, 1.0f);
    float step = 0.05f;
    for (auto _ : state) {
        // A target sweeping from side to side keeps both axes stepping.
        target.x += step;
        if (target.x > 3.0f || target.x < -3.0f) step = -step;
        look.update(&target, 1, 1, false, false, 1.0f);
        benchmark::DoNotOptimize(look.matrix);
    }
    EntityHandleTable::instance().release(entity.handle.value());
    entity.behavior = nullptr;
}
BENCHMARK(BM_LookAtUpdate);

}  // namespace
