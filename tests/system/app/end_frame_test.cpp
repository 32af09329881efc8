#include "hw/device/Device.h"
#include "hw/device/RenderState.h"
#include "hw/device/ShaderSetting.h"
#include "hw/device/RenderTarget.h"
#include "hw/device/TargetTexture.h"
#include "model/SceneModelSystem.h"
#include "platform/gfx.h"
#include "render/SceneFrame.h"
#include "system/app/Application.h"
#include "system/flags/GameFlags.h"
#include "system/window/OsWindow.h"
#include "support/headless_program.h"

#include <cstring>
#include <vector>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

constexpr uint32_t kA314 = 314, kA315 = 315, kA316 = 316, kA317 = 317, kA318 = 318, kA321 = 321;
constexpr uint32_t kA336 = 336, kA339 = 339, kA341 = 341;

// The started program on the null device, without a display.
class EndFrameTest : public ::testing::Test {
protected:
    testsupport::HeadlessProgram program;

    void SetUp() override { ASSERT_TRUE(Application::initialize()); }
    void TearDown() override { Application::cleanup(); }

    platform::GraphicsBackend& device() { return *Hw::Device::backend(); }
    uint64_t resets() { return device().stats().resets; }
    // An option request resets the device at the frame after it: the
    // present between marks the device lost.
    static bool endFrameTwice()
    {
        if (!Application::endFrame()) return false;
        Hw::present();
        return Application::endFrame();
    }

    // Paints the captured scene picture in four quadrant colours, through a
    // lockable texture copied into it on the device.
    static void paintCapture()
    {
        Hw::cTargetTexture* capture = SceneRenderer::captureTexture();
        ASSERT_NE(capture, nullptr);
        const uint32_t w = capture->width(), h = capture->height();
        Hw::cLockableTexture paint;
        ASSERT_TRUE(paint.create(w, h, 1));
        void* pixels = nullptr;
        uint32_t pitch = 0;
        ASSERT_TRUE(paint.lockDiscard(&pixels, &pitch));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t v = quadrantColour(x * 2 / w, y * 2 / h);
                std::memcpy(static_cast<uint8_t*>(pixels) + y * pitch + x * 4, &v, 4);
            }
        ASSERT_TRUE(paint.unlock());
        ASSERT_TRUE(Hw::copyTexture(capture, &paint, 0, 0, 0, 0, true));
    }
    // The capture as the CPU reads it back.
    static std::vector<uint32_t> readCapture()
    {
        Hw::cTargetTexture* capture = SceneRenderer::captureTexture();
        Hw::cLockableTexture copy;
        std::vector<uint32_t> out;
        if (!capture || !copy.create(capture->width(), capture->height(), 0)) return out;
        Hw::cRenderTargetInfo info;
        info.setTarget(0, capture, 1);
        const bool read = Hw::applyRenderTarget(&info, false) && Hw::readRenderTarget(&copy);
        Hw::resetRenderTarget();
        void* bits = nullptr;
        uint32_t pitch = 0;
        if (!read || !copy.lockReadOnly(&bits, &pitch)) return out;
        out.resize(size_t(capture->width()) * capture->height());
        for (uint32_t y = 0; y < capture->height(); ++y)
            std::memcpy(&out[size_t(y) * capture->width()], static_cast<uint8_t*>(bits) + size_t(y) * pitch,
                        size_t(capture->width()) * 4);
        copy.unlock();
        return out;
    }
    static uint32_t quadrantColour(uint32_t qx, uint32_t qy)
    {
        static const uint32_t colours[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
        return colours[qy][qx];
    }
};

}  // namespace

TEST_F(EndFrameTest, AntiAliasRequestsLastOneWins)
{
    struct Case {
        std::vector<uint32_t> flags;
        uint32_t samples;
    };
    const Case cases[] = {{{kA315, kA317}, 8}, {{kA314}, 0}, {{kA316}, 4}, {{kA314, kA315}, 2}};
    for (const Case& c : cases) {
        uint64_t before = resets();
        for (uint32_t f : c.flags) setGameFlagA(f);
        ASSERT_TRUE(Application::endFrame());
        EXPECT_EQ(Hw::getAntiAliasSamples(), c.samples);
        EXPECT_EQ(resets(), before);  // the present marks the device lost first
        Hw::present();
        ASSERT_TRUE(Application::endFrame());
        EXPECT_EQ(device().samples(), int(c.samples));
        EXPECT_EQ(resets(), before + 1);  // one reset for the frame
        for (uint32_t f : c.flags) EXPECT_FALSE(testGameFlagA(f)) << f;
        EXPECT_FALSE(testGameFlagA(kA321));
    }
    ASSERT_TRUE(Application::endFrame());
    EXPECT_EQ(device().stats().resets, resets());
}

TEST_F(EndFrameTest, ResolutionRequestSizesTheBackBufferAndTheWindow)
{
    struct Case {
        uint32_t flag, width, height;
    };
    const Case cases[] = {{kA341, 1920, 1080}, {kA336, 800, 600}, {kA339, 1366, 768}};
    for (const Case& c : cases) {
        setGameFlagA(c.flag);
        ASSERT_TRUE(endFrameTwice());
        EXPECT_FALSE(testGameFlagA(c.flag));
        EXPECT_EQ(Hw::getRenderTargetWidth(), int32_t(c.width));
        EXPECT_EQ(Hw::getRenderTargetHeight(), int32_t(c.height));
        EXPECT_EQ(HW::OsWindow::clientWidth(), c.width);
        EXPECT_EQ(HW::OsWindow::clientHeight(), c.height);
        EXPECT_FLOAT_EQ(Hw::getScreenScaleX(), c.width / 1280.0f);
        EXPECT_TRUE(SceneRenderer::takeScreenRebuildRequest());
    }
}

// The program on a null adapter that offers two display modes.
class EndFrameTwoModesTest : public EndFrameTest {
protected:
    void SetUp() override
    {
        auto backend = platform::createNullGraphics();
        platform::nullGraphicsScript(*backend)->modes = {{1280, 720, 60}, {1920, 1080, 60}};
        Hw::setNextBackend(std::move(backend));
        EndFrameTest::SetUp();
    }
};

TEST_F(EndFrameTwoModesTest, ModeTheAdapterLacksChangesNothingAndClearsItsFlag)
{
    SceneRenderer::takeScreenRebuildRequest();  // whatever an earlier test left
    uint64_t before = resets();
    setGameFlagA(kA339);  // 1366 x 768
    ASSERT_TRUE(endFrameTwice());
    EXPECT_FALSE(testGameFlagA(kA339));
    EXPECT_EQ(resets(), before);
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_EQ(Hw::getRenderTargetWidth(), 1280);
    EXPECT_FALSE(SceneRenderer::takeScreenRebuildRequest());
    // The last applied request wins; one that is refused applies nothing.
    setGameFlagA(kA339);
    setGameFlagA(kA341);
    ASSERT_TRUE(endFrameTwice());
    EXPECT_EQ(Hw::getRenderTargetWidth(), 1920);
}

TEST_F(EndFrameTest, CapturedScenePictureSurvivesTheReset)
{
    // A resolution change (the registry makes the capture again at the new
    // size) and an anti-aliasing change (the same size).
    struct Case {
        uint32_t flag, width, height;
    };
    for (const Case c : {Case{kA336, 800, 600}, Case{kA316, 800, 600}}) {
        paintCapture();
        setGameFlagA(c.flag);
        ASSERT_TRUE(endFrameTwice()) << c.flag;
        Hw::cTargetTexture* capture = SceneRenderer::captureTexture();
        EXPECT_EQ(capture->width(), c.width);
        EXPECT_EQ(capture->height(), c.height);
        const std::vector<uint32_t> picture = readCapture();
        ASSERT_EQ(picture.size(), size_t(c.width) * c.height);
        // Scaled to the new size, each quadrant keeps its colour.
        const uint32_t w = c.width, h = c.height;
        const uint32_t points[][2] = {{0, 0},         {w / 2 - 1, h / 2 - 1}, {w / 2, 0},     {w - 1, h / 2 - 1},
                                      {0, h / 2},     {w / 2 - 1, h - 1},     {w / 2, h / 2}, {w - 1, h - 1}};
        for (const auto& p : points)
            EXPECT_EQ(picture[p[1] * w + p[0]], quadrantColour(p[0] * 2 / w, p[1] * 2 / h))
                << c.flag << ": " << p[0] << "," << p[1];
    }
    EXPECT_EQ(Hw::getAntiAliasSamples(), 4u);
}

TEST_F(EndFrameTest, BlendStatesSurviveTheReset)
{
    Hw::setAlphaBlendEnable(1);
    Hw::setBlendFunc(Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, Hw::kBlendOpSubtract);
    setGameFlagA(kA316);
    ASSERT_TRUE(endFrameTwice());
    EXPECT_EQ(device().samples(), 4);
    uint32_t s = 0, d = 0, op = 0;
    Hw::getBlendFunc(s, d, op);
    EXPECT_EQ(Hw::getAlphaBlendEnable(), 1u);
    EXPECT_EQ(s, Hw::kBlendSrcAlpha);
    EXPECT_EQ(d, Hw::kBlendInvSrcAlpha);
    EXPECT_EQ(op, Hw::kBlendOpSubtract);
}

TEST_F(EndFrameTest, LostDeviceSkipsTheEndOfFrameUpdatesAndA321KeepsItsValue)
{
    uint64_t shaderUpdates = Hw::viewUpdateCount();
    uint64_t submits = SceneModelSystem::instance().framesRun();
    uint32_t set = SceneRenderer::frameBufferSet();
    setGameFlagA(kA321);
    platform::nullGraphicsScript(device())->resettable = false;
    platform::nullGraphicsSetLost(device(), true);
    Hw::present();
    ASSERT_TRUE(Hw::isDeviceLost());
    setGameFlagA(kA317);
    ASSERT_TRUE(Application::endFrame());
    EXPECT_FALSE(testGameFlagA(kA317));  // the request was taken
    EXPECT_EQ(Hw::getAntiAliasSamples(), 8u);
    EXPECT_TRUE(testGameFlagA(kA321));
    EXPECT_EQ(Hw::viewUpdateCount(), shaderUpdates);
    EXPECT_EQ(SceneModelSystem::instance().framesRun(), submits);
    EXPECT_EQ(SceneRenderer::frameBufferSet(), set);
    // Once it can be reset, the reset runs and the frame ends normally.
    platform::nullGraphicsScript(device())->resettable = true;
    uint64_t before = resets();
    ASSERT_TRUE(Application::endFrame());
    EXPECT_EQ(resets(), before + 1);
    EXPECT_EQ(device().samples(), 8);
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_EQ(Hw::viewUpdateCount(), shaderUpdates + 1);
    EXPECT_EQ(SceneModelSystem::instance().framesRun(), submits + 1);
    EXPECT_NE(SceneRenderer::frameBufferSet(), set);
    EXPECT_TRUE(SceneRenderer::takeScreenRebuildRequest());
    EXPECT_FALSE(testGameFlagA(kA321));
}

TEST_F(EndFrameTest, FailedResetEndsTheLoop)
{
    platform::nullGraphicsScript(device())->failResets = true;
    setGameFlagA(kA315);
    EXPECT_TRUE(Application::endFrame());
    Hw::present();
    EXPECT_FALSE(Application::endFrame());
    ScopedEnv limit("QTX_FRAME_LIMIT", std::string("50"));
    setGameFlagA(kA316);
    Application::runMainLoop();
    EXPECT_EQ(Application::framesRun(), 1u);
}

TEST_F(EndFrameTest, WindowModeToggleResetsAndSetsTheFullScreenFlag)
{
    ASSERT_EQ(HW::OsWindow::isWindowed(), 1u);
    uint64_t before = resets();
    setGameFlagA(kA318);
    ASSERT_TRUE(Application::endFrame());
    EXPECT_FALSE(testGameFlagA(kA318));
    EXPECT_EQ(HW::OsWindow::isWindowed(), 0u);
    EXPECT_EQ(resets(), before + 1);
    EXPECT_TRUE(testGameFlagA(AppFlag::kFullScreen));
    setGameFlagA(kA318);
    ASSERT_TRUE(Application::endFrame());
    EXPECT_EQ(HW::OsWindow::isWindowed(), 1u);
    EXPECT_FALSE(testGameFlagA(AppFlag::kFullScreen));
    EXPECT_EQ(resets(), before + 2);
}

TEST_F(EndFrameTest, DrawSubmissionWaitsOutLoadingMode)
{
    uint64_t submits = SceneModelSystem::instance().framesRun();
    ASSERT_TRUE(Application::endFrame());
    EXPECT_EQ(SceneModelSystem::instance().framesRun(), submits + 1);
    EXPECT_FALSE(SceneModelSystem::instance().lastFrameDrew());  // no scene running
    setGameFlagA(AppFlag::kLoadingMode);
    ASSERT_TRUE(Application::endFrame());
    EXPECT_EQ(SceneModelSystem::instance().framesRun(), submits + 1);
    clearGameFlagA(AppFlag::kLoadingMode);
}
