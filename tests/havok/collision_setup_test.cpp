// Collision set-up for an owner object (binding, layers, groups), motion
// modes against the model parts' flags, body and part synchronisation, and
// the part detachment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "collision_fixture.h"
#include "havok/PhysicsLock.h"
#include "havok/collision/CollisionData.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "model/ModelData.h"
#include "model/Obj.h"
#include "physics_test_support.h"
#include "platform/physics/PhysicsConstraints.h"
#include "system/math/Matrix.h"

using namespace coltest;
using namespace phystest;
using UD = RigidBodyUserData;

namespace {

// An owner object with model parts of the given numbers (record i for the
// i-th number), its entity standing for it behind the owner hooks.
class Owner {
public:
    explicit Owner(std::vector<uint32_t> partNumbers, uint32_t objectId = 0x20010, uint32_t group = 7)
        : group_(group)
    {
        // The three-level part table of the model data.
        table_.assign(16, 0xFFFF);
        for (uint32_t i = 0; i < partNumbers.size(); ++i) {
            const uint32_t n = partNumbers[i];
            uint16_t& first = table_[n >> 8 & 15];
            if (first == 0xFFFF) {
                first = static_cast<uint16_t>(table_.size());
                table_.resize(table_.size() + 16, 0xFFFF);
            }
            const std::size_t secondAt = std::size_t(table_[n >> 8 & 15]) + (n >> 4 & 15);
            if (table_[secondAt] == 0xFFFF) {
                table_[secondAt] = static_cast<uint16_t>(table_.size());
                table_.resize(table_.size() + 16, 0xFFFF);
            }
            table_[std::size_t(table_[secondAt]) + (n & 15)] = static_cast<uint16_t>(i);
        }
        data_.partIndexTable = reinterpret_cast<const uint8_t*>(table_.data());
        obj.modelData = &data_;
        if (!partNumbers.empty()) EXPECT_TRUE(obj.partsBlock.create(static_cast<uint32_t>(partNumbers.size()), 1));
        obj.objectId = objectId;
        obj.systemGroupRecord = &group_;
        obj.modelData = partNumbers.empty() ? nullptr : &data_;
    }
    ~Owner() { obj.modelData = nullptr; }
    Entity* entity() { return reinterpret_cast<Entity*>(this); }
    static Owner* of(Entity* e) { return reinterpret_cast<Owner*>(e); }
    cParts* part(int32_t n) { return obj.getParts(n); }
    void place(const Hw::cVec3& position)
    {
        obj.position = {{position.x, position.y, position.z}, 1.0f};
        MatrixTranslation(&obj.worldMatrix, position);
    }

    cObj obj;

private:
    cModelData data_;
    std::vector<uint16_t> table_;
    uint32_t group_;
};

// Handles are places in this table plus one.
std::vector<const Entity*>& handles()
{
    static std::vector<const Entity*> table;
    return table;
}

void installOwnerHooks()
{
    PhysicsOwner::Services s;
    s.entityFromHandle = [](uint32_t h) {
        return h && h <= handles().size() ? const_cast<Entity*>(handles()[h - 1]) : nullptr;
    };
    s.handleOfEntity = [](const Entity* e) -> uint32_t {
        if (!e) return 0;
        auto& t = handles();
        auto it = std::find(t.begin(), t.end(), e);
        if (it == t.end()) it = t.insert(t.end(), e);
        return static_cast<uint32_t>(it - t.begin() + 1);
    };
    s.objOfEntity = [](Entity* e) { return &Owner::of(e)->obj; };
    s.objIdOfEntity = [](Entity* e) { return Owner::of(e)->obj.objectId; };
    PhysicsOwner::setServices(s);
}

float rowLength(const Hw::cMatrix& m, int row)
{
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

phys::Vec3 positionOf(const RigidBody& b) { return b.get()->getPosition(); }

void expectNear(const phys::Vec3& a, const phys::Vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation up to the sign of the quaternion.
void expectSameRotation(const phys::Quat& a, const phys::Quat& b, float tolerance = 1e-5f)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

uint32_t field(const RigidBody& b, uint32_t k) { return RigidBodyUtil::getUserData(b.get())->getField(k); }

class SetupTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        data = HkDataManager::getInstance();
        ASSERT_NE(data, nullptr);
        installOwnerHooks();
    }
    void TearDown() override
    {
        collections.clear();
        HavokWorld::flushRemovals();
        for (auto& p : packages) data->unregisterPackage(p->view);
        packages.clear();
        PhysicsOwner::setServices({});
        SceneTest::TearDown();
    }
    // The data of a registered collision file of the system.
    const void* add(const cf::System& system, uint32_t* size)
    {
        const std::vector<uint8_t> bytes = writeSystem(system);
        *size = static_cast<uint32_t>(bytes.size());
        packages.push_back(std::make_unique<Package>(
            std::vector<std::pair<std::string, std::vector<uint8_t>>>{{"obj_col.hkx", bytes}}));
        EXPECT_TRUE(data->registerPackage(packages.back()->view));
        return packages.back()->file(0);
    }
    RigidBodyCollision& setUp(const cf::System& system, Owner* owner)
    {
        uint32_t size = 0;
        const void* file = add(system, &size);
        collections.push_back(std::make_unique<RigidBodyCollision>());
        EXPECT_TRUE(collections.back()->setup(owner ? owner->entity() : nullptr, file, size));
        return *collections.back();
    }
    HkDataManager* data = nullptr;
    ListenerScope listeners;
    std::vector<std::unique_ptr<Package>> packages;
    std::vector<std::unique_ptr<RigidBodyCollision>> collections;
};

// "gear.hvk" on the root, "gear._00c" on part 12, "gear._fff" unmapped.
cf::System gears()
{
    cf::System s;
    const uint32_t sphere = CollisionWriter::addSphere(s, 0.25f);
    cf::Body root;
    root.name = "gear.hvk";
    root.shape = sphere;
    root.position = {9, 9, 9};
    s.bodies.push_back(root);
    CollisionWriter::addActorBody(s, "gear", 0x00c, sphere, 2.0f, {5, 5, 5});
    CollisionWriter::addActorBody(s, "gear", 0xfff, sphere, 1.0f, {7, 7, 7});
    for (cf::Body& b : s.bodies) b.gravityFactor = 0.0f;
    return s;
}

}  // namespace

// ------------------------------------------------------------------ set-up --

TEST_F(SetupTest, BodiesAreBoundToTheRootOrTheirPartAndJoinTheWorld)
{
    Owner owner({0x00c});
    owner.place({3, 0, 0});
    MatrixTranslation(&owner.part(12)->worldMatrix, 1.0f, 2.0f, 3.0f);
    RigidBodyCollision& c = setUp(gears(), &owner);
    ASSERT_EQ(c.getBodyCount(), 3);
    EXPECT_EQ(c.getOwner(), &owner.obj);
    // The kind of the last body bound.
    EXPECT_EQ(c.getBindingKind(), -1);
    const RigidBody root = c.getBodyAt(0), arm = c.getBodyAt(1), loose = c.getBodyAt(2);
    EXPECT_EQ(c.classifyBinding(root.get()), 1);
    EXPECT_EQ(c.classifyBinding(arm.get()), 0);
    EXPECT_EQ(c.classifyBinding(loose.get()), -1);
    EXPECT_EQ(field(root, UD::kPartIndex), 0xFFFFFFFFu);
    EXPECT_EQ(field(arm, UD::kPartIndex), 12u);
    EXPECT_EQ(field(loose, UD::kPartIndex), 0xFFFFFFFFu);
    // Root bodies sit on the owner, the part's body on the part.
    expectNear(positionOf(root), {3, 0, 0}, 1e-6f);
    expectNear(positionOf(loose), {3, 0, 0}, 1e-6f);
    expectNear(positionOf(arm), {1, 2, 3}, 1e-6f);
    for (const RigidBody& b : {root, arm, loose}) {
        EXPECT_TRUE(b.isInWorld());
        EXPECT_EQ(field(b, UD::kBuiltBody), 1u);
        EXPECT_EQ(b.get()->getFilterInfo() >> 16, 7u) << "the owner's group";
        EXPECT_NE(field(b, UD::kFlagValue) & 0x200000u, 0u);
        EXPECT_EQ(field(b, UD::kMotionType), static_cast<uint32_t>(b.get()->getMotionType()));
        EXPECT_NE(RigidBodyUtil::getUserData(b.get())->getPointer(UD::kImpactHistory), nullptr);
        EXPECT_NE(RigidBodyUtil::getUserData(b.get())->getPointer(UD::kCollisionListener), nullptr);
        EXPECT_EQ(RigidBodyUtil::getOwnerEntity(b.get()), owner.entity());
    }
    EXPECT_EQ(UD().getFloat(0), 0.0f);
    EXPECT_FLOAT_EQ(RigidBodyUtil::getUserData(arm.get())->getFloat(UD::kMass), 2.0f);
    EXPECT_FLOAT_EQ(RigidBodyUtil::getUserData(arm.get())->getFloat(33), 2.0f);
}

TEST_F(SetupTest, WithoutOwnerEveryBodyIsARootBodyAtTheIdentityInGroupOne)
{
    RigidBodyCollision& c = setUp(gears(), nullptr);
    EXPECT_EQ(c.getBindingKind(), 1);
    for (int32_t i = 0; i < c.getBodyCount(); ++i) {
        const RigidBody b = c.getBodyAt(i);
        expectNear(positionOf(b), {0, 0, 0}, 0.0f);
        expectSameRotation(b.get()->getRotation(), {}, 0.0f);
        EXPECT_EQ(b.get()->getFilterInfo(), field(b, UD::kLayer) | 0x10000u);
        EXPECT_EQ(field(b, UD::kPartIndex), 0xFFFFFFFFu);
        EXPECT_EQ(RigidBodyUtil::getOwnerEntity(b.get()), nullptr);
    }
}

TEST_F(SetupTest, RefusedInputBuildsNothing)
{
    uint32_t size = 0;
    const void* file = add(gears(), &size);
    RigidBodyCollision c;
    EXPECT_FALSE(c.setup(nullptr, file, 0));
    const uint8_t unknown[8] = {};
    EXPECT_FALSE(c.setup(nullptr, unknown, sizeof unknown));
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(world->getEntityCount(), 0u);
    Package holder({{"b_col.hkx", writeSystem(gears())}});
    ASSERT_TRUE(data->registerPackage(holder.view));
    EXPECT_TRUE(c.setupFromPackage(nullptr, holder.view, "b_col.hkx"));
    EXPECT_FALSE(RigidBodyCollision().setupFromPackage(nullptr, holder.view, "none_col.hkx"));
    c.removeFromWorld();
    HavokWorld::flushRemovals();
    data->unregisterPackage(holder.view);
}

TEST_F(SetupTest, TheLayerRuleOfNewBodies)
{
    cf::System s;
    const uint32_t sphere = CollisionWriter::addSphere(s, 0.25f);
    struct Case {
        const char* name;
        float mass;
        int32_t flagValue;  // -1: no attribute
        uint32_t layer;
        bool wall;
    };
    const Case cases[] = {
        {"fixed", 0.0f, -1, 1, false},
        {"dynamic", 1.0f, -1, 11, false},
        {"flagged", 0.0f, 0x200, 2, false},
        {"big_buran_wall_a", 1.0f, 0x200, 31, true},
    };
    for (const Case& k : cases) {
        cf::Body b;
        b.name = k.name;
        b.shape = sphere;
        b.mass = k.mass;
        b.motionType = k.mass == 0.0f ? 5 : 1;
        if (k.flagValue >= 0) b.attributes = {{"FlagValue", k.flagValue}};
        s.bodies.push_back(b);
    }
    Owner owner({});
    RigidBodyCollision& c = setUp(s, &owner);
    for (int32_t i = 0; i < c.getBodyCount(); ++i) {
        const Case& k = cases[i];
        const RigidBody b = c.getBodyAt(i);
        EXPECT_EQ(b.get()->getFilterInfo() & 31u, k.layer) << k.name;
        EXPECT_EQ(field(b, UD::kLayer), k.layer) << k.name;
        EXPECT_EQ((field(b, UD::kFlags) & UD::kFlagWall) != 0, k.wall) << k.name;
    }
}

// ------------------------------------------------------------ motion modes --

TEST_F(SetupTest, MotionModesDriveThePartFlags)
{
    Owner owner({0x00c});
    RigidBodyCollision& c = setUp(gears(), &owner);
    cParts* arm = owner.part(12);
    const RigidBody body = c.getBodyAt(1);
    const uint32_t recorded = field(body, UD::kMotionType);

    c.setDynamic();
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kDynamic);
    EXPECT_NE(arm->partFlags & 0x4, 0);
    EXPECT_NE(owner.obj.partFlags & 0x4, 0) << "the root body's part is the object";
    c.setKeyframed();
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kKeyframed);
    EXPECT_EQ(arm->partFlags & 0x4, 0);
    EXPECT_EQ(field(body, UD::kMotionType), recorded) << "field 12 is left alone";
    c.setDynamic();
    c.setMotionMode(2);
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kBoxInertia);
    EXPECT_EQ(arm->partFlags & 0x4, 0) << "the part goes back to animation";
    c.setDynamic();
    c.setFixed();
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kFixed);
    EXPECT_NE(arm->partFlags & 0x4, 0) << "FIXED leaves the flag";

    arm->partFlags = 0x4;
    c.setKeyframedWithParams(1);
    EXPECT_EQ(arm->partFlags, 0x4) << "the recorded forms leave the flags";
    EXPECT_EQ(field(body, UD::kMotionType), 4u);
    EXPECT_EQ(body.get()->getLinearDamping(), 1.0f);
    EXPECT_NEAR(body.get()->getMaxAngularVelocity(), 160.0f, 4.0f);
    c.setAllDynamic();
    EXPECT_EQ(field(body, UD::kMotionType), 1u);
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kDynamic);
    c.setAllFixed();
    EXPECT_EQ(field(body, UD::kMotionType), 5u);
    c.setDynamic();
    c.restoreMotionTypes();
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kFixed);

    // The selections.
    c.setKeyframed();
    c.setDynamicByPart(0x00c, 1);
    EXPECT_EQ(body.get()->getMotionType(), phys::MotionType::kDynamic);
    EXPECT_EQ(c.getBodyAt(0).get()->getMotionType(), phys::MotionType::kKeyframed);
    c.setFixedByName("gear", 1);
    EXPECT_EQ(c.getBodyAt(0).get()->getMotionType(), phys::MotionType::kFixed);
    EXPECT_EQ(c.getBodyAt(2).get()->getMotionType(), phys::MotionType::kKeyframed);
    c.setBodyBoxInertia(c.getBodyAt(2).get());
    EXPECT_EQ(c.getBodyAt(2).get()->getMotionType(), phys::MotionType::kBoxInertia);
}

// ---------------------------------------------------------- synchronisation --

TEST(MatrixToRigidTransform, DropsScaleAndKeepsRotationAndPosition)
{
    Hw::cMatrix identity;
    MatrixIdentity(&identity);
    const phys::Transform same = RigidBodyUtil::matrixToRigidTransform(identity);
    EXPECT_EQ(same.rotation.x, 0.0f);
    EXPECT_EQ(same.rotation.y, 0.0f);
    EXPECT_EQ(same.rotation.z, 0.0f);
    EXPECT_EQ(same.rotation.w, 1.0f);

    struct Case {
        float x, y, z;  // angles
        float sx, sy, sz;
    };
    for (const Case& k : {Case{0.3f, -0.5f, 1.1f, 1, 1, 1}, Case{0.3f, -0.5f, 1.1f, 2, 3, 0.5f},
                          Case{0, 0, 1.5f, 2, 2, 2}, Case{-2.0f, 0.2f, 0, 1, 4, 1}}) {
        Hw::cMatrix rx, ry, rz, t, r, rotation, scale, m;
        MatrixRotationX(&rx, k.x);
        MatrixRotationY(&ry, k.y);
        MatrixRotationZ(&rz, k.z);
        MatrixMultiply(&t, rx, ry);
        MatrixMultiply(&rotation, t, rz);
        MatrixScaling(&scale, k.sx, k.sy, k.sz);
        MatrixMultiply(&r, scale, rotation);
        m = r;
        m.m[3][0] = 4, m.m[3][1] = 5, m.m[3][2] = 6;
        const phys::Transform out = RigidBodyUtil::matrixToRigidTransform(m);
        Hw::cMatrix back;
        RigidBodyUtil::rigidTransformToMatrix(out, &back);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(back.m[i][j], rotation.m[i][j], 1e-5f) << k.x << " " << k.sx;
        expectNear(out.position, {4, 5, 6}, 0.0f);
    }
}

TEST_F(SetupTest, BodiesWriteAndTakeTheirPartsTransforms)
{
    Owner owner({0x00c});
    owner.place({1, 0, 0});
    owner.obj.scale = {{2, 2, 2}, 0};
    RigidBodyCollision& c = setUp(gears(), &owner);
    const RigidBody root = c.getBodyAt(0), arm = c.getBodyAt(1);

    // A root body writes the object, scaled by the object's scale (the
    // unmapped body counts as one and is put at the same place).
    root.get()->setTransform({{4, 5, 6}, {0, 0.38268343f, 0, 0.9238795f}});
    c.getBodyAt(2).get()->setTransform(root.get()->getTransform());
    RigidBodyUtil::applyTransformToParts(&owner.obj, root.get(), "test");
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(rowLength(owner.obj.worldMatrix, row), 2.0f, 1e-5f);
    EXPECT_EQ(owner.obj.position.x, 4.0f);
    EXPECT_EQ(owner.obj.position.z, 6.0f);
    EXPECT_EQ(owner.obj.position.w, 1.0f);
    EXPECT_NE(owner.obj.partFlags & 0x4, 0);
    EXPECT_EQ(owner.obj.partFlags & 0x2, 0) << "the model has part works";
    // mappingHk2Parts does the same.
    owner.obj.position = {};
    MatrixIdentity(&owner.obj.worldMatrix);
    c.mappingHk2Parts(&owner.obj);
    EXPECT_NEAR(rowLength(owner.obj.worldMatrix, 1), 2.0f, 1e-5f);
    EXPECT_EQ(owner.obj.position.y, 5.0f);

    // A scaled part gives its body the rotation without the scale.
    Hw::cMatrix turn, scale;
    MatrixRotationY(&turn, 0.7f);
    MatrixScaling(&scale, 3, 3, 3);
    MatrixMultiply(&owner.part(12)->worldMatrix, scale, turn);
    owner.part(12)->worldMatrix.m[3][1] = 8.0f;
    RigidBodyUtil::applyTransformFromParts(&owner.obj, arm.get(), "test");
    expectSameRotation(arm.get()->getRotation(), {0, std::sin(0.35f), 0, std::cos(0.35f)});
    EXPECT_EQ(arm.get()->getPosition().y, 8.0f);

    // setAllTransform: DYNAMIC bodies write their parts, others take them.
    c.setAllDynamic();
    arm.get()->setPosition({0, 0, 9});
    c.setAllTransform(&owner.obj);
    EXPECT_EQ(owner.part(12)->worldMatrix.m[3][2], 9.0f);
    c.setBoxInertia();
    owner.part(12)->worldMatrix.m[3][2] = -3.0f;
    c.setAllTransform(&owner.obj);
    EXPECT_EQ(arm.get()->getPosition().z, -3.0f);

    // Field-0 bit 0: the body follows its part inside the mapping.
    RigidBodyUtil::getUserData(arm.get())->orField(UD::kFlags, UD::kFlagFollowPart);
    owner.part(12)->worldMatrix.m[3][2] = 11.0f;
    c.mappingHk2Parts(&owner.obj);
    EXPECT_EQ(arm.get()->getPosition().z, 11.0f);
    EXPECT_EQ(owner.part(12)->worldMatrix.m[3][2], 11.0f);

    // The last body bound was unmapped: the mapping does nothing.
    owner.obj.position = {};
    ASSERT_EQ(c.getBindingKind(), -1);
    c.applyHk2PartsMapping(&owner.obj);
    EXPECT_EQ(owner.obj.position.y, 0.0f);
}

TEST_F(SetupTest, AnOwnerWithoutPartWorksAlsoGetsFlagTwo)
{
    Owner owner({});
    cf::System s;
    CollisionWriter::addActorBody(s, "hull", 0xfff, CollisionWriter::addSphere(s, 0.5f), 1.0f);
    s.bodies[0].name = "hull.hvk";
    RigidBodyCollision& c = setUp(s, &owner);
    ASSERT_EQ(c.getBindingKind(), 1);
    owner.obj.partFlags = 0;
    c.applyHk2PartsMapping(&owner.obj);
    EXPECT_EQ(owner.obj.partFlags & 0x6, 0x6);
}

TEST_F(SetupTest, KeyframedBodiesFollowTheirMovingPartsWithinOneStep)
{
    Owner owner({0x00c});
    RigidBodyCollision& c = setUp(gears(), &owner);
    c.setKeyframedWithParams(0);
    const RigidBody arm = c.getBodyAt(1);
    const RigidBody root = c.getBodyAt(0);
    cParts* part = owner.part(12);

    // A body already on its part gets nothing and keeps sleeping.
    arm.get()->setLinearVelocity({});
    arm.get()->setAngularVelocity({});
    root.get()->requestDeactivation();
    arm.get()->requestDeactivation();
    c.followObjectParts(&owner.obj);
    EXPECT_FALSE(arm.get()->isActive());
    EXPECT_FALSE(root.get()->isActive());

    // Moved and turned: one step later the body is there.
    Hw::cMatrix turn;
    MatrixRotationZ(&turn, 0.4f);
    turn.m[3][0] = 0.3f, turn.m[3][1] = -0.2f, turn.m[3][2] = 0.1f;
    part->worldMatrix = turn;
    c.followObjectParts(&owner.obj);
    EXPECT_TRUE(arm.get()->isActive());
    HavokWorld::step(1.0f);
    HavokWorld::finishStep();
    expectNear(arm.get()->getPosition(), {0.3f, -0.2f, 0.1f}, 0.001f);
    expectSameRotation(arm.get()->getRotation(), {0, 0, std::sin(0.2f), std::cos(0.2f)}, 1e-4f);

    // Time stopped: nothing changes.
    HavokWorld::Hooks hooks;
    hooks.timeRate = [] { return 0.0f; };
    HavokWorld::setHooks(hooks);
    part->worldMatrix.m[3][0] = 5.0f;
    arm.get()->setLinearVelocity({});
    c.followObjectParts(&owner.obj);
    expectNear(arm.get()->getLinearVelocity(), {0, 0, 0}, 0.0f);
    HavokWorld::setHooks({});

    // A dynamic body writes its part instead.
    c.setBodyDynamic(arm.get());
    part->partFlags = 0;
    arm.get()->setPosition({0, 7, 0});
    c.followObjectParts(&owner.obj);
    EXPECT_EQ(part->worldMatrix.m[3][1], 7.0f);
    EXPECT_EQ(part->partFlags, 0x4);
}

TEST_F(SetupTest, KeyframeVelocitiesWriteOnlyWhatChanged)
{
    Ref<phys::RigidBody> body(makeBody(1));
    body->setMotionType(phys::MotionType::kKeyframed);
    RigidBodyCollection::VelocityList linear, angular;
    RigidBodyCollection::keyframeVelocities({0.0005f, 0, 0}, {}, 60.0f, body.get(), &linear, &angular);
    EXPECT_EQ(linear.size(), 1u) << "0.03 m/s differs by more than 0.001";
    EXPECT_TRUE(angular.empty());
    linear.clear();
    RigidBodyCollection::keyframeVelocities({0.00001f, 0, 0}, {}, 60.0f, body.get(), &linear, &angular);
    EXPECT_TRUE(linear.empty());
    // Without lists the velocities go straight onto the body.
    const float h = std::sin(0.05f);
    RigidBodyCollection::keyframeVelocities({1, 0, 0}, {h, 0, 0, std::cos(0.05f)}, 60.0f, body.get(), nullptr, nullptr);
    expectNear(body->getLinearVelocity(), {60, 0, 0}, 1e-4f);
    expectNear(body->getAngularVelocity(), {6.0f, 0, 0}, 1e-3f);
}

// ------------------------------------------------------------ detachment --

TEST_F(SetupTest, DetachingAPartFreesItAndThePartsBelowEvenOverACycle)
{
    Owner owner({0x001, 0x002, 0x003, 0x004});
    cf::System s;
    const uint32_t sphere = CollisionWriter::addSphere(s, 0.2f);
    for (uint32_t p = 1; p <= 4; ++p) CollisionWriter::addActorBody(s, "limb", p, sphere, 1.0f, {float(p), 0, 0});
    for (cf::Body& b : s.bodies) b.gravityFactor = 0.0f;
    // 2 hangs from 1, 3 from 2 and 1 from 3 (a cycle); 4 stays.
    auto join = [&](uint32_t a, uint32_t b) {
        cf::Constraint c;
        c.bodyA = a, c.bodyB = b, c.kind = 1;
        s.constraints.push_back(c);
    };
    join(1, 0), join(2, 1), join(0, 2);
    RigidBodyCollision& c = setUp(s, &owner);
    c.setKeyframedWithParams(0);
    const Hw::cVec3 push{0, 3, 0};
    c.detachPart(2, &push, 50.0f, 20.0f);
    for (uint32_t p = 1; p <= 3; ++p) {
        const RigidBody b = c.findBodyByPart(static_cast<int32_t>(p));
        EXPECT_EQ(b.get()->getMotionType(), phys::MotionType::kDynamic) << p;
        EXPECT_EQ(b.get()->getFilterInfo(), (7u << 16) | 11u) << p;
        EXPECT_NE(owner.part(static_cast<int32_t>(p))->partFlags & 0x100, 0) << p;
        EXPECT_NEAR(b.get()->getMaxLinearVelocity(), 50.0f, 2.0f);
    }
    EXPECT_EQ(c.findBodyByPart(4).get()->getMotionType(), phys::MotionType::kKeyframed);
    EXPECT_EQ(owner.part(4)->partFlags & 0x100, 0);
    // The part's own constraints left the world; its body took the impulse.
    EXPECT_EQ(c.getPhysicsSystem()->getConstraints()[0]->getWorld(), nullptr);
    EXPECT_EQ(c.getPhysicsSystem()->getConstraints()[1]->getWorld(), world);
    EXPECT_GT(c.findBodyByPart(2).get()->getLinearVelocity().y, 0.0f);
    // A part without body does nothing.
    c.detachPart(9, nullptr, 1.0f, 1.0f);
}

// ----------------------------------------------------------- scaled shapes --

namespace {

phys::Shape* box(float x, float y, float z) { return phys::Shape::createBox({x, y, z}); }

std::vector<phys::Vec3> corners(uint32_t count)
{
    const std::vector<phys::Vec3> all = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    return {all.begin(), all.begin() + count};
}

}  // namespace

TEST(ScaledShape, CopiesByKind)
{
    phystest::ensureHeaps();
    struct Case {
        const char* what;
        std::function<phys::Shape*()> make;
        phys::Vec3 scale;
        // Checks the copy (null when none is made).
        std::function<void(phys::Shape* original, phys::Shape* copy)> check;
    };
    const Case cases[] = {
        {"a sphere scales its radius by x only", [] { return phys::Shape::createSphere(0.5f); }, {2, 3, 4},
         [](phys::Shape*, phys::Shape* c) {
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->getKind(), phys::ShapeKind::kSphere);
             EXPECT_EQ(c->getRadius(), 1.0f);
         }},
        {"a capsule scales its ends and its radius by x",
         [] { return phys::Shape::createCapsule({0, -1, 0}, {0, 1, 0}, 0.25f); }, {2, 3, 1},
         [](phys::Shape*, phys::Shape* c) {
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->getPointB().y, 3.0f);
             EXPECT_EQ(c->getRadius(), 0.5f);
         }},
        {"a negative factor leaves a box unscaled", [] { return box(1, 1, 1); }, {2, -1, 2},
         [](phys::Shape*, phys::Shape* c) { EXPECT_EQ(c, nullptr); }},
        {"a box scales its half extents", [] { return box(1, 2, 3); }, {2, 3, 4},
         [](phys::Shape*, phys::Shape* c) {
             ASSERT_NE(c, nullptr);
             expectNear(c->getHalfExtents(), {2, 6, 12}, 0.0f);
         }},
        {"four convex vertices are copied",
         [] {
             const auto p = corners(4);
             return phys::Shape::createConvexVertices(p.data(), 4);
         },
         {2, 2, 2},
         [](phys::Shape*, phys::Shape* c) {
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->getVertices().size(), 4u);
             float largest = 0.0f;
             for (const phys::Vec3& v : c->getVertices()) largest = std::max(largest, v.x);
             EXPECT_EQ(largest, 2.0f);
         }},
        {"three convex vertices are not",
         [] {
             const auto p = corners(3);
             return phys::Shape::createConvexVertices(p.data(), 3);
         },
         {2, 2, 2}, [](phys::Shape*, phys::Shape* c) { EXPECT_EQ(c, nullptr); }},
        {"a translate around a box doubles both",
         [] {
             phys::Shape* b = box(1, 1, 1);
             phys::Shape* t = phys::Shape::createTransform(b, {{0, 1, 0}, {}});
             b->removeReference();
             return t;
         },
         {2, 2, 2},
         [](phys::Shape*, phys::Shape* c) {
             ASSERT_NE(c, nullptr);
             expectNear(c->getChildTransform().position, {0, 2, 0}, 0.0f);
             expectNear(c->getChild(0)->getHalfExtents(), {2, 2, 2}, 0.0f);
         }},
        {"a list gives no copy", [] {
             phys::Shape* b = box(1, 1, 1);
             phys::Shape* l = phys::Shape::createList(&b, 1);
             b->removeReference();
             return l;
         },
         {2, 2, 2}, [](phys::Shape*, phys::Shape* c) { EXPECT_EQ(c, nullptr); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        phys::Shape* original = k.make();
        ASSERT_NE(original, nullptr);
        phys::Shape* copy = RigidBodyUtil::createScaledShape(original, k.scale.x, k.scale.y, k.scale.z);
        k.check(original, copy);
        if (copy) copy->removeReference();
        original->removeReference();
    }
    EXPECT_EQ(RigidBodyUtil::createScaledShape(nullptr, 2, 2, 2), nullptr);
}

TEST_F(SetupTest, BodiesTakeScaledCopiesOfTheirShapes)
{
    auto bodyOn = [](phys::Shape* shape) {
        phys::RigidBodyInfo info;
        info.shape = shape;
        phys::RigidBody* b = phys::RigidBody::create(info);
        shape->removeReference();
        return b;
    };
    // (1, 1, 1) keeps the very shape.
    Ref<phys::RigidBody> sphere(bodyOn(phys::Shape::createSphere(0.5f)));
    phys::Shape* before = sphere->getShape();
    RigidBodyUtil::scaleShape(sphere.get(), 1, 1, 1);
    EXPECT_EQ(sphere->getShape(), before);
    // In a world the body's bounds follow the new shape.
    {
        GlobalLockScope lock;
        world->addEntity(sphere.get());
    }
    RigidBodyUtil::scaleShape(sphere.get(), 4, 4, 4);
    EXPECT_EQ(sphere->getShape()->getRadius(), 2.0f);
    phys::RayInput ray;
    ray.from = {1.5f, 5, 0}, ray.to = {1.5f, -5, 0};
    phys::RayHit hit;
    EXPECT_TRUE(world->castRay(ray, &hit));
    EXPECT_EQ(hit.object, sphere.get());

    // Three convex vertices are scaled on a body.
    const auto three = corners(3);
    Ref<phys::RigidBody> flat(bodyOn(phys::Shape::createConvexVertices(three.data(), 3)));
    RigidBodyUtil::scaleShape(flat.get(), 2, 2, 2);
    EXPECT_EQ(flat->getShape()->getVertices().size(), 3u);

    // A list loses its disabled child.
    phys::Shape* children[3] = {box(1, 1, 1), phys::Shape::createSphere(1), box(0.5f, 0.5f, 0.5f)};
    const bool enabled[3] = {true, false, true};
    phys::Shape* list = phys::Shape::createList(children, 3, enabled);
    for (phys::Shape* c : children) c->removeReference();
    Ref<phys::RigidBody> listed(bodyOn(list));
    RigidBodyUtil::scaleShape(listed.get(), 2, 2, 2);
    ASSERT_EQ(listed->getShape()->getKind(), phys::ShapeKind::kList);
    ASSERT_EQ(listed->getShape()->getChildCount(), 2u);
    EXPECT_EQ(listed->getShape()->getChild(0)->getKind(), phys::ShapeKind::kBox);
    EXPECT_EQ(listed->getShape()->getChild(1)->getHalfExtents().x, 1.0f);

    // A mesh keeps every part, scaled, with its materials.
    const phys::Vec3 a[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const phys::Vec3 b[] = {{2, 0, 0}, {3, 0, 0}, {2, 0, 1}};
    const uint32_t indices[] = {0, 2, 1};
    const uint32_t material[] = {17};
    const phys::MeshPart parts[] = {{a, 3, indices, 1, nullptr}, {b, 3, indices, 1, material}};
    phys::Shape* mesh = phys::Shape::createMesh(parts, 2);
    EXPECT_EQ(RigidBodyUtil::createScaledShape(mesh, 2, 2, 2), mesh) << "the copy worker returns meshes as they are";
    Ref<phys::RigidBody> ground(bodyOn(mesh));
    RigidBodyUtil::scaleShape(ground.get(), 2, 1, 2);
    phys::Shape* scaledMesh = ground->getShape();
    ASSERT_NE(scaledMesh, mesh);
    ASSERT_EQ(scaledMesh->getMeshPartCount(), 2u);
    phys::Shape::MeshPartData second;
    ASSERT_TRUE(scaledMesh->getMeshPart(1, &second));
    expectNear(second.vertices[1], {6, 0, 0}, 0.0f);
    EXPECT_EQ(scaledMesh->getMaterial(phys::Shape::makeShapeKey(1, 0)), 17u);
    // A negative factor leaves the mesh unscaled rather than mirrored.
    RigidBodyUtil::scaleShape(ground.get(), -1, 1, 1);
    EXPECT_EQ(ground->getShape(), scaledMesh);

    GlobalLockScope lock;
    world->removeEntity(sphere.get());
}

TEST_F(SetupTest, SetUpScalesTheShapesToTheOwner)
{
    Owner owner({0x00c});
    owner.obj.scale = {{2, 3, 4}, 0};
    RigidBodyCollision& c = setUp(gears(), &owner);
    for (int32_t i = 0; i < c.getBodyCount(); ++i) EXPECT_EQ(c.getBodyAt(i).getShape()->getRadius(), 0.5f) << i;
}

TEST_F(SetupTest, ALoadedListKeepsItsDisabledChildUntilScaled)
{
    cf::System s;
    const uint32_t sphere = CollisionWriter::addSphere(s, 0.5f);
    const uint32_t cube = CollisionWriter::addBox(s, {0.5f, 0.5f, 0.5f});
    const uint32_t list = CollisionWriter::addList(s, {{sphere, true}, {cube, false}, {cube, true}});
    CollisionWriter::addActorBody(s, "crate.hvk", 0, list, 2.0f);
    s.bodies[0].name = "crate.hvk";
    Owner plain({});
    RigidBodyCollision& loaded = setUp(s, &plain);
    phys::Shape* kept = loaded.getBodyAt(0).getShape();
    ASSERT_EQ(kept->getChildCount(), 3u);
    EXPECT_FALSE(kept->isChildEnabled(1));
    // The disabled child adds no mass: the inertia is the same as without it.
    phys::MassProperties with, without;
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(kept, 2.0f, &with));
    phys::Shape* pair[2] = {kept->getChild(0), kept->getChild(2)};
    phys::Shape* two = phys::Shape::createList(pair, 2);
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(two, 2.0f, &without));
    two->removeReference();
    EXPECT_FLOAT_EQ(with.volume, without.volume);

    Owner big({});
    big.obj.scale = {{2, 2, 2}, 0};
    RigidBodyCollision& scaled = setUp(s, &big);
    phys::Shape* copy = scaled.getBodyAt(0).getShape();
    ASSERT_EQ(copy->getChildCount(), 2u);
    EXPECT_EQ(copy->getChild(0)->getRadius(), 1.0f);
    EXPECT_EQ(copy->getChild(1)->getHalfExtents().x, 1.0f);
}
