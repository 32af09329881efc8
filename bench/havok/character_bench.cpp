// Character proxies on a large stage:
//  - 32 proxies on a 100k-triangle bumpy ground, each walking in its own
//    direction, one support check and one integration per proxy per frame,
//    against Bullet's kinematic character controller stepping 32 characters
//    of the same capsule on the same triangles, both alternated frame by
//    frame in one process: vs_bullet = Bullet's time / ours.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/CharacterProxy.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGrid = 224;  // 224 x 224 quads: 100352 triangles
constexpr float kCell = 0.5f;
constexpr int kCharacters = 32;
constexpr float kDt = 1.0f / 60.0f;

float groundHeight(float x, float z) { return 0.15f * std::sin(x * 0.7f) * std::cos(z * 0.5f); }

struct Stage {
    std::vector<phys::Vec3> vertices;
    std::vector<uint32_t> indices;
    Stage()
    {
        const float origin = -kGrid * kCell * 0.5f;
        for (int j = 0; j <= kGrid; ++j)
            for (int i = 0; i <= kGrid; ++i) {
                const float x = origin + i * kCell, z = origin + j * kCell;
                vertices.push_back({x, groundHeight(x, z), z});
            }
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i) {
                const uint32_t a = j * (kGrid + 1) + i, b = a + 1, c = a + kGrid + 1, d = c + 1;
                for (uint32_t v : {a, c, b, b, c, d}) indices.push_back(v);
            }
    }
};

phys::Vec3 walkOf(int i)
{
    const float angle = 6.2831853f * static_cast<float>(i) / kCharacters;
    return {3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)};
}

phys::Vec3 startOf(int i) { return {static_cast<float>(i % 8) * 4.0f - 14.0f, 1.5f, static_cast<float>(i / 8) * 4.0f - 6.0f}; }

void BM_CharacterProxies(benchmark::State& state)
{
    static Stage stage;
    // Ours.
    phys::World* world = phys::World::create();
    phys::MeshPart part{stage.vertices.data(), static_cast<uint32_t>(stage.vertices.size()), stage.indices.data(),
                        static_cast<uint32_t>(stage.indices.size() / 3), nullptr};
    phys::Shape* mesh = phys::Shape::createMesh(&part, 1);
    phys::RigidBodyInfo groundInfo;
    groundInfo.shape = mesh;
    groundInfo.mass = 0.0f;
    phys::RigidBody* groundBody = phys::RigidBody::create(groundInfo);
    world->addEntity(groundBody);
    std::vector<phys::CharacterProxy*> proxies;
    phys::CharacterPointCollector cast, start;
    for (int i = 0; i < kCharacters; ++i) {
        phys::Shape* capsule = phys::Shape::createCapsule({0, 0.6f, 0}, {0, -0.6f, 0}, 0.4f);
        phys::Phantom* phantom = phys::Phantom::create(capsule, {startOf(i), {}}, 0);
        capsule->removeReference();
        world->addPhantom(phantom);
        phys::CharacterProxyInfo info;
        info.position = startOf(i);
        info.shapePhantom = phantom;
        info.keepDistance = 0.02f;
        info.maxSlope = 1.0471973f;
        proxies.push_back(phys::CharacterProxy::create(info));
        phantom->removeReference();
    }

    // Bullet's.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostCallback;
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld peer(&dispatcher, &broadphase, &solver, &configuration);
    std::vector<int> peerIndices(stage.indices.begin(), stage.indices.end());
    btTriangleIndexVertexArray peerArray(static_cast<int>(stage.indices.size() / 3), peerIndices.data(),
                                         3 * sizeof(int), static_cast<int>(stage.vertices.size()),
                                         &stage.vertices[0].x, sizeof(phys::Vec3));
    btBvhTriangleMeshShape peerMesh(&peerArray, true);
    btCollisionObject peerGround;
    peerGround.setCollisionShape(&peerMesh);
    peer.addCollisionObject(&peerGround, btBroadphaseProxy::StaticFilter,
                            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    btCapsuleShape peerCapsule(0.4f, 1.2f);
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> controllers;
    for (int i = 0; i < kCharacters; ++i) {
        auto ghost = std::make_unique<btPairCachingGhostObject>();
        ghost->setCollisionShape(&peerCapsule);
        ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(startOf(i).x, startOf(i).y, startOf(i).z));
        ghost->setWorldTransform(t);
        peer.addCollisionObject(ghost.get(), btBroadphaseProxy::CharacterFilter,
                                btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        auto controller = std::make_unique<btKinematicCharacterController>(ghost.get(), &peerCapsule, 0.35f);
        controller->setMaxSlope(1.0471973f);
        controller->setGravity(btVector3(0, -9.8f, 0));
        peer.addAction(controller.get());
        ghosts.push_back(std::move(ghost));
        controllers.push_back(std::move(controller));
    }

    double ours = 0.0, theirs = 0.0;
    int frame = 0;
    phys::SurfaceInfo surface;
    for (auto _ : state) {
        // Turn back every two seconds so everyone stays on the stage.
        const float turn = (frame / 120) % 2 ? -1.0f : 1.0f;
        ++frame;
        auto t0 = Clock::now();
        for (int i = 0; i < kCharacters; ++i) {
            phys::CharacterProxy* p = proxies[i];
            p->checkSupportWithCollector({0, -1, 0}, surface, start);
            phys::Vec3 v = p->getLinearVelocity();
            const phys::Vec3 walk = walkOf(i);
            v.x = walk.x * turn, v.z = walk.z * turn;
            v.y = surface.supportedState == phys::SurfaceInfo::SUPPORTED ? 0.0f : v.y - 9.8f * kDt;
            p->setLinearVelocity(v);
            p->integrateWithCollectors(kDt, {0, -9.8f, 0}, cast, start);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kCharacters; ++i) {
            const phys::Vec3 walk = walkOf(i);
            controllers[i]->setWalkDirection(btVector3(walk.x, 0, walk.z) * (turn * kDt));
        }
        // One fixed step: Bullet's controllers run as the world's actions.
        peer.stepSimulation(kDt, 1, kDt);
        auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["ms_per_frame"] = ours * 1e3 / double(state.iterations());
    state.counters["vs_bullet"] = theirs / ours;

    for (auto& c : controllers) peer.removeAction(c.get());
    for (auto& g : ghosts) peer.removeCollisionObject(g.get());
    peer.removeCollisionObject(&peerGround);
    for (phys::CharacterProxy* p : proxies) {
        world->removePhantom(p->getShapePhantom());
        p->removeReference();
    }
    groundBody->removeReference();
    mesh->removeReference();
    phys::World::destroy(world);
}
BENCHMARK(BM_CharacterProxies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
