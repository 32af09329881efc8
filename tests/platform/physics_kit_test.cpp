// The physics kit on its own: shapes and their sizes, reference counts and
// life events of world objects, rays with shape keys and materials, the
// filter's view of pairs, and the kit's memory count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/physics/PhysicsKit.h"

namespace {

using phys::Vec3;

// Hits everything; records what it was asked.
class RecordingFilter : public phys::CollisionFilter {
public:
    struct Pair {
        const phys::WorldObject* a;
        const phys::WorldObject* b;
    };
    bool isCollisionEnabled(const phys::WorldObject& a, const phys::WorldObject& b) const override
    {
        pairs->push_back({&a, &b});
        return true;
    }
    bool isRayEnabled(const phys::RayInput& ray, const phys::WorldObject& object) const override
    {
        return (ray.filterInfo & 0xff) != (object.getFilterInfo() & 0xff);  // same low byte: skipped
    }
    std::vector<Pair>* pairs;
};

class Events : public phys::WorldObjectListener {
public:
    void objectAdded(phys::WorldObject&) override { log.push_back('a'); }
    void objectRemoved(phys::WorldObject&) override { log.push_back('r'); }
    void objectDeleted(phys::WorldObject& object) override
    {
        log.push_back('d');
        nameAtDelete = object.getName() ? object.getName() : "";
    }
    std::string log;
    std::string nameAtDelete;
};

phys::RigidBody* fixedBody(phys::Shape* shape, Vec3 position, uint32_t filterInfo = 0)
{
    phys::RigidBodyInfo info;
    info.shape = shape;
    info.mass = 0.0f;
    info.position = position;
    info.filterInfo = filterInfo;
    return phys::RigidBody::create(info);
}

// Where a ray straight down from (x, 10, z) meets the world; NaN on a miss.
float heightAt(phys::World* world, float x, float z, phys::RayHit* out = nullptr)
{
    phys::RayInput ray;
    ray.from = {x, 10.0f, z};
    ray.to = {x, -10.0f, z};
    phys::RayHit hit;
    if (!world->castRay(ray, &hit)) return NAN;
    if (out) *out = hit;
    return hit.point.y;
}

TEST(PhysicsKit, BadShapeInputGivesNoShape)
{
    Vec3 p{0, 0, 0};
    EXPECT_EQ(phys::Shape::createSphere(0.0f), nullptr);
    EXPECT_EQ(phys::Shape::createSphere(NAN), nullptr);
    EXPECT_EQ(phys::Shape::createBox({1, 0, 1}), nullptr);
    EXPECT_EQ(phys::Shape::createCapsule(p, {0, 1, 0}, -1.0f), nullptr);
    EXPECT_EQ(phys::Shape::createCylinder(p, p, 1.0f), nullptr);
    EXPECT_EQ(phys::Shape::createConvexVertices(nullptr, 3), nullptr);
    EXPECT_EQ(phys::Shape::createTransform(nullptr, {}), nullptr);
    EXPECT_EQ(phys::Shape::createList(nullptr, 0), nullptr);
    Vec3 verts[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    uint32_t bad[3] = {0, 1, 3};
    phys::MeshPart part{verts, 3, bad, 1, nullptr};
    EXPECT_EQ(phys::Shape::createMesh(&part, 1), nullptr);
    phys::RigidBodyInfo info;
    EXPECT_EQ(phys::RigidBody::create(info), nullptr);
    EXPECT_EQ(phys::Phantom::create(nullptr, {}, 0), nullptr);
}

TEST(PhysicsKit, ShapeSurfacesLieWhereTheirSizesSay)
{
    std::size_t before = phys::bytesInUse();
    phys::World* world = phys::World::create();
    EXPECT_GT(phys::bytesInUse(), before);  // the native memory is counted
    Vec3 hull[4] = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {0, 2, 0}};
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    phys::Shape* shapes[] = {
        phys::Shape::createBox({0.5f, 0.5f, 0.5f}),  // convex radius outside: top at 0.55
        phys::Shape::createCapsule({0, -1, 0}, {0, 1, 0}, 0.25f),  // top at 1.25
        phys::Shape::createCylinder({0, 0, -1}, {0, 0, 1}, 0.5f),  // lying along z: top at 0.5
        phys::Shape::createConvexVertices(hull, 4),  // apex at 2 plus the radius
        phys::Shape::createTransform(sphere, {{0, 3, 0}, {}}),  // top at 3.5
        phys::Shape::createList(&sphere, 1),  // top at 0.5
    };
    const float tops[] = {0.55f, 1.25f, 0.5f, 2.05f, 3.5f, 0.5f};
    const float tolerance[] = {0.001f, 0.001f, 0.01f, 0.01f, 0.001f, 0.001f};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(shapes[i], nullptr) << i;
        phys::RigidBody* body = fixedBody(shapes[i], {10.0f * i, 0, 0});
        shapes[i]->removeReference();  // the body keeps it
        ASSERT_TRUE(world->addEntity(body));
        body->removeReference();
        EXPECT_NEAR(heightAt(world, 10.0f * i, 0.0f), tops[i], tolerance[i]) << "shape " << i;
    }
    EXPECT_EQ(sphere->getReferenceCount(), 3);  // ours, the transform's, the list's
    sphere->removeReference();
    phys::World::destroy(world);
    EXPECT_EQ(phys::bytesInUse(), before);
}

TEST(PhysicsKit, MeshRaysGiveShapeKeysAndMaterials)
{
    phys::World* world = phys::World::create();
    // Two parts of two triangles each: a unit square at x 0..1 and one at 2..3.
    Vec3 a[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    Vec3 b[4] = {{2, 1, 0}, {3, 1, 0}, {3, 1, 1}, {2, 1, 1}};
    uint32_t idx[6] = {0, 2, 1, 0, 3, 2};
    uint32_t matA[2] = {10, 11};
    uint32_t matB[2] = {20, 21};
    phys::MeshPart parts[2] = {{a, 4, idx, 2, matA}, {b, 4, idx, 2, matB}};
    phys::Shape* mesh = phys::Shape::createMesh(parts, 2);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTriangleCount(), 4u);
    phys::RigidBodyInfo info;
    info.shape = mesh;
    info.mass = 5.0f;  // a mesh never moves by itself
    phys::RigidBody* body = phys::RigidBody::create(info);
    EXPECT_EQ(body->getMotionType(), phys::MotionType::kFixed);
    world->addEntity(body);

    phys::RayHit hit;
    EXPECT_NEAR(heightAt(world, 0.8f, 0.2f, &hit), 0.0f, 1e-4f);
    EXPECT_EQ(hit.object, body);
    EXPECT_EQ(hit.shapeKey, phys::Shape::makeShapeKey(0, 0));
    EXPECT_EQ(mesh->getMaterial(hit.shapeKey), 10u);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(heightAt(world, 2.2f, 0.8f, &hit), 1.0f, 1e-4f);
    EXPECT_EQ(hit.shapeKey, phys::Shape::makeShapeKey(1, 1));
    EXPECT_EQ(mesh->getMaterial(hit.shapeKey), 21u);
    EXPECT_EQ(mesh->getMaterial(phys::Shape::makeShapeKey(2, 0)), 0u);
    EXPECT_EQ(mesh->getMaterial(phys::Shape::makeShapeKey(0, 7)), 0u);
    EXPECT_TRUE(std::isnan(heightAt(world, 1.5f, 0.5f)));

    body->removeReference();
    mesh->removeReference();
    phys::World::destroy(world);
}

TEST(PhysicsKit, WorldObjectsFireTheirLifeEventsOutsideTheStep)
{
    phys::World* world = phys::World::create();
    phys::Shape* sphere = phys::Shape::createSphere(1.0f);
    phys::RigidBody* body = fixedBody(sphere, {});
    body->setName("body._001");
    Events events;
    body->addListener(&events);
    body->addListener(&events);  // once only
    EXPECT_EQ(body->getReferenceCount(), 1);
    EXPECT_TRUE(world->addEntity(body));
    EXPECT_FALSE(world->addEntity(body));
    EXPECT_EQ(body->getWorld(), world);
    EXPECT_EQ(body->getReferenceCount(), 2);
    body->removeReference();  // the world's reference keeps it
    EXPECT_EQ(events.log, "a");
    EXPECT_TRUE(world->removeEntity(body));
    EXPECT_EQ(events.log, "ard");
    EXPECT_EQ(events.nameAtDelete, "body._001");

    // A phantom is not an entity.
    phys::Phantom* phantom = phys::Phantom::create(sphere, {}, 3);
    EXPECT_TRUE(phantom->isPhantom());
    EXPECT_EQ(phantom->getBroadphaseKind(), phys::BroadphaseKind::kPhantom);
    EXPECT_TRUE(world->addPhantom(phantom));
    phantom->setUserData(0x1234);
    EXPECT_EQ(phantom->getUserData(), 0x1234u);
    phys::World::destroy(world);  // drops the world's reference
    EXPECT_EQ(phantom->getReferenceCount(), 1);
    EXPECT_EQ(phantom->getWorld(), nullptr);
    phantom->removeReference();
    EXPECT_EQ(sphere->getReferenceCount(), 1);
    sphere->removeReference();
}

TEST(PhysicsKit, FilterSeesThePhantomAsAAndRulesRays)
{
    std::vector<RecordingFilter::Pair> pairs;
    phys::World* world = phys::World::create();
    auto filter = std::make_unique<RecordingFilter>();
    filter->pairs = &pairs;
    world->setCollisionFilter(std::move(filter));
    phys::Shape* sphere = phys::Shape::createSphere(1.0f);
    phys::RigidBody* body = fixedBody(sphere, {0, 0, 0}, 1);
    world->addEntity(body);
    phys::Phantom* phantom = phys::Phantom::create(sphere, {{0.5f, 0, 0}, {}}, 2);
    world->addPhantom(phantom);
    world->step(1.0f / 60.0f);
    ASSERT_FALSE(pairs.empty());
    for (const auto& p : pairs) EXPECT_EQ(p.a, phantom);
    EXPECT_EQ(phantom->getOverlapCount(), 1u);
    EXPECT_EQ(phantom->getOverlap(0), body);

    // A ray whose filter word matches the body's low byte skips it and
    // hits the phantom behind it; castRayAll sorts by distance.
    phys::RayInput ray;
    ray.from = {-5, 0, 0};
    ray.to = {5, 0, 0};
    ray.filterInfo = 1;
    phys::RayHit hit;
    ASSERT_TRUE(world->castRay(ray, &hit));
    EXPECT_EQ(hit.object, phantom);
    ray.filterInfo = 7;
    std::vector<phys::RayHit> hits;
    world->castRayAll(ray, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].object, body);
    EXPECT_NEAR(hits[0].point.x, -1.0f, 1e-3f);
    EXPECT_LT(hits[0].fraction, hits[1].fraction);

    // Removing the phantom while it overlaps: nothing dangles.
    world->removePhantom(phantom);
    EXPECT_EQ(phantom->getOverlapCount(), 0u);
    phantom->removeReference();
    body->removeReference();
    sphere->removeReference();
    phys::World::destroy(world);
}

TEST(PhysicsKit, MotionTypesAndGravity)
{
    phys::World* world = phys::World::create({{0, -10, 0}});
    EXPECT_FLOAT_EQ(world->getGravity().y, -10.0f);
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    phys::RigidBodyInfo info;
    info.shape = sphere;
    info.mass = 2.0f;
    info.position = {0, 100, 0};
    phys::RigidBody* body = phys::RigidBody::create(info);
    world->addEntity(body);
    world->step(0.5f);
    EXPECT_LT(body->getPosition().y, 100.0f);
    EXPECT_LT(body->getLinearVelocity().y, -4.0f);

    body->setMotionType(phys::MotionType::kKeyframed);
    body->setLinearVelocity({1, 0, 0});
    float y = body->getPosition().y;
    world->step(0.5f);
    EXPECT_FLOAT_EQ(body->getPosition().y, y);  // no gravity on a keyframed body
    EXPECT_NEAR(body->getPosition().x, 0.5f, 1e-4f);

    body->setMotionType(phys::MotionType::kFixed);
    body->setLinearVelocity({1, 0, 0});  // ignored
    world->step(0.5f);
    EXPECT_NEAR(body->getPosition().x, 0.5f, 1e-4f);
    body->setMotionType(phys::MotionType::kDynamic);
    body->applyLinearImpulse({0, 20, 0});  // 10 m/s up for 2 kg
    EXPECT_NEAR(body->getLinearVelocity().y, 10.0f, 1e-3f);
    world->step(0.0f);  // a zero step changes nothing
    EXPECT_NEAR(body->getLinearVelocity().y, 10.0f, 1e-3f);
    world->wakeAll();
    EXPECT_TRUE(body->isActive());

    body->removeReference();
    sphere->removeReference();
    phys::World::destroy(world);
}

}  // namespace

namespace {

struct CountingBackend {
    std::size_t live = 0;
    static void* allocate(std::size_t size, void* self)
    {
        static_cast<CountingBackend*>(self)->live += size;
        return std::malloc(size);
    }
    static void release(void* block, std::size_t size, void* self)
    {
        static_cast<CountingBackend*>(self)->live -= size;
        std::free(block);
    }
};

}  // namespace

TEST(PhysicsKit, NativeBlocksGoBackToTheBackendThatGaveThem)
{
    CountingBackend backend;
    phys::setAllocatorBackend({&CountingBackend::allocate, &CountingBackend::release, &backend});
    phys::World* world = phys::World::create();
    EXPECT_GT(backend.live, 0u);
    // A change of backend while the world lives: its blocks still go home.
    phys::setAllocatorBackend({});
    phys::World::destroy(world);
    EXPECT_EQ(backend.live, 0u);
}

TEST(PhysicsKit, APhysicsSystemEntersAndLeavesTheWorldAsOne)
{
    phys::World* world = phys::World::create();
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    phys::PhysicsSystem* system = phys::PhysicsSystem::create();
    phys::RigidBodyInfo info;
    info.shape = sphere;
    phys::RigidBody* a = phys::RigidBody::create(info);
    phys::RigidBody* b = phys::RigidBody::create(info);
    phys::Phantom* p = phys::Phantom::create(sphere, {}, 0);
    system->addRigidBody(a);
    system->addRigidBody(a);  // once only
    system->addRigidBody(b);
    system->addPhantom(p);
    EXPECT_EQ(system->getRigidBodies().size(), 2u);
    EXPECT_EQ(a->getReferenceCount(), 2);
    world->addPhysicsSystem(system);
    EXPECT_EQ(world->getEntityCount(), 2u);
    EXPECT_EQ(world->getPhantomCount(), 1u);
    world->removePhysicsSystem(system);
    EXPECT_EQ(world->getEntityCount(), 0u);
    EXPECT_EQ(world->getPhantomCount(), 0u);
    system->removeAll();
    EXPECT_EQ(a->getReferenceCount(), 1);
    system->removeReference();
    a->removeReference();
    b->removeReference();
    p->removeReference();
    sphere->removeReference();
    phys::World::destroy(world);
}

TEST(PhysicsKit, BodiesLeaveTheWorldInAnyOrder)
{
    phys::World* world = phys::World::create();
    phys::Shape* sphere = phys::Shape::createSphere(0.5f);
    std::vector<phys::RigidBody*> bodies;
    for (int i = 0; i < 6; ++i) {
        phys::RigidBodyInfo info;
        info.shape = sphere;
        info.position = {float(i) * 2.0f, 0.0f, 0.0f};
        bodies.push_back(phys::RigidBody::create(info));
        world->addEntity(bodies.back());
    }
    for (int i : {2, 5, 0, 3, 1, 4}) {
        EXPECT_TRUE(world->removeEntity(bodies[size_t(i)]));
        EXPECT_FALSE(world->removeEntity(bodies[size_t(i)]));
        for (phys::RigidBody* b : world->getEntities()) EXPECT_NE(b, bodies[size_t(i)]);
    }
    EXPECT_EQ(world->getEntityCount(), 0u);
    phys::RigidBody* batch[2] = {bodies[0], bodies[1]};
    world->addEntity(bodies[0]);
    world->addEntity(bodies[1]);
    world->removeEntityBatch(batch, 2);
    EXPECT_EQ(world->getEntityCount(), 0u);
    for (phys::RigidBody* b : bodies) b->removeReference();
    sphere->removeReference();
    phys::World::destroy(world);
}

namespace {

// Listener lists keep their order through growth past the in-place entries,
// removals from any place and shrinking back.
TEST(KitListenerList, KeepsOrderThroughGrowthRemovalAndShrinking)
{
    int items[6];
    phys::ListenerList<int> list;
    auto contents = [&] { return std::vector<int*>(list.begin(), list.end()); };
    auto remove = [&](int* item) { list.erase(std::remove(list.begin(), list.end(), item), list.end()); };
    for (int& i : items) list.push_back(&i);
    EXPECT_EQ(contents(), (std::vector<int*>{&items[0], &items[1], &items[2], &items[3], &items[4], &items[5]}));
    remove(&items[1]);
    remove(&items[4]);
    EXPECT_EQ(contents(), (std::vector<int*>{&items[0], &items[2], &items[3], &items[5]}));
    remove(&items[0]);
    remove(&items[5]);
    EXPECT_EQ(contents(), (std::vector<int*>{&items[2], &items[3]}));
    EXPECT_EQ(list.size(), 2u);
    list.push_back(&items[0]);
    list.push_back(&items[1]);
    EXPECT_EQ(contents(), (std::vector<int*>{&items[2], &items[3], &items[0], &items[1]}));
    EXPECT_EQ(list[2], &items[0]);
    for (int& i : items) remove(&i);
    EXPECT_TRUE(list.empty());
    remove(&items[0]);
    EXPECT_TRUE(list.empty());
}

}  // namespace
