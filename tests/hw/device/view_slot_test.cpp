// The view slots: the view-direction rule, the register layout and its
// cached upload, the per-frame fill from the camera projections with the
// mirror and shadow views, through scene-hook doubles.
#include "hw/device/Device.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/Shader.h"
#include "hw/device/ShaderSetting.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "system/math/Matrix.h"
#include "system/math/Projection.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

Hw::CameraProjFields gCameras[5];
uint32_t gFlags = 0;
Hw::SceneMirror gMirror;
bool gHasLight = false;
int gRefreshed = -1;

// Camera i's matrices hold distinct values: matrix k of camera i has
// 100 * i + 10 * k + element / 16 everywhere it differs.
void fillCameras()
{
    for (int i = 0; i < 5; ++i) {
        Hw::CameraProjFields& c = gCameras[i];
        c = Hw::CameraProjFields{};
        Hw::cMatrix* ms[7] = {&c.projection, &c.view, &c.viewProjection, &c.projection2,
                              &c.view2, &c.viewProjection2, &c.extra};
        for (int k = 0; k < 7; ++k)
            for (int e = 0; e < 16; ++e) ms[k]->m[e / 4][e % 4] = float(100 * i + 10 * k) + float(e) / 16.0f;
        c.eye = Hw::cVec4{{float(i), 0.0f, 0.0f}, 1.0f};
        c.target = Hw::cVec4{{float(i), 0.0f, 1.0f}, 1.0f};
        c.up = Hw::cVec4{{0.0f, 1.0f, 0.0f}, 0.0f};
        c.vector = Hw::cVec4{{float(i), float(i), float(i)}, float(i)};
        c.clip[0] = 0.5f + float(i);
        c.clip[1] = 1000.0f;
        c.scalars[0] = 7.0f;
        c.scalars[1] = 8.0f;
    }
}

class ViewSlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        fillCameras();
        gFlags = 0;
        gMirror = Hw::SceneMirror{};
        gHasLight = false;
        gRefreshed = -1;
        Hw::SceneHooks h;
        h.cameraProj = [](int i) { return &gCameras[i >= 0 && i < 5 ? i : 0]; };
        h.refreshCamera = [](int i) { gRefreshed = i; };
        h.renderFlags = [] { return gFlags; };
        h.mirror = [](Hw::SceneMirror* out) { *out = gMirror; };
        h.mainLight = [](Hw::SceneMainLight* out) {
            out->direction = Hw::cVec4{{0.0f, -1.0f, 0.0f}, 0.0f};
            return gHasLight;
        };
        h.shadowScalars = [](float out[2]) {
            out[0] = 3.0f;
            out[1] = 4.0f;
        };
        Hw::installSceneHooks(h);
        Hw::resetViews();
    }
    void TearDown() override
    {
        Hw::installSceneHooks(Hw::SceneHooks{});
        Hw::resetViews();
        Hw::finalize();
    }
    size_t constantBlocks()
    {
        size_t n = 0;
        for (const auto& c : *platform::nullGraphicsLog(*Hw::Device::backend()))
            n += c.kind == platform::GraphicsCallKind::SetVertexConstants ||
                 c.kind == platform::GraphicsCallKind::SetPixelConstants;
        return n;
    }
};

void expectTransposedAt(const float* shadow, uint32_t reg, const Hw::cMatrix& m, const char* what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(shadow[(reg + r) * 4 + c], m.m[c][r]) << what << " " << r << c;
}

}  // namespace

TEST(ViewDirection, ZeroStaysZeroNaNBecomesUp)
{
    const Hw::cVec4 eye{{1.0f, 2.0f, 3.0f}, 5.0f};
    Hw::cVec4 d = Hw::viewDirection(eye, Hw::cVec4{{1.0f, 2.0f, 3.0f}, 9.0f});
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(d.w, 4.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    d = Hw::viewDirection(eye, Hw::cVec4{{nan, 2.0f, 3.0f}, 6.0f});
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 1.0f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(d.w, 1.0f);  // w kept
    d = Hw::viewDirection(eye, Hw::cVec4{{1.0f, 2.0f, 7.0f}, 5.0f});
    EXPECT_FLOAT_EQ(d.z, 1.0f);
    EXPECT_EQ(d.x, 0.0f);
}

TEST_F(ViewSlotTest, SlotsComeFromTheirProjections)
{
    Hw::updateViews();
    static constexpr int kSource[6] = {0, 0, 1, 2, 3, 4};
    for (int slot = 0; slot < 6; ++slot) {
        const Hw::ViewSlot& s = Hw::viewSlot(slot);
        const Hw::CameraProjFields& c = gCameras[kSource[slot]];
        EXPECT_EQ(s.projection.m[1][2], c.projection.m[1][2]) << slot;
        EXPECT_EQ(s.viewProjection2.m[3][3], c.viewProjection2.m[3][3]) << slot;
        EXPECT_EQ(s.extra.m[0][1], c.extra.m[0][1]) << slot;
        EXPECT_EQ(s.vector.w, c.vector.w) << slot;
    }
    // Slot 6 is not filled.
    EXPECT_EQ(Hw::viewSlot(6).projection.m[0][1], 0.0f);
    EXPECT_EQ(Hw::screenPassCamera().clip[0], 0.5f);
    EXPECT_EQ(Hw::screenPassCamera().scalars[1], 8.0f);
    EXPECT_EQ(gRefreshed, -1);  // no mirror without the flag
}

TEST_F(ViewSlotTest, TheUploadWritesTheRegisterLayoutOnceForTheSameSlot)
{
    Hw::updateViews();
    ASSERT_TRUE(Hw::setView(2));
    const Hw::cMatrix* view = Hw::getView();
    EXPECT_EQ(view, &Hw::viewSlot(2).view);
    EXPECT_EQ(Hw::getViewProjection(), &Hw::viewSlot(2).viewProjection);
    EXPECT_EQ(Hw::getEyePosition().x, 1.0f);
    EXPECT_FLOAT_EQ(Hw::getViewDirection().z, 1.0f);
    platform::nullGraphicsClearLog(*Hw::Device::backend());
    ASSERT_TRUE(Hw::uploadView());
    const size_t first = constantBlocks();
    EXPECT_GT(first, 0u);
    const Hw::CameraProjFields& c = gCameras[1];
    for (const float* shadow : {Hw::vertexConstantShadow(), Hw::pixelConstantShadow()}) {
        expectTransposedAt(shadow, 0, c.view, "view");
        expectTransposedAt(shadow, 4, c.projection, "projection");
        expectTransposedAt(shadow, 8, c.viewProjection, "view-projection");
        expectTransposedAt(shadow, 12, c.projection2, "second projection");
    }
    expectTransposedAt(Hw::vertexConstantShadow(), 36, c.extra, "extra");
    // The pixel side has no extra matrix.
    EXPECT_NE(Hw::pixelConstantShadow()[36 * 4 + 1], c.extra.m[1][0]);
    ASSERT_TRUE(Hw::uploadView());
    EXPECT_EQ(constantBlocks(), first);
    // Another slot sends again.
    Hw::setView(3);
    Hw::uploadView();
    EXPECT_GT(constantBlocks(), first);
    EXPECT_FALSE(Hw::setView(7));
    EXPECT_EQ(Hw::currentView().slot, 3);
}

TEST_F(ViewSlotTest, AHorizontalMirrorReflectsEyeAndTargetAtPY)
{
    gCameras[0].eye = Hw::cVec4{{1.0f, 5.0f, 2.0f}, 1.0f};
    gCameras[0].target = Hw::cVec4{{1.0f, 3.0f, 8.0f}, 1.0f};
    gCameras[0].up = Hw::cVec4{{0.25f, 1.0f, 0.5f}, 0.0f};
    gMirror.plane = Hw::cVec4{{0.0f, 2.0f, 0.0f}, 0.0f};
    gMirror.bias = 9.0f;  // not used by the horizontal form
    gFlags = Hw::SceneRenderFlag::kReflection;
    Hw::updateViews();
    const Hw::CameraProjFields& m = gCameras[4];
    EXPECT_FLOAT_EQ(m.eye.y, -1.0f);
    EXPECT_FLOAT_EQ(m.target.y, 1.0f);
    EXPECT_FLOAT_EQ(m.eye.x, 1.0f);
    EXPECT_FLOAT_EQ(m.target.z, 8.0f);
    EXPECT_FLOAT_EQ(m.up.x, -0.25f);
    EXPECT_FLOAT_EQ(m.up.z, -0.5f);
    EXPECT_FLOAT_EQ(m.clip[0], gCameras[0].clip[0]);
    EXPECT_EQ(m.projection.m[2][3], gCameras[0].projection.m[2][3]);
    Hw::cMatrix look;
    MatrixLookAtRH(&look, m.eye, m.target, Hw::cVec3{0.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(m.view.m[3][1], look.m[3][1]);
    Hw::cMatrix product;
    MatrixMultiply(&product, m.view, m.projection);
    EXPECT_FLOAT_EQ(m.viewProjection.m[2][2], product.m[2][2]);
    EXPECT_EQ(gRefreshed, 4);
    // Slot 5 carries the mirrored camera.
    EXPECT_FLOAT_EQ(Hw::viewSlot(5).eye.y, -1.0f);
}

TEST_F(ViewSlotTest, ATiltedMirrorReflectsThroughItsPlane)
{
    // Rotated a quarter turn about y, the normal (0, 0, -1) becomes the x
    // axis: the mirror is the plane x = 3.
    gCameras[0].eye = Hw::cVec4{{5.0f, 1.0f, 2.0f}, 1.0f};
    gCameras[0].target = Hw::cVec4{{4.0f, 1.0f, 7.0f}, 1.0f};
    gMirror.plane = Hw::cVec4{{3.0f, 0.0f, 0.0f}, 1.0f};
    gMirror.orientation = Hw::cVec4{{0.0f, 1.5707964f, 0.0f}, 0.0f};
    gMirror.bias = 2.5f;
    gFlags = Hw::SceneRenderFlag::kReflection;
    Hw::updateViews();
    const Hw::CameraProjFields& m = gCameras[4];
    EXPECT_NEAR(m.eye.x, 1.0f, 1e-5f);
    EXPECT_NEAR(m.eye.y, 1.0f, 1e-5f);
    EXPECT_NEAR(m.eye.z, 2.0f, 1e-5f);
    EXPECT_NEAR(m.target.x, 2.0f, 1e-5f);
    EXPECT_NEAR(m.target.z, 7.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m.clip[0], gCameras[0].clip[0] + 2.5f);
}

TEST_F(ViewSlotTest, TheShadowViewTakesTheMainLight)
{
    gFlags = Hw::SceneRenderFlag::kShadowRefresh;
    Hw::setView(4);
    Hw::updateViews();
    EXPECT_EQ(Hw::shadowView().direction.y, 0.0f);  // no main light
    EXPECT_EQ(Hw::shadowView().scalars[0], 3.0f);
    gHasLight = true;
    Hw::updateViews();
    EXPECT_EQ(Hw::shadowView().direction.y, -1.0f);
    EXPECT_EQ(Hw::shadowView().second.w, 1.0f);
    // The current slot is selected again with this frame's values.
    EXPECT_EQ(Hw::currentView().slot, 4);
    EXPECT_EQ(Hw::getEyePosition().x, 3.0f);
}
