// Single rigid bodies.
//  - applyKeyframe on 1000 keyframed bodies (target matrices, rotation read
//    from the matrix, velocities set on the body under the lock), against a
//    loop of Bullet's own btTransformUtil::calculateVelocity plus its
//    velocity setters on 1000 kinematic bodies with the same targets, both
//    alternated in one process: ns_per_body is ours; vs_bullet = Bullet's
//    time / ours (above 1: we are faster).
//  - An uncontended locked setLinearVelocity: ns_per_call.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench_world.h"
#include "havok/world/HavokWorld.h"
#include "havok/collision/RigidBody.h"
#include "platform/physics/PhysicsKit.h"
#include "system/math/Matrix.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBodies = 1000;
constexpr float kDt = 1.0f / 60.0f;

struct KeyframeScenes {
    phys::Shape* shape = phys::Shape::createBox({0.3f, 0.3f, 0.3f});
    std::vector<phys::RigidBody*> ours;
    std::vector<Hw::cMatrix> targets;
    btBoxShape peerShape{btVector3(0.35f, 0.35f, 0.35f)};
    std::vector<std::unique_ptr<btRigidBody>> peers;
    std::vector<btTransform> peerTargets;

    KeyframeScenes()
    {
        std::mt19937 rng(99);
        std::uniform_real_distribution<float> place(-20.0f, 20.0f), angle(-3.0f, 3.0f), nudge(-0.2f, 0.2f);
        for (int i = 0; i < kBodies; ++i) {
            const phys::Vec3 at{place(rng), place(rng), place(rng)};
            phys::RigidBodyInfo info;
            info.shape = shape;
            info.motionType = phys::MotionType::kKeyframed;
            info.position = at;
            ours.push_back(phys::RigidBody::create(info));

            btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, &peerShape);
            ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z));
            peers.push_back(std::make_unique<btRigidBody>(ci));
            peers.back()->setCollisionFlags(peers.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);

            Hw::cMatrix m;
            MatrixFromEuler(&m, {angle(rng), angle(rng) * 0.5f, angle(rng)}, 5);
            m.m[3][0] = at.x + nudge(rng);
            m.m[3][1] = at.y + nudge(rng);
            m.m[3][2] = at.z + nudge(rng);
            targets.push_back(m);
            Hw::cQuat q;
            QuaternionRotationMatrix(&q, m);
            peerTargets.emplace_back(btQuaternion(q.x, q.y, q.z, q.w).normalized(),
                                     btVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
        }
    }
    ~KeyframeScenes()
    {
        for (phys::RigidBody* b : ours) b->removeReference();
        shape->removeReference();
    }
    void runOurs()
    {
        for (int i = 0; i < kBodies; ++i) RigidBody(ours[i]).applyKeyframe(targets[i]);
    }
    void runPeer()
    {
        for (int i = 0; i < kBodies; ++i) {
            btRigidBody* body = peers[i].get();
            btVector3 linear, angular;
            btTransformUtil::calculateVelocity(body->getWorldTransform(), peerTargets[i], kDt, linear, angular);
            body->activate(true);
            body->setLinearVelocity(linear);
            body->setAngularVelocity(angular);
        }
    }
};

void BM_ApplyKeyframe1000(benchmark::State& state)
{
    HavokWorld::setStepTime(kDt);
    KeyframeScenes scenes;
    const benchworld::AlternatedTimes t =
        benchworld::alternate(state, [&] { scenes.runOurs(); }, [&] { scenes.runPeer(); });
    benchmark::DoNotOptimize(scenes.ours[0]->getLinearVelocity());
    benchmark::DoNotOptimize(scenes.peers[0]->getLinearVelocity());
    state.counters["ns_per_body"] = t.oursNs / double(t.runs * kBodies);
    state.counters["bullet_ns_per_body"] = t.peerNs / double(t.runs * kBodies);
    state.counters["vs_bullet"] = t.peerNs / t.oursNs;
    HavokWorld::setStepTime(0.0f);
}
BENCHMARK(BM_ApplyKeyframe1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_LockedSetLinearVelocity(benchmark::State& state)
{
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    phys::RigidBodyInfo info;
    info.shape = sphere;
    phys::RigidBody* body = phys::RigidBody::create(info);
    RigidBody holder(body);
    constexpr int kCalls = 1000;
    Hw::cVec4 a{}, b{};
    a.x = 1.0f;
    b.y = 1.0f;
    double ns = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kCalls; ++i) holder.setLinearVelocity((i & 1) ? a : b);
        ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    state.counters["ns_per_call"] = ns / (double(state.iterations()) * kCalls);
    body->removeReference();
    sphere->removeReference();
}
BENCHMARK(BM_LockedSetLinearVelocity);

}  // namespace
