// The physics system container and the rigid-body collection: clones of a
// loaded system per collection, selections by name and part, the edge
// cases of the setters and queries, and the deferred removal.
#include <gtest/gtest.h>

#include <memory>

#include "collision_fixture.h"
#include "havok/collision/CollisionData.h"
#include "havok/collision/HkPhysicsSystemContainer.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "havok/world/HkRemoveManager.h"
#include "model/Obj.h"
#include "physics_test_support.h"
#include "platform/physics/PhysicsConstraints.h"
#include "system/hash/NameHash.h"

using namespace coltest;
using namespace phystest;

namespace {

Hw::cVec3 v3(float x, float y, float z) { return {x, y, z}; }

Hw::cVec4 linearOf(const RigidBody& body)
{
    Hw::cVec4 v{};
    body.getLinearVelocity(&v);
    return v;
}

// Three dynamic bodies of part 0x00c ("arm._00c", "arm2._00c" and a fixed
// "base._00c"), "leg1._01a", "legs._01b", a keyframed "pole._fff" and one of
// mass 2.0 named "heavy".
cf::System limbs()
{
    cf::System s;
    const uint32_t sphere = CollisionWriter::addSphere(s, 0.25f);
    CollisionWriter::addActorBody(s, "arm", 0x00c, sphere, 1.0f, {0, 0, 0});
    CollisionWriter::addActorBody(s, "base", 0x00c, sphere, 0.0f, {2, 0, 0});
    CollisionWriter::addActorBody(s, "arm2", 0x00c, sphere, 1.0f, {4, 0, 0});
    CollisionWriter::addActorBody(s, "leg1", 0x01a, sphere, 1.0f, {6, 0, 0});
    CollisionWriter::addActorBody(s, "legs", 0x01b, sphere, 1.0f, {8, 0, 0});
    CollisionWriter::addActorBody(s, "pole", 0xfff, sphere, 1.0f, {10, 0, 0});
    s.bodies.back().motionType = 4;
    cf::Body heavy;
    heavy.name = "heavy";
    heavy.shape = sphere;
    heavy.mass = 2.0f;
    heavy.position = {12, 0, 0};
    s.bodies.push_back(heavy);
    for (cf::Body& b : s.bodies) b.gravityFactor = 0.0f;
    cf::Constraint c;
    c.bodyA = 0, c.bodyB = 2, c.kind = 1;
    s.constraints.push_back(c);
    c.bodyA = 3, c.bodyB = 4;
    s.constraints.push_back(c);
    return s;
}

class CollectionTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        data = HkDataManager::getInstance();
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override
    {
        HavokWorld::flushRemovals();
        for (auto& p : packages) data->unregisterPackage(p->view);
        packages.clear();
        SceneTest::TearDown();
    }
    // The data address of a registered collision file of the system.
    uintptr_t add(const cf::System& system)
    {
        packages.push_back(std::make_unique<Package>(
            std::vector<std::pair<std::string, std::vector<uint8_t>>>{{"obj_col.hkx", writeSystem(system)}}));
        EXPECT_TRUE(data->registerPackage(packages.back()->view));
        return reinterpret_cast<uintptr_t>(packages.back()->file(0));
    }
    // Loads, gives every body a record and puts the system into the world.
    void loadInto(RigidBodyCollision& c, const cf::System& system)
    {
        ASSERT_TRUE(c.load(add(system)));
        for (phys::RigidBody* b : c.getPhysicsSystem()->getRigidBodies()) ASSERT_NE(attachRecord(b), nullptr);
        c.addToWorld();
    }
    HkDataManager* data = nullptr;
    ListenerScope listeners;
    std::vector<std::unique_ptr<Package>> packages;
};

}  // namespace

// ------------------------------------------------------------- container --

TEST_F(CollectionTest, TheContainerAddsRemovesAndForgetsAsItsOwnerAsks)
{
    HkPhysicsSystemContainer empty;
    EXPECT_FALSE(empty.addToWorld(world));
    EXPECT_EQ(empty.getWorld(), nullptr);
    EXPECT_FALSE(empty.addSystemToWorld(world, nullptr));

    Ref<phys::PhysicsSystem> first(phys::PhysicsSystem::create());
    Ref<phys::RigidBody> a(makeBody(1));
    first->addRigidBody(a.get());
    Ref<phys::PhysicsSystem> second(phys::PhysicsSystem::create());
    Ref<phys::RigidBody> b(makeBody(1));
    second->addRigidBody(b.get());
    {
        HkPhysicsSystemContainer container(first.get());
        // Outside a world a new system is stored without a kit call.
        container.setSystem(second.get());
        EXPECT_EQ(container.getSystem(), second.get());
        container.setSystem(first.get());
        EXPECT_TRUE(container.addToWorld(world));
        EXPECT_EQ(a->getWorld(), world);
        // In a world the held system leaves it first.
        container.setSystem(second.get());
        EXPECT_EQ(a->getWorld(), nullptr);
        EXPECT_EQ(container.getWorld(), nullptr);
        EXPECT_TRUE(container.addToWorld(world));
        container.removeFromWorld();
        EXPECT_TRUE(container.hasSystem());
        EXPECT_EQ(b->getWorld(), nullptr);
        EXPECT_TRUE(container.addToWorld(world));
        // Clearing forgets both; the destructor then leaves the world alone.
        container.clear();
        EXPECT_FALSE(container.hasSystem());
    }
    EXPECT_EQ(b->getWorld(), world);
    {
        HkPhysicsSystemContainer container(first.get());
        container.addToWorld(world);
    }
    // The destructor takes a system that is still in a world out of it.
    EXPECT_EQ(a->getWorld(), nullptr);
    world->removePhysicsSystem(second.get());
}

TEST_F(CollectionTest, TheContainersWalksOverAllBodies)
{
    std::string error;
    const std::vector<uint8_t> bytes = writeSystem(everyKind());
    std::unique_ptr<CollisionResource> resource(CollisionResource::create(bytes.data(), bytes.size(), &error));
    ASSERT_NE(resource, nullptr) << error;
    phys::PhysicsSystem* loaded = resource->getSystem(0);
    HkPhysicsSystemContainer source(loaded);
    std::unique_ptr<HkPhysicsSystemContainer> copy(source.clone());
    ASSERT_TRUE(copy && copy->hasSystem());
    phys::PhysicsSystem* clone = copy->getSystem();
    ASSERT_EQ(clone->getRigidBodies().size(), loaded->getRigidBodies().size());
    for (size_t i = 0; i < clone->getRigidBodies().size(); ++i) {
        EXPECT_NE(clone->getRigidBodies()[i], loaded->getRigidBodies()[i]);
        EXPECT_EQ(clone->getRigidBodies()[i]->getShape(), loaded->getRigidBodies()[i]->getShape());
    }
    ASSERT_EQ(clone->getConstraints().size(), 3u);
    EXPECT_EQ(clone->getConstraints()[0]->getBodyA(), clone->getRigidBodies()[1]);
    EXPECT_EQ(clone->getConstraints()[0]->getBodyB(), clone->getRigidBodies()[0]);
    EXPECT_STREQ(clone->getPhantoms()[0]->getName(), "sensor_Phantom");
    // The clone's constraints join its bodies in a world.
    EXPECT_TRUE(copy->addToWorld(world));
    EXPECT_EQ(clone->getConstraints()[1]->getWorld(), world);
    copy->removeFromWorld();
    EXPECT_EQ(clone->getConstraints()[1]->getWorld(), nullptr);

    const int32_t bodyRefs = clone->getRigidBodies()[0]->getReferenceCount();
    const int32_t systemRefs = clone->getReferenceCount();
    copy->addReferences();
    EXPECT_EQ(clone->getRigidBodies()[0]->getReferenceCount(), bodyRefs + 1);
    EXPECT_EQ(clone->getReferenceCount(), systemRefs + 1);
    for (phys::RigidBody* body : clone->getRigidBodies()) body->removeReference();
    clone->removeReference();

    copy->setBodyMaterials(0.7f, 0.2f, 0.3f, 0.6f, 1.7f);
    for (phys::RigidBody* body : clone->getRigidBodies()) {
        EXPECT_FLOAT_EQ(body->getFriction(), 0.7f);
        EXPECT_FLOAT_EQ(body->getRestitution(), 0.2f);
        EXPECT_FLOAT_EQ(body->getLinearDamping(), phys::truncateToHalf(0.3f));
        EXPECT_FLOAT_EQ(body->getAngularDamping(), phys::truncateToHalf(0.6f));
        EXPECT_FLOAT_EQ(body->getGravityFactor(), phys::truncateToHalf(1.7f));
    }
    // The import takes the data's user-data words off the bodies; the
    // properties reach the records once they exist.
    EXPECT_EQ(loaded->getRigidBodies()[0]->getUserData(), 0x1234u);
    HkPhysicsSystemContainer::importBodyPropertiesOf(loaded);
    for (phys::RigidBody* body : loaded->getRigidBodies()) EXPECT_EQ(body->getUserData(), 0u);
    copy->importBodyProperties();
    RigidBodyUserData* record = attachRecord(clone->getRigidBodies()[0]);
    ASSERT_NE(record, nullptr);
    copy->applyBodyProperties();
    EXPECT_EQ(record->getField(0), 0x10u);
    EXPECT_EQ(record->getField(3), 3u);
    clone->removeReference();
}

// ------------------------------------------------------------ collection --

TEST_F(CollectionTest, TwoCollectionsOfOneFileHaveTheirOwnBodiesAndShareShapes)
{
    const uintptr_t id = add(limbs());
    const phys::PhysicsSystem* loaded = data->getResource(reinterpret_cast<const void*>(id))->getPhysicsData()->getSystem(0);
    phys::Shape* shape = loaded->getRigidBodies()[0]->getShape();
    const int32_t before = shape->getReferenceCount();
    auto first = std::make_unique<RigidBodyCollision>();
    auto second = std::make_unique<RigidBodyCollision>();
    ASSERT_TRUE(first->load(id));
    ASSERT_TRUE(second->load(id));
    EXPECT_EQ(first->classId(), &HkClass::RigidBodyCollision);
    EXPECT_EQ(first->getBodyCount(), 7);
    EXPECT_NE(first->getBodyAt(0), second->getBodyAt(0));
    EXPECT_EQ(first->getBodyAt(0).get()->getShape(), shape);
    // Seven bodies of each clone on the one shape.
    EXPECT_EQ(shape->getReferenceCount(), before + 14);
    first->addToWorld();
    second->addToWorld();
    first->setLinearVelocity(v3(1, 0, 0));
    EXPECT_FLOAT_EQ(linearOf(first->getBodyAt(0)).x, 1.0f);
    EXPECT_FLOAT_EQ(linearOf(second->getBodyAt(0)).x, 0.0f);
    // The package goes while the clones live: their shapes stay.
    data->unregisterPackage(packages.back()->view);
    packages.pop_back();
    EXPECT_EQ(shape->getReferenceCount(), 14);
    EXPECT_FLOAT_EQ(second->getBodyAt(0).get()->getShape()->getRadius(), 0.25f);
    world->step(1.0f / 60.0f);
    first.reset();
    second.reset();
    HavokWorld::flushRemovals();
    EXPECT_EQ(world->getEntityCount(), 0u);
}

TEST_F(CollectionTest, ALoadThatFindsNoSystemLeavesTheCollectionEmpty)
{
    RigidBodyCollision c;
    EXPECT_FALSE(c.load(12345));
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(c.getBodyCount(), 0);
    EXPECT_TRUE(c.getBodyAt(0).isNull());
    EXPECT_EQ(c.setCollisionEnabledByName(0, "arm", 0, 0), 0);
    EXPECT_FALSE(c.isFixed(1));
    EXPECT_FALSE(c.isEmpty());
    EXPECT_EQ(c.getMass(), 0.0f);
    EXPECT_EQ(c.getSingleBodyBinding(), 1);
    c.removeFromWorld();
}

TEST_F(CollectionTest, QueriesFindBodiesByNamePartHashAndIndex)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    struct NameCase {
        const char* text;
        int expected;  // body index, -1 none
    };
    for (const NameCase& n : {NameCase{"arm", 0}, NameCase{"leg", 3}, NameCase{"", -1}, NameCase{nullptr, -1},
                              NameCase{"none", -1}}) {
        const RigidBody found = c.findBodyByName(n.text);
        EXPECT_EQ(found, n.expected < 0 ? RigidBody() : c.getBodyAt(n.expected)) << (n.text ? n.text : "null");
    }
    EXPECT_EQ(c.findBody("base"), c.getBodyAt(1));
    EXPECT_TRUE(c.findBody(nullptr).isNull());
    EXPECT_EQ(c.findBodyWithoutName("arm"), c.getBodyAt(1));
    EXPECT_TRUE(c.findBodyWithoutName(nullptr).isNull());
    EXPECT_EQ(c.findBodyByPart(0x1a), c.getBodyAt(3));
    EXPECT_EQ(c.findBodyByPart(0x1001a), c.getBodyAt(3));  // low 16 bits
    EXPECT_EQ(c.findBodyByPart(0xfff), c.getBodyAt(5));
    EXPECT_EQ(c.findBodyByNameHash(NameHash("_01b")), c.getBodyAt(4));
    EXPECT_TRUE(c.findBodyByNameHash(NameHash("heavy")).isNull());
    EXPECT_EQ(c.indexOf(c.getBodyAt(4)), 4);
    EXPECT_EQ(c.indexOf(RigidBody()), -1);
    EXPECT_EQ(c.getPartsIndex(c.getBodyAt(0)), 0x00c);
    EXPECT_EQ(c.getPartsIndex(RigidBody()), 4095);
    EXPECT_EQ(c.getPartsIndex(c.getBodyAt(6)), -1);
    // Indices outside the bodies give a null body or nothing.
    for (int32_t i : {-1, 7, 1000}) {
        EXPECT_TRUE(c.getBodyAt(i).isNull()) << i;
        EXPECT_TRUE(c.getBodyAtChecked(i).isNull()) << i;
        EXPECT_EQ(c.getOverlapCount(i), 0) << i;
        EXPECT_EQ(c.getOverlapEntity(i, 0), nullptr) << i;
    }
    EXPECT_EQ(c.getSystemGroup(), 0u);
    EXPECT_EQ(c.getSingleBodyBinding(), 0);
}

TEST_F(CollectionTest, VelocitySettersSkipZeroVectorsAndFixedBodies)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    c.setVelocities(v3(2, 0, 0), v3(0, 1, 0));
    struct Case {
        const char* what;
        void (*apply)(RigidBodyCollision&);
        float expectedX;  // of body 0
    };
    const Case cases[] = {
        {"zero velocity", [](RigidBodyCollision& k) { k.setLinearVelocity(v3(0, 0, 0)); }, 2.0f},
        {"scale 0", [](RigidBodyCollision& k) { k.scaleLinearVelocity(0.0f); }, 2.0f},
        {"scale 0.5", [](RigidBodyCollision& k) { k.scaleLinearVelocity(0.5f); }, 1.0f},
        {"scale add", [](RigidBodyCollision& k) { k.scaleAddLinearVelocity(2.0f, v3(1, 0, 0)); }, 3.0f},
        {"by other name", [](RigidBodyCollision& k) { k.setLinearVelocityByName(v3(5, 0, 0), "leg", 0); }, 3.0f},
        {"null name", [](RigidBodyCollision& k) { k.setLinearVelocityByName(v3(5, 0, 0), nullptr, 0); }, 3.0f},
        {"by part", [](RigidBodyCollision& k) { k.setLinearVelocityByPart(v3(4, 0, 0), 0x00c, 1); }, 4.0f},
        {"stop", [](RigidBodyCollision& k) { k.stopMotion(); }, 0.0f},
    };
    for (const Case& k : cases) {
        k.apply(c);
        EXPECT_FLOAT_EQ(linearOf(c.getBodyAt(0)).x, k.expectedX) << k.what;
    }
    // The fixed body never moved.
    EXPECT_FLOAT_EQ(linearOf(c.getBodyAt(1)).x, 0.0f);
    // firstOnly by part: only the first non-FIXED body of the part.
    c.setVelocitiesByPart(v3(7, 0, 0), v3(0, 0, 0), 0x00c, 1);
    EXPECT_FLOAT_EQ(linearOf(c.getBodyAt(0)).x, 7.0f);
    EXPECT_FLOAT_EQ(linearOf(c.getBodyAt(2)).x, 0.0f);
    c.setVelocitiesByPart(v3(0, 0, 0), v3(0, 0, 0), 0x00c, 0);
    EXPECT_FLOAT_EQ(linearOf(c.getBodyAt(0)).x, 0.0f);
    // By name the same: "s" selects the fixed base first, then legs.
    c.setVelocitiesByName(v3(6, 0, 0), v3(0, 0, 0), "s", 1);
    EXPECT_FLOAT_EQ(linearOf(c.getBodyAt(4)).x, 6.0f);
    c.setMaxLinearVelocityByName(1.0f, "arm2", 1);
    EXPECT_FLOAT_EQ(c.getBodyAt(2).get()->getMaxLinearVelocity(), phys::unpackVelocity(phys::packVelocity(1.0f)));
    EXPECT_FLOAT_EQ(c.getBodyAt(0).get()->getMaxLinearVelocity(), phys::unpackVelocity(phys::packVelocity(200.0f)));
    c.setLinearDampingByPart(0.3f, 0x01a, 0);
    EXPECT_FLOAT_EQ(c.getBodyAt(3).get()->getLinearDamping(), phys::truncateToHalf(0.3f));
    EXPECT_FLOAT_EQ(c.getBodyAt(4).get()->getLinearDamping(), 0.0f);
}

TEST_F(CollectionTest, ImpulsesAndMasses)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    // By mass: the 2.0 body takes twice the impulse; the keyframed body none.
    c.applyPointImpulse(v3(1, 0, 0), v3(0, 0, 0), 1);
    EXPECT_NEAR(linearOf(c.findBody("heavy")).x, 1.0f, 1e-5f);  // 2 / 2
    EXPECT_NEAR(linearOf(c.getBodyAt(0)).x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(linearOf(c.findBody("pole")).x, 0.0f);
    c.applyPointImpulse(v3(2, 0, 0), v3(0, 0, 0), 0);
    EXPECT_NEAR(linearOf(c.findBody("heavy")).x, 2.0f, 1e-5f);
    // The sum of the masses; fixed and keyframed bodies count nothing.
    EXPECT_FLOAT_EQ(c.getMass(), 6.0f);
    EXPECT_FLOAT_EQ(c.RigidBodyCollection::getMass(), 6.0f / 7.0f);
    c.setMass(3.0f);
    EXPECT_FLOAT_EQ(c.getBodyAt(0).get()->getMass(), 3.0f);
    EXPECT_EQ(RigidBodyUtil::getUserData(c.getBodyAt(0).get())->getFloat(RigidBodyUserData::kMass), 3.0f);
    EXPECT_FLOAT_EQ(c.getMass(), 15.0f);

    RigidBodyCollision still;
    cf::System s = limbs();
    for (cf::Body& b : s.bodies) b.motionType = b.motionType == 4 ? 4 : 5;
    loadInto(still, s);
    EXPECT_EQ(still.getMass(), 0.0f);
}

TEST_F(CollectionTest, CollisionSwitchesCountAndRestoreTheRecordedLayer)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    for (phys::RigidBody* b : c.getPhysicsSystem()->getRigidBodies()) {
        RigidBodyUtil::getUserData(b)->setField(RigidBodyUserData::kLayer, 11);
        b->setFilterInfo(11);
    }
    EXPECT_EQ(c.setCollisionEnabledByName(0, "leg", 0, 1), 1);  // leg1, not legs
    EXPECT_EQ(c.getBodyAt(3).get()->getFilterInfo() & 31, 31u);
    EXPECT_EQ(c.getBodyAt(4).get()->getFilterInfo() & 31, 11u);
    EXPECT_EQ(c.setCollisionEnabledByName(0, "leg", 0, 0), 2);
    EXPECT_EQ(c.setCollisionEnabledByName(0, nullptr, 0, 0), 0);
    int32_t flag = 7;
    EXPECT_FALSE(c.isCollisionEnabledByName("nothing", &flag, 0));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(c.isCollisionEnabledByName("leg", &flag, 0));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(c.setCollisionEnabledByPart(1, 0x01a, 1), 1);
    EXPECT_TRUE(c.isCollisionEnabledByName("leg", &flag, 1));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(c.isCollisionEnabledByName("leg", &flag, 0));
    EXPECT_EQ(flag, 0);  // legs still off
    c.setCollisionEnabled(0);
    EXPECT_TRUE(c.isCollisionEnabled(&flag));
    EXPECT_EQ(flag, 0);
    c.setCollisionEnabled(1);
    EXPECT_TRUE(c.isCollisionEnabled(&flag));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(c.getBodyAt(4).get()->getFilterInfo() & 31, 11u);
    c.setCollisionLayerByPart(40, 0x00c, 0);  // & 31
    EXPECT_EQ(c.getBodyAt(2).get()->getFilterInfo() & 31, 8u);
    c.setSystemGroupByName(9, "heavy", 1);
    EXPECT_EQ(c.getBodyAt(6).get()->getFilterInfo() >> 16, 9u);
    c.setCollisionFilterInfo(0x20005);
    EXPECT_EQ(c.getBodyAt(0).get()->getFilterInfo(), 0x20005u);
}

TEST_F(CollectionTest, FieldOperationsAndStateQueries)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    c.setFlagsAll(0x20);
    c.setFlagValueBitsByName("arm", 0x4, 1);
    EXPECT_EQ(RigidBodyUtil::getFlagValue(c.getBodyAt(0).get()), 0x24u);
    EXPECT_EQ(RigidBodyUtil::getFlagValue(c.getBodyAt(3).get()), 0x20u);
    c.clearFlagsByName("arm2", 0x20);
    EXPECT_EQ(RigidBodyUtil::getFlagValue(c.getBodyAt(2).get()), 0x4u);
    c.addUserDataFlags(0x100);
    EXPECT_TRUE(c.hasUserDataFlags(0x100));
    EXPECT_EQ(c.getUserDataFlags(), 0x100u);
    c.setVersusFilter(0x3);
    c.clearVersusFilter(0x1);
    EXPECT_EQ(c.getVersusFilter(), 0x2u);
    EXPECT_FALSE(c.hasAttributeBits(0x1));
    c.setUserDataField15(44);
    EXPECT_EQ(RigidBodyUtil::getUserData(c.getBodyAt(6).get())->getField(15), 44u);

    EXPECT_FALSE(c.isFixed(1));
    EXPECT_TRUE(c.isFixed(0));
    EXPECT_FALSE(c.isNoneFixed());
    EXPECT_FALSE(c.isAllFixed());
    EXPECT_FALSE(c.isEmpty());
    c.setActive(1);
    EXPECT_TRUE(c.isActive());
    EXPECT_TRUE(c.isActiveByName("nothing", 0));
    c.setActive(0);
    EXPECT_FALSE(c.isActiveByName("arm", 0));
    EXPECT_FALSE(c.isActive());

    c.createOverlapLists();
    EXPECT_NE(RigidBodyUtil::getUserData(c.getBodyAt(0).get())->getPointer(RigidBodyUserData::kOverlapList), nullptr);
    EXPECT_EQ(c.getOverlapCount(0), 0);
    c.destroyOverlapLists();
    EXPECT_EQ(RigidBodyUtil::getUserData(c.getBodyAt(0).get())->getPointer(RigidBodyUserData::kOverlapList), nullptr);
}

TEST_F(CollectionTest, BodiesLeaveAndJoinTheWorldByName)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    EXPECT_EQ(c.setBodiesInWorldByName(0, "arm", 0, 0), 2);
    EXPECT_EQ(c.getBodyAt(0).get()->getWorld(), nullptr);
    EXPECT_EQ(c.getBodyAt(2).get()->getWorld(), nullptr);
    EXPECT_EQ(c.getBodyAt(1).get()->getWorld(), world);
    EXPECT_EQ(c.setBodiesInWorldByName(1, "arm", 0, 1), 0);  // exact: no body is named "arm"
    EXPECT_EQ(c.setBodiesInWorldByName(1, "arm._00c", 0, 1), 1);
    EXPECT_EQ(c.getBodyAt(0).get()->getWorld(), world);
    EXPECT_EQ(c.getBodyAt(2).get()->getWorld(), nullptr);
    EXPECT_EQ(c.setBodiesInWorldByName(1, "arm2", 0, 1), 0);
    EXPECT_EQ(c.setBodiesInWorldByName(1, "arm2._00c", 0, 0), 1);
    EXPECT_EQ(c.getBodyAt(2).get()->getWorld(), world);
    EXPECT_EQ(c.setBodiesEnabledByName(0, "legs._01b", 0, 1), 1);
    EXPECT_EQ(c.getBodyAt(4).get()->getFilterInfo() & 31, 31u);
    c.setMaterialFactorAll(0.25f);
    EXPECT_FLOAT_EQ(RigidBody(c.getBodyAt(6)).getMaterialFactor(), 0.25f);
    EXPECT_EQ(c.getBodyList(0), nullptr);
    EXPECT_EQ(c.getGroupWord(), 0u);
}

TEST_F(CollectionTest, AnEmptySystemIsFixedForAllAndNotForAny)
{
    RigidBodyCollision c;
    ASSERT_TRUE(c.load(add({})));
    EXPECT_TRUE(c.isValid());
    EXPECT_TRUE(c.isFixed(1));
    EXPECT_FALSE(c.isFixed(0));
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(c.isAllFixed());
    EXPECT_TRUE(c.isNoneFixed());
    EXPECT_TRUE(c.hasUserDataFlags(1));
    EXPECT_EQ(c.getUserDataFlags(), 0u);
    int32_t flag = 5;
    EXPECT_FALSE(c.isCollisionEnabled(&flag));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(c.getSingleBodyBinding(), 1);
}

TEST_F(CollectionTest, SingleBodyBindingFollowsThePartOfTheName)
{
    struct Case {
        const char* name;
        int32_t expected;
    };
    for (const Case& k : {Case{"gear._fff", -1}, Case{"gear.hvk", 1}, Case{"gear._00c", 0}}) {
        cf::System s;
        CollisionWriter::addSphere(s, 1.0f);
        cf::Body b;
        b.name = k.name;
        s.bodies.push_back(b);
        RigidBodyCollision c;
        ASSERT_TRUE(c.load(add(s)));
        EXPECT_EQ(c.getSingleBodyBinding(), k.expected) << k.name;
    }
}

TEST_F(CollectionTest, RemovalEmptiesTheCollectionAtOnceWhileItsJobWaits)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    phys::RigidBody* body = c.getBodyAt(0).get();
    body->addReference();
    EXPECT_EQ(body->getWorld(), world);
    c.removeFromWorld();
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(c.getBodyCount(), 0);
    EXPECT_EQ(HkRemoveManager::getInstance()->getQueuedCount(), 1u);
    // Every walk does nothing while the job waits.
    c.setLinearVelocity(v3(1, 0, 0));
    EXPECT_FLOAT_EQ(body->getLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->getWorld(), world);
    HavokWorld::flushRemovals();
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(body->getReferenceCount(), 1);  // ours: the system let it go
    body->removeReference();
    // It may be loaded again.
    EXPECT_TRUE(c.load(add(limbs())));
}

TEST_F(CollectionTest, RemovingTheBodiesOfAMapObjectWakesTheWorld)
{
    FakeEntities entities;
    for (uint32_t secondId : {0x00050001u, 0x000D0001u}) {
        Ref<phys::RigidBody> sleeper(makeBody(1, 1.0f, {50, 0, 0}));
        ASSERT_TRUE(world->addEntity(sleeper.get()));
        sleeper->requestDeactivation();
        ASSERT_FALSE(sleeper->isActive());
        RigidBodyCollision c;
        loadInto(c, limbs());
        Entity* owner = entities.spawn(0x00020001, secondId);
        RigidBodyUtil::setOwnerBehavior(c.getBodyAt(0).get(), owner);
        c.removeFromWorld();
        EXPECT_FALSE(sleeper->isActive());
        HavokWorld::flushRemovals();
        EXPECT_EQ(sleeper->isActive(), secondId == 0x000D0001u) << std::hex << secondId;
        world->removeEntity(sleeper.get());
        entities.destroy(owner);
    }
}

TEST_F(CollectionTest, RemovingTheConstraintsOfABodyTakesOnlyItsOwn)
{
    RigidBodyCollision c;
    loadInto(c, limbs());
    // Field 14 of the first bodies is -1: the owner object itself.
    cObj owner;
    owner.objectId = 0x00020010;
    c.setOwner(&owner);
    EXPECT_EQ(c.getGroupWord(), 0x00020010u);
    const auto& constraints = c.getPhysicsSystem()->getConstraints();
    ASSERT_EQ(constraints.size(), 2u);
    EXPECT_EQ(constraints[0]->getWorld(), world);
    c.removeConstraintsOf(c.getBodyAt(3).get());
    EXPECT_EQ(constraints[0]->getWorld(), world);
    EXPECT_EQ(constraints[1]->getWorld(), nullptr);
    // Every constraint marks the part of its first body; only the given
    // body's constraints leave the world.
    EXPECT_TRUE(owner.partFlags & 0x100);
    c.setOwner(nullptr);
    // removeFromWorldNow with references kept: the system and bodies live on.
    phys::PhysicsSystem* system = c.getPhysicsSystem();
    const int32_t refs = system->getReferenceCount();
    c.removeFromWorldNow(1);
    EXPECT_EQ(system->getReferenceCount(), refs + 1);
    EXPECT_EQ(c.getBodyAt(0).get()->getWorld(), nullptr);
    for (phys::RigidBody* b : system->getRigidBodies()) b->removeReference();
    system->removeReference();
}
