// Model collision bodies made by the real physics layer through the hooks
// the actor layer installs: the material and preset tables, the rigid-body
// manager's hull bodies and the object's body list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "behavior_test_support.h"
#include "havok/collision/RigidBodyList.h"
#include "havok/collision/RigidMaterialTable.h"
#include "havok/physics_test_support.h"
#include "lib/qtxtools/BrdWriter.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"

namespace {

class ModelCollisionBodies : public phystest::SceneTest {
protected:
    void SetUp() override
    {
        behaviortest::ensureHeaps();
        phystest::SceneTest::SetUp();
        qtxtools::BrdMaterial m;
        m.id = 3, m.massFactor = 2.0f, m.friction = 0.7f;
        materials = qtxtools::BrdWriter::writeMaterials({m}, 1.0f);
        std::vector<qtxtools::BrdPreset> p(1);
        p[0].id = 8, p[0].value = 0x55;
        presets = qtxtools::BrdWriter::writePresets(p);
        RigidMaterialTable::loadFromMemory(materials.data(), materials.size(), presets.data(), presets.size());
    }
    void TearDown() override
    {
        RigidMaterialTable::clear();
        phystest::SceneTest::TearDown();
    }
    std::vector<uint8_t> materials, presets;
};

TEST_F(ModelCollisionBodies, EnabledEntriesBecomeBodiesOnTheirParts)
{
    ASSERT_NE(modelHooks().createHullFromVertices, nullptr);
    // A cube of side 2 as one shape of material 3 and preset 8; entry 0 on
    // part 1 is enabled, entry 1 (its child, on part 2) too, entry 2 not.
    std::vector<Hw::cVec4> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back({{(i & 1) ? -1.0f : 1.0f, (i & 2) ? -1.0f : 1.0f, (i & 4) ? -1.0f : 1.0f}, 1.0f});
    ModelSlice6 geometry{};
    geometry.first = reinterpret_cast<const uint8_t*>(cube.data());
    geometry.word3 = 8;
    ModelSlice8 shape{};
    shape.floats[0] = 1.5f;
    shape.halves[0] = 3;
    shape.halves[1] = 8;
    uint8_t raw[36] = {};
    const int16_t parts[3] = {1, 2, 0};
    const uint16_t parents[3] = {0xFFFF, 0, 0xFFFF};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(raw + i * 12, &parts[i], 2);
        std::memcpy(raw + i * 12 + 2, &parents[i], 2);
        const int16_t one = 1;
        std::memcpy(raw + i * 12 + 6, &one, 2);
        raw[i * 12 + 8] = i < 2 ? 1 : 0;
    }
    cModelData data;
    data.slicing.raw = {raw, 3};
    data.slicing.pair6 = &geometry;
    data.slicing.count6 = 1;
    data.slicing.pair8 = &shape;
    data.slicing.count8 = 1;

    cObj obj;
    obj.modelData = &data;
    obj.dataId = 0x20010;
    ASSERT_TRUE(obj.partsBlock.create(3, 1));
    for (int i = 0; i < 3; ++i) obj.parts()[i].worldMatrix.m[3][1] = float(10 * i);

    RigidBodyList list;
    ASSERT_TRUE(obj.hasModelCollision());
    ASSERT_TRUE(obj.buildModelCollision(list));
    ASSERT_EQ(list.getCount(), 2u);
    for (uint32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const RigidBodyList::ConnectMap* e = list.getEntryAt(k);
        const phys::RigidBody* body = list.getBodyAt(k);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(e->ownerKey, 0x20010u);
        EXPECT_EQ(e->partIndex, int32_t(k + 1));
        EXPECT_EQ(e->connectedPartIndex, k == 0 ? -1 : 1);
        EXPECT_EQ(e->word4, 3u);
        EXPECT_EQ(e->word5, 0x55u);
        EXPECT_FLOAT_EQ(body->getMass(), 3.0f);
        EXPECT_FLOAT_EQ(body->getFriction(), 0.7f);
        EXPECT_FLOAT_EQ(body->getPosition().y, float(10 * (k + 1)));
        EXPECT_EQ(body->getFilterInfo() & 0x1F, 11u);
    }
    // A second build starts from an empty list.
    ASSERT_TRUE(obj.buildModelCollision(list));
    EXPECT_EQ(list.getCount(), 2u);
    list.clear();
    obj.modelData = nullptr;
}

}  // namespace
