// The free-run sensor on a stage of 100,352 triangles (a bumpy ground) with
// a wall, a ledge and marked objects ahead: one full update per iteration
// (every check, about forty casts through the physics layer's immediate
// casts, the group filter and the body records) against the very same rays
// (recorded from one update through the cast observer) sent straight to
// Bullet's btCollisionWorld::rayTest on the same triangles and boxes in a
// plain Bullet collision world (closest hit, or every hit for the all-hits
// casts; a thickness measure as its first forward and backward rays, the
// common case of one obstacle), both alternated in one process. us_per_update is ours;
// vs_bullet = Bullet's time / ours; casts_per_update is the ray count.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../havok/bench_world.h"
#include "../havok/bullet_peer_world.h"
#include "behavior/FreeRunActivity.h"
#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBodyUserData.h"
#include "platform/physics/PhysicsKit.h"

namespace {

constexpr int kGrid = 224;  // 224 x 224 cells, two triangles each
constexpr float kCell = 0.5f;
constexpr float kCentre = kGrid * kCell * 0.5f;

float heightAt(float x, float z) { return 0.1f * std::sin(x * 0.3f) * std::cos(z * 0.25f); }

struct BoxSpec {
    phys::Vec3 centre, half;
    uint32_t layer, flagValue;
};

struct Stage {
    std::vector<phys::Vec3> vertices;
    std::vector<uint32_t> indices;
    std::vector<BoxSpec> boxes;
    Stage()
    {
        for (int z = 0; z <= kGrid; ++z)
            for (int x = 0; x <= kGrid; ++x) vertices.push_back({x * kCell, heightAt(x * kCell, z * kCell), z * kCell});
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x) {
                uint32_t a = z * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        // A low block, a wall with a top, and marked objects on layer 27.
        boxes.push_back({{kCentre, 0.4f, kCentre + 1.25f}, {3.0f, 0.4f, 0.25f}, 26, 0});
        boxes.push_back({{kCentre, 1.5f, kCentre + 4.5f}, {3.0f, 1.5f, 0.5f}, 26, 0});
        boxes.push_back({{kCentre, 1.8f, kCentre + 2.5f}, {0.5f, 1.0f, 0.2f}, 27, (1u << 11) | (1u << 17)});
        boxes.push_back({{kCentre, 0.0f, kCentre}, {0.5f, 0.05f, 0.5f}, 27, 1u << 25});
    }
};

const Stage& stage()
{
    static Stage s;
    return s;
}

struct Ray {
    Hw::cVec4 from, to;
    uint32_t layer, kind;
};
std::vector<Ray> gRecorded;
bool gRecording = false;

struct Ours {
    phys::World* world = HavokWorld::getWorld();
    std::vector<phys::RigidBody*> bodies;
    FreeRunActivity::Parameter param;
    FreeRunActivity activity;

    Ours()
    {
        UserData::createListeners();
        const Stage& s = stage();
        phys::MeshPart part{s.vertices.data(), uint32_t(s.vertices.size()), s.indices.data(),
                            uint32_t(s.indices.size() / 3), nullptr};
        add(phys::Shape::createMesh(&part, 1), {}, 26, 0);
        for (const BoxSpec& b : s.boxes) add(phys::Shape::createBox(b.half), b.centre, b.layer, b.flagValue);
        activity.parameter = &param;
        activity.position = Hw::cVec4{{kCentre, heightAt(kCentre, kCentre), kCentre}, 1};
        activity.up = Hw::cVec4{{0, 1, 0}, 0};
        activity.front = Hw::cVec4{{0, 0, 1}, 0};
        activity.side = Hw::cVec4{{1, 0, 0}, 0};
        activity.systemGroup = 9;
        activity.height = 1.8f;
        activity.keepDistance = 0.3f;
        activity.halfHeight = 0.9f;
    }
    ~Ours()
    {
        GlobalLockScope lock;
        for (phys::RigidBody* b : bodies) world->removeEntity(b);
    }
    void add(phys::Shape* shape, phys::Vec3 at, uint32_t layer, uint32_t flagValue)
    {
        phys::RigidBodyInfo info;
        info.shape = shape;
        info.mass = 0.0f;
        info.position = at;
        info.filterInfo = layer;
        phys::RigidBody* body = phys::RigidBody::create(info);
        shape->removeReference();
        if (RigidBodyUtil::attachUserData(body)) {
            RigidBodyUserData* r = RigidBodyUtil::getUserData(body);
            r->initDefaults();
            r->setField(RigidBodyUserData::kFlagValue, flagValue);
        }
        GlobalLockScope lock;
        world->addEntity(body);
        body->removeReference();
        bodies.push_back(body);
    }
    uint32_t update()
    {
        activity.resetInfos();
        activity.update();
        uint32_t found = 0;
        for (uint32_t i = 0; i < activity.infos.size(); ++i) found += activity.infos[i].found;
        return found;
    }
};

struct Peer : benchworld::BulletPeerWorld {
    Peer()
    {
        const Stage& s = stage();
        add(buildMesh(s.vertices, s.indices), {0, 0, 0}, 26);
        for (const BoxSpec& b : s.boxes)
            add(own(std::make_unique<btBoxShape>(btVector3(b.half.x, b.half.y, b.half.z))),
                {b.centre.x, b.centre.y, b.centre.z}, b.layer);
    }
    void add(btCollisionShape* shape, btVector3 at, uint32_t layer)
    {
        // Layer-26 rays meet every body, layer-27 rays the layer-27 ones.
        const int group = layer == 27 ? (1 << 27) | (1 << 26) : (1 << 26);
        BulletPeerWorld::add(shape, at, group, (1 << 26) | (1 << 27));
    }
    uint32_t update()
    {
        uint32_t hits = 0;
        for (const Ray& r : gRecorded) {
            const btVector3 from(r.from.x, r.from.y, r.from.z), to(r.to.x, r.to.y, r.to.z);
            const int mask = 1 << r.layer;
            if (r.kind == FreeRunActivity::kCastThickness) {
                const btVector3 dir = (to - from).normalized();
                btCollisionWorld::ClosestRayResultCallback ahead(from + dir * 0.01f, to);
                ahead.m_collisionFilterGroup = ahead.m_collisionFilterMask = mask;
                world.rayTest(ahead.m_rayFromWorld, to, ahead);
                const btVector3 back = ahead.hasHit() ? ahead.m_hitPointWorld - dir * 0.01f : to;
                btCollisionWorld::ClosestRayResultCallback behind(back, from);
                behind.m_collisionFilterGroup = behind.m_collisionFilterMask = mask;
                world.rayTest(back, from, behind);
                hits += ahead.hasHit() + behind.hasHit();
            } else if (r.kind == FreeRunActivity::kCastAll) {
                btCollisionWorld::AllHitsRayResultCallback cb(from, to);
                cb.m_collisionFilterGroup = mask;
                cb.m_collisionFilterMask = mask;
                world.rayTest(from, to, cb);
                hits += cb.m_collisionObjects.size();
            } else {
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                cb.m_collisionFilterGroup = mask;
                cb.m_collisionFilterMask = mask;
                world.rayTest(from, to, cb);
                hits += cb.hasHit();
            }
        }
        return hits;
    }
};

void BM_FreeRunUpdate(benchmark::State& state)
{
    benchworld::ensureGameWorld();
    Ours ours;
    Peer peer;
    gRecorded.clear();
    gRecording = true;
    FreeRunActivity::setCastObserver([](const Hw::cVec4& from, const Hw::cVec4& to, uint32_t layer, uint32_t,
                                        uint32_t kind, bool, const char*) {
        if (gRecording) gRecorded.push_back({from, to, layer, kind});
    });
    const uint32_t found = ours.update();
    gRecording = false;
    FreeRunActivity::setCastObserver(nullptr);
    uint64_t sink = 0;
    const auto t = benchworld::alternate(state, [&] { sink += ours.update(); }, [&] { sink += peer.update(); });
    benchmark::DoNotOptimize(sink);
    state.counters["us_per_update"] = t.oursNs / double(t.runs) * 1e-3;
    state.counters["vs_bullet"] = t.peerNs / t.oursNs;
    state.counters["casts_per_update"] = double(gRecorded.size());
    state.counters["slots_found"] = double(found);
}
BENCHMARK(BM_FreeRunUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
