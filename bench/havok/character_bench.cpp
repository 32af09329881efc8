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

#include "havok/character/CharacterControl.h"
#include "havok/character/CharacterControlManager.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "havok/world/HavokWorld.h"
#include "platform/physics/CharacterProxy.h"
#include "bench_world.h"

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
    // A fixed body of the triangles, not in any world yet; `mesh` gets the
    // shape's reference.
    phys::RigidBody* makeGround(uint32_t filterInfo, phys::Shape*& mesh)
    {
        phys::MeshPart part{vertices.data(), static_cast<uint32_t>(vertices.size()), indices.data(),
                            static_cast<uint32_t>(indices.size() / 3), nullptr};
        mesh = phys::Shape::createMesh(&part, 1);
        phys::RigidBodyInfo info;
        info.shape = mesh;
        info.mass = 0.0f;
        info.filterInfo = filterInfo;
        return phys::RigidBody::create(info);
    }
};

phys::Vec3 walkOf(int i)
{
    const float angle = 6.2831853f * static_cast<float>(i) / kCharacters;
    return {3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)};
}

phys::Vec3 startOf(int i) { return {static_cast<float>(i % 8) * 4.0f - 14.0f, 1.5f, static_cast<float>(i / 8) * 4.0f - 6.0f}; }

// Bullet's 32 kinematic character controllers on the same triangles.
struct BulletPeer {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostCallback;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld peer{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<int> peerIndices;
    std::unique_ptr<btTriangleIndexVertexArray> peerArray;
    std::unique_ptr<btBvhTriangleMeshShape> peerMesh;
    btCollisionObject peerGround;
    btCapsuleShape peerCapsule{0.4f, 1.2f};
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btKinematicCharacterController>> controllers;

    explicit BulletPeer(Stage& stage) : peerIndices(stage.indices.begin(), stage.indices.end())
    {
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
        peerArray = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(stage.indices.size() / 3), peerIndices.data(), 3 * sizeof(int),
            static_cast<int>(stage.vertices.size()), &stage.vertices[0].x, sizeof(phys::Vec3));
        peerMesh = std::make_unique<btBvhTriangleMeshShape>(peerArray.get(), true);
        peerGround.setCollisionShape(peerMesh.get());
        peer.addCollisionObject(&peerGround, btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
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
    }
    ~BulletPeer()
    {
        for (auto& c : controllers) peer.removeAction(c.get());
        for (auto& g : ghosts) peer.removeCollisionObject(g.get());
        peer.removeCollisionObject(&peerGround);
    }
    // One frame: walk directions set, one fixed step in which the
    // controllers run their own ground tests as the world's actions.
    void frame(float turn)
    {
        for (int i = 0; i < kCharacters; ++i) {
            const phys::Vec3 walk = walkOf(i);
            controllers[i]->setWalkDirection(btVector3(walk.x, 0, walk.z) * (turn * kDt));
            (void)controllers[i]->onGround();
        }
        peer.stepSimulation(kDt, 1, kDt);
    }
};

// Runs our frame and Bullet's alternately, timing ours as the iteration
// time; ms_per_frame is ours, vs_bullet = Bullet's time / ours. The walkers
// turn back every two seconds so everyone stays on the stage.
template <class Frame>
void alternate(benchmark::State& state, BulletPeer& bullet, Frame ours)
{
    double mine = 0.0, theirs = 0.0;
    int frame = 0;
    for (auto _ : state) {
        const float turn = (frame / 120) % 2 ? -1.0f : 1.0f;
        ++frame;
        auto t0 = Clock::now();
        ours(turn);
        auto t1 = Clock::now();
        bullet.frame(turn);
        auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        mine += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["ms_per_frame"] = mine * 1e3 / double(state.iterations());
    state.counters["vs_bullet"] = theirs / mine;
}

void BM_CharacterProxies(benchmark::State& state)
{
    static Stage stage;
    // Ours.
    phys::World* world = phys::World::create();
    phys::Shape* mesh = nullptr;
    phys::RigidBody* groundBody = stage.makeGround(0, mesh);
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

    BulletPeer bullet(stage);

    phys::SurfaceInfo surface;
    alternate(state, bullet, [&](float turn) {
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
    });

    for (phys::CharacterProxy* p : proxies) {
        world->removePhantom(p->getShapePhantom());
        p->removeReference();
    }
    groundBody->removeReference();
    mesh->removeReference();
    phys::World::destroy(world);
}
BENCHMARK(BM_CharacterProxies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);


struct Walker {
    float position[4] = {};
};

// 32 character controls (ride casts on) through the frame's character
// phases: ride check, cast update, ride update, pre-update and the step on
// the job workers; against Bullet's controllers with their ground tests.
void BM_CharacterControls(benchmark::State& state)
{
    static Stage stage;
    benchworld::ensureGameWorld();
    phys::World* world = HavokWorld::getWorld();
    auto* filter = static_cast<GroupFilterImplement*>(world->getCollisionFilter());
    uint32_t charLayer = 0, groundLayer = 0;
    for (uint32_t c = 1; c < 31 && !charLayer; ++c)
        for (uint32_t g = 1; g < 31; ++g)
            if (c != g && g != 5 && g != 6 && g != 7 && (filter->getLayerRow(c) & (1u << g)) &&
                (filter->getLayerRow(17) & (1u << g))) {
                charLayer = c, groundLayer = g;
                break;
            }
    CharacterOwner::Services services;
    services.position = [](Behavior* b, float out[4]) {
        for (int i = 0; i < 4; ++i) out[i] = reinterpret_cast<Walker*>(b)->position[i];
        return true;
    };
    services.setPosition = [](Behavior* b, const float p[4]) {
        for (int i = 0; i < 4; ++i) reinterpret_cast<Walker*>(b)->position[i] = p[i];
    };
    CharacterOwner::setServices(services);
    phys::Shape* mesh = nullptr;
    phys::RigidBody* groundBody = stage.makeGround(GroupFilterImplement::makeFilterInfo(groundLayer), mesh);
    {
        GlobalLockScope hold;
        world->addEntity(groundBody);
        RigidBodyUtil::attachUserData(groundBody);
        RigidBodyUtil::setFlagValue(groundBody, 0x10000);
    }
    std::vector<Walker> walkers(kCharacters);
    std::vector<CharacterControl*> controls;
    for (int i = 0; i < kCharacters; ++i) {
        const phys::Vec3 at = startOf(i);
        walkers[i].position[0] = at.x, walkers[i].position[1] = at.y - 1.0f, walkers[i].position[2] = at.z;
        CharacterControl* c = CharacterControl::createForBehavior(reinterpret_cast<Behavior*>(&walkers[i]), 2.0f, 0.4f,
                                                                  80.0f, 1.0f, 120, charLayer, nullptr);
        if (!c) std::abort();
        c->enable();
        c->enableRideCheck();
        c->setVelocityInOwnerFrame(false);
        c->setWriteBackToOwner(true);
        controls.push_back(c);
    }
    CharacterControlManager* manager = CharacterControlManager::getInstance();
    BulletPeer bullet(stage);

    alternate(state, bullet, [&](float turn) {
        for (int i = 0; i < kCharacters; ++i) {
            const phys::Vec3 walk = walkOf(i);
            controls[i]->velocity[0] = walk.x * turn * kDt, controls[i]->velocity[2] = walk.z * turn * kDt;
        }
        manager->checkRide();
        RayCastManager::instance().update();
        RayCastManager::instance().wait();
        manager->updateRide(1.0f);
        manager->preUpdate();
        manager->update();
    });

    manager->requestDestroyAll();
    manager->sweepDestroyed();
    {
        GlobalLockScope hold;
        world->removeEntity(groundBody);
    }
    groundBody->removeReference();
    mesh->removeReference();
    CharacterOwner::setServices({});
}
BENCHMARK(BM_CharacterControls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
