// The geometry tests the model passes reach through the model hooks, and
// the other game-side entries of that table (current camera, phase group,
// event mode and the default mesh pattern on take-over).
#include <gtest/gtest.h>

#include <cmath>

#include "battle/BattleGeometry.h"
#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "camera/CameraProj.h"
#include "event/EventServices.h"
#include "lib/xml/XmlTree.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"
#include "phase/PhaseManager.h"

namespace {

// An axis-aligned cube [-h, h]^3 as six inward planes.
cCascadeVolume cube(float h)
{
    cCascadeVolume v;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) v.planes[i] = {{n[i][0], n[i][1], n[i][2]}, h};
    v.planeCount = 6;
    return v;
}

TEST(BattleGeometry, CascadeVolumeBoxAndSphere)
{
    const cCascadeVolume v = cube(10);
    struct Case {
        float c[4];
        float r;
        bool in;
    } spheres[] = {{{0, 0, 0, 1}, 1, true}, {{11, 0, 0, 1}, 1.5f, true}, {{12, 0, 0, 1}, 1.5f, false},
                   {{0, -10.5f, 0, 1}, 0.5f, true}};
    for (const Case& c : spheres) EXPECT_EQ(testCascadeSphere(v, c.c, c.r), c.in) << c.c[0] << "," << c.c[1];
    const float inMax[4] = {11, 1, 1, 1}, inMin[4] = {9, -1, -1, 1};
    const float outMax[4] = {13, 1, 1, 1}, outMin[4] = {11, -1, -1, 1};
    EXPECT_TRUE(testCascadeBox(v, inMax, inMin));
    EXPECT_FALSE(testCascadeBox(v, outMax, outMin));
}

TEST(BattleGeometry, FrustumTestsAreTheCamerasOwn)
{
    // A camera at the origin looking along -Z, far plane at 100.
    cCameraFrustum f;
    f.setup(1.0f, 0.1f, 100.0f, 16, 9);
    f.buildPlanes(Hw::cVec4{{0, 0, 0}, 1}, Hw::cVec4{{0, 0, -1}, 1}, Hw::cVec4{{0, 1, 0}, 0});
    const float ahead[4] = {0, 0, -50, 1}, behind[4] = {0, 0, 50, 1}, far[4] = {0, 0, -150, 1};
    EXPECT_TRUE(testFrustumSphere(f, ahead, 1.0f));
    EXPECT_FALSE(testFrustumSphere(f, behind, 1.0f));
    EXPECT_FALSE(testFrustumSphere(f, far, 1.0f));
    // A box given by its corners: one that straddles the far plane, one
    // wholly to the side.
    const float max[4] = {1, 1, -95, 1}, min[4] = {-1, -1, -105, 1};
    EXPECT_TRUE(testFrustumBox(f, max, min));
    const float sideMax[4] = {-100, 1, -10, 1}, sideMin[4] = {-120, -1, -12, 1};
    EXPECT_FALSE(testFrustumBox(f, sideMax, sideMin));
}

TEST(BattleGeometry, SphereBoxAndSegmentBox)
{
    const float max[4] = {1, 1, 1, 1}, min[4] = {-1, -1, -1, 1};
    const float near[4] = {2, 0, 0, 1}, corner[4] = {2, 2, 0, 1};
    EXPECT_TRUE(testSphereBox(near, 1.0f, max, min));
    EXPECT_FALSE(testSphereBox(near, 0.99f, max, min));
    EXPECT_FALSE(testSphereBox(corner, 1.4f, max, min)) << "the corner is sqrt 2 away";
    EXPECT_TRUE(testSphereBox(corner, 1.42f, max, min));

    struct Case {
        float s[4], e[4];
        bool hit;
    } segments[] = {
        {{-5, 0, 0, 1}, {5, 0, 0, 1}, true},   {{-5, 2, 0, 1}, {5, 2, 0, 1}, false},
        {{-5, 0, 0, 1}, {-2, 0, 0, 1}, false}, {{0, 0, 0, 1}, {0, 0, 0, 1}, true},
        {{-3, -3, 0, 1}, {3, 3, 0, 1}, true},  {{0, 3, 0, 1}, {3, 0, 0, 1}, false},
    };
    for (const Case& c : segments) EXPECT_EQ(testSegmentBox(c.s, c.e, max, min), c.hit) << c.s[0] << "," << c.s[1];
}

TEST(ModelHookEntries, InstalledEntriesAnswerForTheirSubsystems)
{
    const ModelHooks saved = modelHooks();
    installBattleModelHooks();
    installCameraModelHooks();
    PhaseManager::installModelHooks();
    Event::installModelHooks();
    const ModelHooks& h = modelHooks();
    ASSERT_NE(h.testSphereBox, nullptr);
    const cCascadeVolume v = cube(1);
    const float c[4] = {0, 0, 0, 1};
    EXPECT_TRUE(h.testCascadeSphere(&v, c, 0.5f));
    EXPECT_FALSE(h.testCascadeSphere(nullptr, c, 0.5f));

    EXPECT_EQ(h.eventModeQuery(), 1u);
    Event::beginThirdKind();
    EXPECT_EQ(h.eventModeQuery(), 3u);
    Event::endThirdKind();
    Event::endThirdKind();  // never below zero
    EXPECT_EQ(h.eventModeQuery(), 1u);

    EXPECT_EQ(h.isPhaseGroupD(), (PhaseManager::currentPhase() & 0xF00) == 0xD00);

    CameraProjArray::instance().selectProjection(1);
    cCamera& cam = *CameraProjArray::get(1);
    cam.view = Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-3, -4, -5, 1}}};  // the eye at (3, 4, 5)
    cam.frustumNear = 0.25f;
    ModelCameraView view;
    ASSERT_TRUE(h.getCurrentCamera(&view));
    EXPECT_FLOAT_EQ(view.position.x, 3.0f);
    EXPECT_FLOAT_EQ(view.position.z, 5.0f);
    EXPECT_FLOAT_EQ(view.matrix.m[3][1], 4.0f);
    EXPECT_EQ(view.frustum, static_cast<const cCameraFrustum*>(&cam));
    EXPECT_EQ(view.nearRadius, 0.25f);
    setModelHooks(saved);
}

TEST(ModelHookEntries, TakingAnObjectOverAppliesItsDefaultPattern)
{
    cXmlTree tree;
    tree.setNodeName(0, "MeshPattern");
    tree.addChild(0, "PatternList");
    const int32_t def = tree.addChild(0, "Default");
    const int32_t entry = tree.addChild(def, "Mesh");
    tree.setAttribute(entry, "name", "ALL");
    tree.setAttribute(entry, "visible", "0");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tree.writeBinary(bytes));

    ModelMesh record{};
    const uint16_t zero = 0;
    record.name = "body";
    record.materials = reinterpret_cast<const uint8_t*>(&zero);
    record.materialCount = 1;
    cModelMaterial material;
    cObj obj;
    obj.meshes = new cMesh[1];
    obj.meshCount = 1;
    ASSERT_TRUE(obj.meshes[0].setup(&record, &material, 1));
    ASSERT_TRUE(obj.meshPattern.attach(bytes.data(), uint32_t(bytes.size())));
    Event::takeOverObject(&obj, true);
    EXPECT_NE(obj.meshes[0].flags & cMesh::kHasMaterials, 0u) << "the event disables the pattern";
    Event::takeOverObject(&obj, false);
    EXPECT_EQ(obj.meshes[0].flags & cMesh::kHasMaterials, 0u);
    obj.meshPattern.detach();
}

}  // namespace
