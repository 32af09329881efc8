// The physics layer's hot paths.
//  - The pair filter on a mixed table of objects (phantoms and bodies of many
//    layers and system groups, records with the attribute bits the rules
//    test): ns_per_call.
//  - Stepping 500 boxes dropped on a 10,000-triangle mesh at 60 Hz through
//    our kit and filter, against the same scene in plain Bullet with its
//    built-in group/mask filtering (the layer table as masks), both built
//    and stepped alternately in one process. ms_per_step is ours;
//    vs_bullet = Bullet's time / ours (above 1: we are faster).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyUserData.h"
#include "platform/physics/PhysicsKit.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

using GF = GroupFilterImplement;
using Clock = std::chrono::steady_clock;

void ensureHeaps()
{
    static bool done = [] {
        auto& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        g_HavokHeap.create(std::size_t(20) << 20, &global, "HAVOK");
        g_HavokUdHeap.create(std::size_t(4) << 20, &global, "HAVOKUD");
        UserData::createListeners();
        return true;
    }();
    (void)done;
}

// ------------------------------------------------------------ pair filter --

void BM_PairFilterMixedTable(benchmark::State& state)
{
    ensureHeaps();
    std::mt19937 rng(12345);
    const uint32_t layers[] = {1, 2, 3, 6, 7, 8, 10, 11, 11, 11, 15, 17, 19, 20, 22, 27, 28, 29};
    const uint32_t bits[] = {0, 0, 0, 0x1, 0x2, 0x8, 0x40, 0x80, 0x100, 0x4000, 0x8000, 0x10000, 0x80000, 0x800000};
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    std::vector<phys::WorldObject*> objects;
    for (int i = 0; i < 256; ++i) {
        uint32_t info = GF::makeFilterInfo(layers[rng() % std::size(layers)], rng() % 4 == 0 ? 5 + rng() % 3 : 0,
                                           rng() % 3, rng() % 3);
        phys::WorldObject* o;
        if (i % 5 == 0) {
            o = phys::Phantom::create(sphere, {}, info);
        } else {
            phys::RigidBodyInfo bi;
            bi.shape = sphere;
            bi.filterInfo = info;
            o = phys::RigidBody::create(bi);
        }
        if (i % 7 != 0 && RigidBodyUtil::attachUserData(o)) {
            RigidBodyUserData* r = RigidBodyUtil::getUserData(o);
            r->initDefaults();
            r->setField(0, bits[rng() % std::size(bits)] | (rng() % 4 == 0 ? 0x40 : 0));
            r->setField(1, rng() % 2 ? 0x8 : 0);
            r->setField(2, rng() % 4);
            r->setField(9, rng() % 30);
            r->setField(10, bits[rng() % std::size(bits)] | bits[rng() % std::size(bits)]);
        }
        objects.push_back(o);
    }
    std::vector<std::pair<phys::WorldObject*, phys::WorldObject*>> pairs;
    for (int i = 0; i < 4096; ++i) pairs.emplace_back(objects[rng() % objects.size()], objects[rng() % objects.size()]);
    GF filter;
    uint64_t hits = 0;
    double ns = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& [a, b] : pairs) hits += filter.isCollisionEnabled(*a, *b);
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    benchmark::DoNotOptimize(hits);
    const double calls = double(state.iterations()) * double(pairs.size());
    state.SetItemsProcessed(int64_t(calls));
    state.counters["ns_per_call"] = ns / calls;
    state.counters["enabled_share"] = double(hits) / calls;
    for (phys::WorldObject* o : objects) o->removeReference();
    sphere->removeReference();
}
BENCHMARK(BM_PairFilterMixedTable);

// ------------------------------------------------------------ box scene --

constexpr int kGrid = 71;  // quads per side: 2 x 71 x 71 = 10,082 triangles
constexpr float kCell = 1.4f;
constexpr int kBoxes = 500;
constexpr int kSteps = 120;
constexpr float kDt = 1.0f / 60.0f;

struct Terrain {
    std::vector<phys::Vec3> vertices;
    std::vector<uint32_t> indices;
    float heightAt(float x, float z) const { return 0.6f * std::sin(x * 0.21f) * std::cos(z * 0.17f); }
    Terrain()
    {
        const float origin = -kGrid * kCell * 0.5f;
        for (int j = 0; j <= kGrid; ++j)
            for (int i = 0; i <= kGrid; ++i) {
                float x = origin + i * kCell, z = origin + j * kCell;
                vertices.push_back({x, heightAt(x, z), z});
            }
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                uint32_t v = j * (kGrid + 1) + i;
                indices.insert(indices.end(), {v, v + kGrid + 1, v + 1, v + 1, v + kGrid + 1, v + kGrid + 2});
            }
    }
    // Box i: a 25 x 20 grid 3 m apart, 1.5 m above the ground.
    phys::Vec3 boxPosition(int i) const
    {
        float x = -36.0f + 3.0f * (i % 25), z = -28.5f + 3.0f * (i / 25);
        return {x, heightAt(x, z) + 1.5f + 0.1f * (i % 3), z};
    }
};

const Terrain& terrain()
{
    static Terrain t;
    return t;
}

// Our side: the kit world with the program's filter and records.
struct OurScene {
    phys::World* world = nullptr;
    OurScene()
    {
        const Terrain& t = terrain();
        world = phys::World::create();
        GF::create(world);
        phys::MeshPart part{t.vertices.data(), uint32_t(t.vertices.size()), t.indices.data(),
                            uint32_t(t.indices.size() / 3), nullptr};
        phys::Shape* mesh = phys::Shape::createMesh(&part, 1);
        phys::RigidBodyInfo gi;
        gi.shape = mesh;
        gi.mass = 0.0f;
        gi.filterInfo = GF::makeFilterInfo(1);
        add(phys::RigidBody::create(gi));
        mesh->removeReference();
        phys::Shape* box = phys::Shape::createBox({0.3f, 0.3f, 0.3f});
        for (int i = 0; i < kBoxes; ++i) {
            phys::RigidBodyInfo bi;
            bi.shape = box;
            bi.mass = 1.0f;
            bi.position = t.boxPosition(i);
            bi.filterInfo = GF::makeFilterInfo(11);
            add(phys::RigidBody::create(bi));
        }
        box->removeReference();
    }
    void add(phys::RigidBody* body)
    {
        RigidBodyUtil::attachUserData(body);
        RigidBodyUtil::getUserData(body)->initDefaults();
        RigidBodyUtil::getUserData(body)->setField(RigidBodyUserData::kBuiltBody, 1);
        world->addEntity(body);
        body->removeReference();
    }
    ~OurScene() { phys::World::destroy(world); }
    void step() { world->step(kDt); }
};

// The peer: the same scene in plain Bullet, the layer table as group/mask.
struct BulletScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btBvhTriangleMeshShape> mesh;
    btBoxShape box{btVector3(0.35f, 0.35f, 0.35f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<int> indices;

    static int maskOf(uint32_t layer)
    {
        static GF table;
        return int(table.getLayerRow(layer));
    }
    explicit BulletScene()
    {
        const Terrain& t = terrain();
        world.setGravity(btVector3(0, -9.8f, 0));
        box.setMargin(0.05f);
        indices.assign(t.indices.begin(), t.indices.end());
        meshData = std::make_unique<btTriangleIndexVertexArray>(
            int(indices.size() / 3), indices.data(), 3 * sizeof(int), int(t.vertices.size()),
            const_cast<btScalar*>(&t.vertices[0].x), int(sizeof(phys::Vec3)));
        mesh = std::make_unique<btBvhTriangleMeshShape>(meshData.get(), true);
        add(mesh.get(), 0.0f, btVector3(0, 0, 0), 1);
        for (int i = 0; i < kBoxes; ++i) {
            phys::Vec3 p = t.boxPosition(i);
            add(&box, 1.0f, btVector3(p.x, p.y, p.z), 11);
        }
    }
    void add(btCollisionShape* shape, float mass, const btVector3& position, uint32_t layer)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform.setIdentity();
        ci.m_startWorldTransform.setOrigin(position);
        ci.m_friction = 0.5f;
        ci.m_restitution = 0.4f;
        ci.m_angularDamping = 0.05f;
        bodies.push_back(std::make_unique<btRigidBody>(ci));
        world.addRigidBody(bodies.back().get(), 1 << layer, maskOf(layer));
    }
    ~BulletScene()
    {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    void step() { world.stepSimulation(kDt, 0); }
};

void BM_StepBoxesOnMesh(benchmark::State& state)
{
    ensureHeaps();
    double ours = 0, peer = 0;
    uint64_t runs = 0;
    for (auto _ : state) {
        auto a = std::make_unique<OurScene>();
        auto b = std::make_unique<BulletScene>();
        // Alternate which side goes first.
        for (int side = 0; side < 2; ++side) {
            bool oursNow = (side == 0) == (runs % 2 == 0);
            auto t0 = Clock::now();
            for (int s = 0; s < kSteps; ++s) oursNow ? a->step() : b->step();
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            (oursNow ? ours : peer) += ms;
        }
        ++runs;
        state.SetIterationTime(ours / double(runs) / 1000.0);
    }
    state.counters["ms_per_step"] = ours / double(runs * kSteps);
    state.counters["bullet_ms_per_step"] = peer / double(runs * kSteps);
    state.counters["vs_bullet"] = peer / ours;
}
BENCHMARK(BM_StepBoxesOnMesh)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
