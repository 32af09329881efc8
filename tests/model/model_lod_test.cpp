// Level of detail with hysteresis, the lost distance, view and cascade
// visibility, fades, the per-frame order and the "_param.bxm" keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/xml/XmlTree.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/ModelLod.h"
#include "model/ModelMaterial.h"
#include "model/Obj.h"

namespace {

// Hooks with simple geometry: a "frustum" and "cascades" are spheres
// {x, y, z, r} that a model sphere or box must touch.
struct TestGeometry {
    static bool sphereSphere(const float* volume, const float c[4], float r)
    {
        const float d = std::sqrt((c[0] - volume[0]) * (c[0] - volume[0]) + (c[1] - volume[1]) * (c[1] - volume[1]) +
                                  (c[2] - volume[2]) * (c[2] - volume[2]));
        return d <= r + volume[3];
    }
    static bool sphereBox(const float c[4], float r, const float max[4], const float min[4])
    {
        float d2 = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float q = std::fmax(min[k], std::fmin(c[k], max[k])) - c[k];
            d2 += q * q;
        }
        return d2 <= r * r;
    }
};

class Hooked : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = modelHooks();
        ModelHooks h = saved_;
        h.testFrustumSphere = [](const void* f, const float c[4], float r) {
            return TestGeometry::sphereSphere(static_cast<const float*>(f), c, r);
        };
        h.testFrustumBox = [](const void* f, const float max[4], const float min[4]) {
            const float* v = static_cast<const float*>(f);
            return TestGeometry::sphereBox(v, v[3], max, min);
        };
        h.testCascadeSphere = h.testFrustumSphere;
        h.testCascadeBox = h.testFrustumBox;
        h.testSphereBox = TestGeometry::sphereBox;
        h.testSegmentBox = [](const float s[4], const float e[4], const float max[4], const float min[4]) {
            // Sampled: enough for boxes much larger than the step.
            for (int i = 0; i <= 100; ++i) {
                const float t = i / 100.0f;
                const float p[4] = {s[0] + (e[0] - s[0]) * t, s[1] + (e[1] - s[1]) * t, s[2] + (e[2] - s[2]) * t, 1};
                if (TestGeometry::sphereBox(p, 0.0f, max, min)) return true;
            }
            return false;
        };
        h.isPhaseGroupD = [] { return phaseD; };
        setModelHooks(h);
        phaseD = false;
    }
    void TearDown() override { setModelHooks(saved_); }
    static inline bool phaseD = false;
    ModelHooks saved_;
};

cModelLod lodWith(float t0, float t1, float t2, int32_t level, float lost = -1.0f)
{
    cModelLod lod;
    lod.thresholds[0] = t0, lod.thresholds[1] = t1, lod.thresholds[2] = t2;
    lod.lostDistance = lost;
    lod.level = level;
    lod.highestLevel = 2;
    return lod;
}

TEST(Lod, LevelsFromScreenSizeWithHysteresis)
{
    struct Case {
        int32_t from;
        float size;
        int32_t level;
    } cases[] = {
        // A model starts at level 0.
        {0, 60, 0}, {0, 30, 1}, {0, 10, 2}, {0, 3, 2},
        {1, 54, 1}, {1, 56, 0}, {0, 46, 0}, {0, 44, 1},
        {0, 3, 2},   // two levels at once
        {2, 60, 0},  // two levels at once
        {1, 30, 1}, {2, 22, 2}, {2, 23, 1}, {1, 17, 2}, {1, 19, 1},
    };
    for (const Case& c : cases) {
        const cModelLod lod = lodWith(50, 20, 5, c.from);
        EXPECT_EQ(lod.chooseLevel(10.0f, c.size), c.level) << "from " << c.from << " size " << c.size;
    }
    // Unset thresholds are always exceeded.
    EXPECT_EQ(lodWith(-1, -1, -1, 0).chooseLevel(10.0f, 0.001f), 0);
    // Clamped to the highest level.
    cModelLod capped = lodWith(50, 20, 5, 2);
    capped.highestLevel = 1;
    EXPECT_EQ(capped.chooseLevel(10.0f, 3.0f), 1);
}

TEST(Lod, LostDistanceWithTheAppearFactor)
{
    struct Case {
        int32_t from;
        float d;
        int32_t level;
    } cases[] = {{0, 99, 0}, {0, 101, -1}, {-1, 90, -1}, {-1, 84, 0}, {-1, 85.5f, -1}};
    for (const Case& c : cases) {
        const cModelLod lod = lodWith(-1, -1, -1, c.from, 100.0f);
        EXPECT_EQ(lod.chooseLevel(c.d, 100.0f), c.level) << "from " << c.from << " at " << c.d;
    }
    EXPECT_EQ(lodWith(-1, -1, -1, 0, 0.0f).chooseLevel(1e6f, 1.0f), 0) << "lost distance 0 never loses";
}

TEST(Lod, ScreenSizeAndDistanceZero)
{
    const float size = cModelLod::screenSizeOf(1.0f, 10.0f);
    EXPECT_NEAR(size, 1.0f / (std::tan(0.436f) * 10.0f) * 100.0f, 1e-4f);
    EXPECT_TRUE(std::isinf(cModelLod::screenSizeOf(1.0f, 0.0f)));

    cObj model;
    model.lod = lodWith(50, 20, 5, 2);
    model.worldBoundsExtent = {{1, 0, 0}, 0};
    ModelLod::updateLod(model, model.worldBoundsCentre, nullptr);
    EXPECT_EQ(model.lod.level, 0) << "distance 0 gives level 0";
}

TEST(Lod, ASourceModelDrivesTheLevel)
{
    cObj source, driven;
    source.lod.level = 2;
    driven.lod.highestLevel = 1;
    ModelLod::updateLod(driven, Hw::cVec4{{100, 0, 0}, 1}, &source);
    EXPECT_EQ(driven.lod.level, 1);
    source.lod.level = -1;
    ModelLod::updateLod(driven, Hw::cVec4{{100, 0, 0}, 1}, &source);
    EXPECT_EQ(driven.lod.level, -1);
}

TEST(Lod, InitialisationFromModelDataAndSetUpFloats)
{
    cModelData data;
    data.highestLod = 2;
    cModelLod lod;
    lod.level = 1;
    lod.initialize(&data);
    EXPECT_EQ(lod.level, 0);
    EXPECT_EQ(lod.highestLevel, 2);
    EXPECT_EQ(lod.thresholds[1], -1.0f);
    EXPECT_EQ(lod.appearFactor, 0.85f);
    const float setup[4] = {40, 30, 20, 500};
    lod.initialize(nullptr, setup);
    EXPECT_EQ(lod.thresholds[2], 20.0f);
    EXPECT_EQ(lod.lostDistance, 500.0f);
    EXPECT_EQ(lod.highestLevel, 0);
}

TEST(Lod, BoundingBoxAxisAlignedAndTransformed)
{
    cModelData data;
    data.centre[0] = 1.0f;
    data.extent[0] = 2.0f, data.extent[1] = 1.0f, data.extent[2] = 0.5f;
    cObj model;
    model.modelData = &data;
    // A quarter turn about z, moved by (10, 0, 0).
    Hw::cMatrix m{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
    ModelLod::updateBoundingBox(model, m, true);
    EXPECT_FLOAT_EQ(model.worldBoundsCentre.x, 10.0f);
    EXPECT_FLOAT_EQ(model.worldBoundsCentre.y, 1.0f);
    EXPECT_FLOAT_EQ(model.worldBoundsExtent.x, 1.0f);
    EXPECT_FLOAT_EQ(model.worldBoundsExtent.y, 2.0f);
    EXPECT_FLOAT_EQ(model.worldBoundsExtent.z, 0.5f);
    ModelLod::updateBoundingBox(model, m, false);
    EXPECT_FLOAT_EQ(model.worldBoundsExtent.x, 1.0f);
    EXPECT_FLOAT_EQ(model.worldBoundsExtent.y, 2.0f);
}

// ---- visibility and cascades -----------------------------------------------------------------

cObj* placedModel(cObj& model, float x, float radius)
{
    model.worldBoundsCentre = {{x, 0, 0}, 1};
    model.worldBoundsExtent = {{radius, 0, 0}, 0};
    model.meshCount = 1;
    return &model;
}

TEST_F(Hooked, VisibilityOutsideAndFar)
{
    const float frustum[4] = {0, 0, 0, 100};  // everything within 100 of the origin
    ModelLodView view;
    view.camera.frustum = frustum;
    struct Case {
        float x, r;
        uint8_t outside, far;
    } cases[] = {{10, 1, 0, 0}, {39.9f, 1, 0, 0}, {40, 1, 0, 1}, {100.5f, 1, 0, 1}, {102, 1, 1, 1}};
    for (const Case& c : cases) {
        cObj model;
        placedModel(model, c.x, c.r);
        ModelLod::testVisibility(model, view);
        EXPECT_EQ(model.visibility.outside, c.outside) << c.x;
        EXPECT_EQ(model.visibility.far, c.far) << c.x;
    }
    cObj model;
    placedModel(model, 500, 1);
    view.frameFlags = ModelLodView::kFrameNoTests;
    ModelLod::testVisibility(model, view);
    EXPECT_EQ(model.visibility.outside, 0);
    EXPECT_EQ(model.visibility.far, 0);
}

TEST_F(Hooked, ShadowCascadeSkipsAndMasks)
{
    const float near[4] = {0, 0, 0, 60}, wide[4] = {0, 0, 0, 400};
    const void* cascades[2] = {near, wide};
    ModelLodView view;
    view.cascades = cascades;
    view.cascadeCount = 2;
    struct Case {
        const char* what;
        float x, r;
        uint8_t mask;
    } cases[] = {
        {"radius 0.5 at 50 casts none", 50, 0.5f, 0xFF},
        {"radius 5 at 50 reaches both", 50, 5, 0x7C},
        {"radius 5 at 130 casts none", 130, 5, 0xFF},
        {"radius 20 at 130 reaches the wide one", 130, 20, 0x7D},
        {"radius 20 at 500 reaches none", 500, 20, 0xFF},
    };
    for (const Case& c : cases) {
        cObj model;
        placedModel(model, c.x, c.r);
        ModelLod::testShadowCascades(model, view);
        EXPECT_EQ(model.visibility.cascadeMask, c.mask) << c.what;
    }
    cObj model;
    placedModel(model, 10, 5);
    model.visibility.shadowLod = 1;
    model.lod.level = 2;
    ModelLod::testShadowCascades(model, view);
    EXPECT_EQ(model.visibility.cascadeMask, 0xFF) << "ShadowLOD 1 at level 2 casts no shadow";
    model.lod.level = 1;
    ModelLod::testShadowCascades(model, view);
    EXPECT_EQ(model.visibility.cascadeMask, 0x7C);
    view.frameFlags = ModelLodView::kFrameNoTests;
    ModelLod::testShadowCascades(model, view);
    EXPECT_EQ(model.visibility.cascadeMask, 0) << "every cascade";
}

// ---- fades ---------------------------------------------------------------------------------------

TEST_F(Hooked, FadeMovesByAtMostAStepTowardTheTarget)
{
    ModelLodView view;
    view.camera.nearRadius = 0.5f;
    cObj model;
    model.fadeTestMode = ModelLod::kFadeCameraTarget;
    model.modelFlags |= cModelBase::kModelFadeAllowed;
    model.fadeTargetRate = 0.3f;
    view.camera.position = {{0, 0.5f, 0}, 1};  // inside the box around the model
    float expected = 1.0f;
    for (int i = 0; i < 20; ++i) {
        ModelLod::updateFade(model, view, nullptr);
        expected = std::fmax(expected - 0.05f, 0.3f);
        EXPECT_NEAR(model.drawRate, expected, 1e-5f) << i;
    }
    view.camera.position = {{5, 0, 0}, 1};  // a miss: back toward 1.0
    ModelLod::updateFade(model, view, nullptr);
    EXPECT_NEAR(model.drawRate, 0.35f, 1e-5f);

    // A model that may not fade and is opaque stays opaque; frame bit 28.
    cObj plain;
    plain.fadeTestMode = ModelLod::kFadeCameraTarget;
    view.camera.position = {{0, 0, 0}, 1};
    ModelLod::updateFade(plain, view, nullptr);
    EXPECT_EQ(plain.drawRate, 1.0f);
    view.frameFlags = ModelLodView::kFrameNoFade;
    model.drawRate = 0.5f;
    ModelLod::updateFade(model, view, nullptr);
    EXPECT_EQ(model.drawRate, 1.0f);
    // A source's rate is copied.
    cObj source;
    source.drawRate = 0.25f;
    ModelLod::updateFade(model, view, &source);
    EXPECT_EQ(model.drawRate, 0.25f);
}

TEST_F(Hooked, CloseCameraBoxesByMode)
{
    ModelLodView view;
    view.camera.nearRadius = 0.1f;
    cObj model;
    model.fadeTestMode = ModelLod::kFadeCameraTarget;
    struct Case {
        float x, y;
        bool hit;
    } target[] = {{0.3f, 0, true}, {0.5f, 0, false}, {0, 0.95f, true}, {0, 1.05f, false}, {0, -0.9f, true}};
    for (const Case& c : target) {
        view.camera.position = {{c.x, c.y, 0}, 1};
        EXPECT_EQ(ModelLod::closeCameraHit(model, view), c.hit) << c.x << "," << c.y;
    }
    // Camera-near: the box around the camera matrix's translation.
    model.fadeTestMode = ModelLod::kFadeCameraNear;
    view.camera.matrix = Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    view.camera.position = {{0.45f, 0, 0}, 1};
    EXPECT_TRUE(ModelLod::closeCameraHit(model, view)) << "0.45 is within 0.42 + 0.1";
    view.camera.position = {{0, 0.6f, 0}, 1};
    EXPECT_FALSE(ModelLod::closeCameraHit(model, view)) << "above +0.45 + 0.1";
}

TEST_F(Hooked, AMeshBetweenCameraAndPlayerFades)
{
    ModelLodView view;
    ModelMesh record{};
    const uint16_t index = 0;
    record.materials = reinterpret_cast<const uint8_t*>(&index);
    record.materialCount = 1;
    for (int k = 0; k < 3; ++k) record.max[k] = 1.0f, record.min[k] = -1.0f;
    cModelMaterial material;
    cObj model;
    model.meshes = new cMesh[1];
    model.meshCount = 1;
    ASSERT_TRUE(model.meshes[0].setup(&record, &material, 1));
    model.position = {{5, 0, 0}, 1};
    view.hasPlayerBox = true;
    for (int k = 0; k < 3; ++k) view.playerMax[k] = 0.5f, view.playerMin[k] = -0.5f;
    view.playerMax[0] += 10, view.playerMin[0] += 10;
    view.camera.position = {{0, 0, 0}, 1};
    EXPECT_TRUE(ModelLod::closeCameraHit(model, view)) << "the wall at x = 5 stands between";
    view.camera.position = {{0, 0, 8}, 1};
    view.playerMax[2] = 8.5f, view.playerMin[2] = 7.5f;
    EXPECT_FALSE(ModelLod::closeCameraHit(model, view));
    model.meshes[0].materialCount = 0;
    view.camera.position = {{0, 0, 0}, 1};
    view.playerMax[2] = 0.5f, view.playerMin[2] = -0.5f;
    EXPECT_FALSE(ModelLod::closeCameraHit(model, view)) << "meshes without materials are skipped";
    model.meshes[0].materialCount = 1;
}

// ---- the per-frame order -----------------------------------------------------------------------

TEST_F(Hooked, PerFrameOrderCullsAndMarksThePlayer)
{
    const float frustum[4] = {0, 0, 0, 50};
    ModelLodView view;
    view.camera.frustum = frustum;
    cObj model;
    placedModel(model, 20, 1);
    model.modelFlags |= cModelBase::kModelDrawn;
    ModelLod::resetFrame(model);
    EXPECT_TRUE(ModelLod::updateFrame(model, view, nullptr, false));
    EXPECT_EQ(model.modelFlags & cModelBase::kModelCulled, 0u);

    placedModel(model, 200, 1);
    ModelLod::resetFrame(model);
    EXPECT_FALSE(ModelLod::updateFrame(model, view, nullptr, false)) << "outside, far and in no cascade";
    EXPECT_NE(model.modelFlags & cModelBase::kModelCulled, 0u);

    placedModel(model, 20, 1);
    model.lod.lostDistance = 10.0f;
    ModelLod::resetFrame(model);
    EXPECT_FALSE(ModelLod::updateFrame(model, view, nullptr, false)) << "a lost model stays culled";
    EXPECT_EQ(model.lod.level, -1);

    cObj player;
    placedModel(player, 1, 1);
    player.modelFlags |= cModelBase::kModelFadeAllowed | cModelBase::kModelDrawn;
    ModelLod::resetFrame(player);
    ModelLod::updateFrame(player, view, nullptr, true);
    EXPECT_EQ(player.fadeTestMode, ModelLod::kFadeCameraTarget);
    phaseD = true;
    player.fadeTestMode = 0;
    ModelLod::updateFrame(player, view, nullptr, true);
    EXPECT_EQ(player.fadeTestMode, ModelLod::kFadeCameraNear);

    cObj empty;
    ModelLod::resetFrame(empty);
    EXPECT_FALSE(empty.lod.enabled) << "tests only with meshes";
    EXPECT_FALSE(ModelLod::updateFrame(empty, view, nullptr, false));
}

// ---- parameters ---------------------------------------------------------------------------------

std::vector<uint8_t> paramImage(const std::vector<std::pair<const char*, const char*>>& keys)
{
    cXmlTree tree;
    tree.setNodeName(0, "root");
    for (auto [name, value] : keys) {
        const int32_t node = tree.addChild(0, name);
        if (value != nullptr) tree.setNodeValue(node, value);
    }
    std::vector<uint8_t> bytes;
    tree.writeBinary(bytes);
    return bytes;
}

TEST(ModelParameters, KeysOfTheParameterFile)
{
    cObj model;
    model.meshCount = 1;
    const auto image = paramImage({{"DistRate0", "50"},
                                   {"DistRate1", "0"},
                                   {"DistRate2", "5"},
                                   {"LostDistRate", "300"},
                                   {"ShadowLOD", "1"},
                                   {"HemisphereNo", "4"},
                                   {"CamAlpha", nullptr},
                                   {"CamAlphaRate", "0.6"},
                                   {"InstallationFixed", "2"},
                                   {"UseCullAABB", "1"},
                                   {"EventLight", "77"},
                                   {"AnisotropicType", "1"},
                                   {"Unknown", "9"},
                                   {"DistRate0Extra", "1"}});
    ASSERT_TRUE(ModelLod::readModelParameters(model, image.data(), uint32_t(image.size())));
    EXPECT_EQ(model.lod.thresholds[0], 50.0f);
    EXPECT_EQ(model.lod.thresholds[1], -1.0f) << "0 is not stored";
    EXPECT_EQ(model.lod.thresholds[2], 5.0f);
    EXPECT_EQ(model.lod.lostDistance, 300.0f);
    EXPECT_EQ(model.visibility.shadowLod, 1);
    EXPECT_EQ(model.hemisphereNo, 4);
    EXPECT_NE(model.modelFlags & cModelBase::kModelFadeAllowed, 0u);
    EXPECT_FLOAT_EQ(model.fadeTargetRate, 0.6f);
    EXPECT_NE(model.modelFlags & cModelBase::kModelInstallationFixed, 0u);
    EXPECT_NE(model.modelFlags & cModelBase::kModelCullAabb, 0u);
    EXPECT_EQ(model.eventLight, 77u);
    EXPECT_EQ(model.anisotropy, 2u);

    const auto off = paramImage({{"UseCullAABB", "0"}, {"InstallationFixed", "0"}, {"AnisotropicType", "7"},
                                 {"CamAlphaRate", "fast"}});
    ASSERT_TRUE(ModelLod::readModelParameters(model, off.data(), uint32_t(off.size())));
    EXPECT_EQ(model.modelFlags & (cModelBase::kModelCullAabb | cModelBase::kModelInstallationFixed), 0u);
    EXPECT_EQ(model.anisotropy, 2u) << "other values keep what was there";
    EXPECT_FLOAT_EQ(model.fadeTargetRate, 0.3f) << "an unreadable rate gives 0.3";
    const auto none = paramImage({{"CamAlphaRate", nullptr}});
    model.fadeTargetRate = 0.9f;
    ASSERT_TRUE(ModelLod::readModelParameters(model, none.data(), uint32_t(none.size())));
    EXPECT_FLOAT_EQ(model.fadeTargetRate, 0.3f);
}

TEST(ModelParameters, AnEmptyRootOrAModelWithoutMeshesChangesNothing)
{
    cObj model;
    model.meshCount = 1;
    const auto empty = paramImage({});
    ASSERT_TRUE(ModelLod::readModelParameters(model, empty.data(), uint32_t(empty.size())));
    cObj fresh;
    fresh.meshCount = 1;
    EXPECT_EQ(model.modelFlags, fresh.modelFlags);
    EXPECT_EQ(model.lod.lostDistance, fresh.lod.lostDistance);
    EXPECT_EQ(model.fadeTargetRate, fresh.fadeTargetRate);

    cObj noMeshes;
    const auto image = paramImage({{"LostDistRate", "3"}});
    EXPECT_TRUE(ModelLod::readModelParameters(noMeshes, image.data(), uint32_t(image.size())));
    EXPECT_EQ(noMeshes.lod.lostDistance, -1.0f);
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(ModelLod::readModelParameters(model, junk, sizeof junk));
}

}  // namespace
