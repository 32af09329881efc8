#include "hw/device/Device.h"
#include "hw/device/RenderState.h"
#include "hw/device/Texture.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <cstring>
#include <gtest/gtest.h>


namespace {

using Calls = std::vector<platform::GraphicsCall>;

// A null device without a window.
class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Hw::finalize();
        HW::OsWindow::resetForTests();
    }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    const Calls& log() { return *platform::nullGraphicsLog(backend()); }
    void clearLog() { platform::nullGraphicsClearLog(backend()); }
    size_t count(platform::GraphicsCallKind kind)
    {
        size_t n = 0;
        for (const auto& c : log()) n += c.kind == kind;
        return n;
    }
    const platform::GraphicsCall* last(platform::GraphicsCallKind kind)
    {
        for (auto it = log().rbegin(); it != log().rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }
};

}  // namespace

TEST_F(DeviceTest, AntiAliasingIsLoweredToWhatBothFormatsTake)
{
    struct Case {
        std::vector<uint32_t> refusedSamples;
        std::vector<uint32_t> refusedFormats;
        uint32_t requested, maximum, level;
    };
    const Case cases[] = {
        {{}, {}, 8, 8, 8},
        {{8}, {}, 8, 4, 4},
        {{8}, {}, 2, 4, 2},
        {{8, 4, 2}, {}, 8, 0, 0},
        {{}, {platform::kFormatD24S8}, 4, 0, 0},  // the depth format takes none
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::startNullDevice(1280, 720, c.requested, [&](platform::NullGraphicsScript& s) {
            s.refusedSampleCounts = c.refusedSamples;
            s.refusedFormats = c.refusedFormats;
        }));
        EXPECT_EQ(Hw::getDeviceInfo().maxAntiAlias, c.maximum) << c.requested;
        EXPECT_EQ(Hw::getAntiAliasLevel(), c.level);
        EXPECT_EQ(Hw::getAntiAliasSamples(), c.level);
        const platform::GraphicsCall* create = last(platform::GraphicsCallKind::CreateDevice);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->args[3], c.level);  // the device's samples
        EXPECT_EQ(backend().samples(), int(c.level));
        Hw::finalize();
    }
}

TEST_F(DeviceTest, CreationProbesAndBlocks)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720));
    const Hw::DeviceInfo& info = Hw::getDeviceInfo();
    EXPECT_EQ(info.shaderModel3, 1u);
    EXPECT_EQ(info.maxAnisotropy, 16u);
    EXPECT_EQ(info.depthTexture, 1u);
    EXPECT_TRUE(Hw::isShaderModel3());
    EXPECT_EQ(Hw::getMaxAnisotropy(), 16u);
    for (uint32_t row = 0; row < Hw::kDisplayModeRows; ++row) {
        EXPECT_EQ(info.modeSupported[row], 1u);
        EXPECT_EQ(info.modeRefreshRate[row], 60u);
    }
    // The windowed block is the active one: 32-bit colour with alpha, shown
    // at once.
    const platform::GraphicsCall* create = last(platform::GraphicsCallKind::CreateDevice);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->args[2], platform::kFormatA8R8G8B8);
    EXPECT_EQ(create->args[4], 1u);
    EXPECT_EQ(create->args[6], platform::kPresentIntervalImmediate);
    EXPECT_TRUE(Hw::isWindowedBlockActive());
    Hw::finalize();

    // Depth textures need both the depth format and colourless targets.
    for (uint32_t refused : {platform::kFormatD24X8, platform::kFormatNull}) {
        ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0, [&](platform::NullGraphicsScript& s) {
            s.refusedFormats = {refused};
            s.caps.shaderModel3 = false;
        }));
        EXPECT_EQ(Hw::getDeviceInfo().depthTexture, 0u) << refused;
        EXPECT_FALSE(Hw::isShaderModel3());
        Hw::finalize();
    }
    // A failed device creation fails the start-up.
    EXPECT_FALSE(testsupport::startNullDevice(1280, 720, 0, [](platform::NullGraphicsScript& s) {
        s.failCreationAt[size_t(platform::GraphicsCreation::Device)] = 1;
    }));
    EXPECT_FALSE(Hw::Device::isCreated());
}

TEST_F(DeviceTest, ResolutionIsTheFirstOfferedRowThatFitsTheRequestedWidth)
{
    using Modes = std::vector<platform::DisplayModeInfo>;
    const Modes all = platform::NullGraphicsScript{}.modes;
    struct Case {
        Modes modes;
        uint32_t width, height, wantWidth, wantHeight;
    };
    const Case cases[] = {
        {all, 1300, 900, 1280, 720},
        {all, 1920, 1200, 1920, 1080},
        {all, 700, 500, 700, 500},  // below 800: kept
        {{{1920, 1080, 60}, {1024, 768, 75}}, 1300, 900, 1024, 768},
        {{}, 1280, 1024, 1280, 1024},  // no row offered: kept
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::startNullDevice(c.width, c.height, 0,
                                                 [&](platform::NullGraphicsScript& s) { s.modes = c.modes; }));
        EXPECT_EQ(Hw::getRenderTargetWidth(), int32_t(c.wantWidth)) << c.width;
        EXPECT_EQ(Hw::getRenderTargetHeight(), int32_t(c.wantHeight)) << c.width;
        EXPECT_EQ(backend().width(), int(c.wantWidth));
        EXPECT_FLOAT_EQ(Hw::getScreenScaleX(), c.wantWidth / 1280.0f);
        EXPECT_FLOAT_EQ(Hw::getScreenScaleY(), c.wantHeight / 720.0f);
        Hw::finalize();
    }
    ASSERT_TRUE(testsupport::startNullDevice(1300, 900, 0, [](platform::NullGraphicsScript& s) {
        s.modes = {{1024, 768, 75}};
    }));
    EXPECT_EQ(Hw::getRefreshRate(), 75u);
}

TEST_F(DeviceTest, OutputRectangleIsTheLargest16By9InTheDisplay)
{
    struct Case {
        uint32_t width, height;
        uint32_t x, y, w, h;
    };
    const Case cases[] = {
        {1280, 1024, 0, 152, 1280, 720},
        {2560, 1080, 320, 0, 1920, 1080},
        {1920, 1080, 0, 0, 1920, 1080},
        {640, 480, 0, 60, 640, 360},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::startNullDevice(c.width, c.height, 0,
                                                 [](platform::NullGraphicsScript& s) { s.modes.clear(); }));
        const Hw::DeviceInfo& info = Hw::getDeviceInfo();
        EXPECT_EQ(info.displayWidth, c.width);
        EXPECT_FLOAT_EQ(info.displayAspect, float(c.height) / float(c.width));
        EXPECT_EQ(info.outputX, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(info.outputY, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(info.outputWidth, c.w) << c.width << "x" << c.height;
        EXPECT_EQ(info.outputHeight, c.h) << c.width << "x" << c.height;
        Hw::finalize();
    }
}

TEST_F(DeviceTest, AntiAliasRequestLosesTheNextPresentAndResetsAtOnce)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720));
    Hw::requestAntiAlias(4);
    EXPECT_FALSE(Hw::checkDeviceReset());  // not lost yet
    EXPECT_FALSE(Hw::isResetPending());
    EXPECT_TRUE(Hw::present());
    EXPECT_TRUE(Hw::isDeviceLost());
    clearLog();
    EXPECT_TRUE(Hw::checkDeviceReset());
    EXPECT_TRUE(Hw::isResetPending());
    // The device itself is fine: no waiting for it to ask for a reset.
    EXPECT_EQ(last(platform::GraphicsCallKind::TestCooperativeLevel)->args[0], uint32_t(platform::DeviceStatus::Ok));
    ASSERT_TRUE(Hw::resetDevice());
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_FALSE(Hw::isResetPending());
    EXPECT_EQ(backend().samples(), 4);
    EXPECT_EQ(last(platform::GraphicsCallKind::ResetDevice)->args[3], 4u);
    // Presents go through again.
    EXPECT_TRUE(Hw::present());
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_FALSE(Hw::checkDeviceReset());
}

TEST_F(DeviceTest, ALostDeviceWaitsUntilItCanBeReset)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0, [](platform::NullGraphicsScript& s) {
        s.losePresentAt = 2;
        s.resettable = false;
    }));
    EXPECT_TRUE(Hw::present());
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_TRUE(Hw::present());  // a lost device is no error
    EXPECT_TRUE(Hw::isDeviceLost());
    EXPECT_FALSE(Hw::beginFrame());
    EXPECT_FALSE(Hw::endScene());
    EXPECT_FALSE(Hw::checkDeviceReset());
    EXPECT_FALSE(Hw::isResetPending());
    platform::nullGraphicsScript(backend())->resettable = true;
    EXPECT_TRUE(Hw::checkDeviceReset());
    EXPECT_TRUE(Hw::isResetPending());
    // A failed reset keeps the device lost; the next try can succeed.
    platform::nullGraphicsScript(backend())->failResets = true;
    EXPECT_FALSE(Hw::resetDevice());
    EXPECT_TRUE(Hw::isDeviceLost());
    platform::nullGraphicsScript(backend())->failResets = false;
    EXPECT_TRUE(Hw::checkDeviceReset());
    EXPECT_TRUE(Hw::resetDevice());
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_TRUE(Hw::beginFrame());

    // A requested reset waits while the device reports that it is lost.
    platform::nullGraphicsScript(backend())->resettable = false;
    platform::nullGraphicsSetLost(backend(), true);
    Hw::requestAntiAlias(2);
    EXPECT_TRUE(Hw::present());
    EXPECT_TRUE(Hw::isDeviceLost());
    EXPECT_FALSE(Hw::checkDeviceReset());
    platform::nullGraphicsScript(backend())->resettable = true;
    EXPECT_TRUE(Hw::checkDeviceReset());
    EXPECT_TRUE(Hw::resetDevice());
    EXPECT_EQ(backend().samples(), 2);
}

TEST_F(DeviceTest, WindowModeSwitchResetsWithTheOtherBlock)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720));
    EXPECT_TRUE(Hw::isWindowedBlockActive());
    HW::OsWindow::toggleFullscreen();
    EXPECT_TRUE(Hw::checkDeviceReset());
    EXPECT_TRUE(Hw::isDeviceLost());
    EXPECT_TRUE(Hw::isResetPending());
    EXPECT_FALSE(Hw::isWindowedBlockActive());
    ASSERT_TRUE(Hw::resetDevice());
    const platform::GraphicsCall* reset = last(platform::GraphicsCallKind::ResetDevice);
    EXPECT_EQ(reset->args[2], platform::kFormatX8R8G8B8);
    EXPECT_EQ(reset->args[4], 0u);  // full screen
    EXPECT_EQ(reset->args[6], platform::kPresentIntervalOne);
    EXPECT_FALSE(Hw::checkDeviceReset());
    HW::OsWindow::toggleFullscreen();
    EXPECT_TRUE(Hw::checkDeviceReset());
    ASSERT_TRUE(Hw::resetDevice());
    EXPECT_EQ(last(platform::GraphicsCallKind::ResetDevice)->args[4], 1u);
    EXPECT_TRUE(Hw::isWindowedBlockActive());
}

TEST_F(DeviceTest, ResolutionRequestsKeepThePreviousSizeUntilTheReset)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0, [](platform::NullGraphicsScript& s) {
        s.modes = {{1920, 1080, 60}, {1280, 720, 60}, {800, 600, 75}};
    }));
    EXPECT_FALSE(Hw::requestResolution(1));  // 1680 x 1050 is not offered
    EXPECT_FALSE(Hw::requestResolution(6));
    EXPECT_EQ(Hw::getRenderTargetWidth(), 1280);
    EXPECT_FALSE(Hw::checkDeviceReset());
    Hw::present();
    EXPECT_FALSE(Hw::isDeviceLost());  // nothing was requested

    // Two requests before one reset: the live size stays the previous one.
    EXPECT_TRUE(Hw::requestResolution(0));
    EXPECT_TRUE(Hw::requestResolution(5));
    EXPECT_EQ(Hw::getRenderTargetWidth(), 800);
    EXPECT_EQ(Hw::getRenderTargetHeight(), 600);
    EXPECT_EQ(Hw::getPreviousWidth(), 1280u);
    EXPECT_EQ(Hw::getPreviousHeight(), 720u);
    EXPECT_EQ(Hw::getRefreshRate(), 75u);
    EXPECT_FLOAT_EQ(Hw::getScreenScaleX(), 800 / 1280.0f);
    Hw::present();
    ASSERT_TRUE(Hw::checkDeviceReset());
    ASSERT_TRUE(Hw::resetDevice());
    EXPECT_EQ(backend().width(), 800);
    EXPECT_EQ(Hw::getPreviousWidth(), 800u);
    EXPECT_EQ(Hw::getPreviousHeight(), 600u);
    EXPECT_EQ(Hw::getDeviceInfo().displayWidth, 800u);
    EXPECT_EQ(Hw::getDeviceInfo().outputY, 75u);
}

TEST_F(DeviceTest, FrameBeginSetsItsStatesAndTheCounterSkipsZero)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720));
    clearLog();
    Hw::setFrameCounter(0xFFFFFFFEu);
    ASSERT_TRUE(Hw::beginFrame());
    EXPECT_EQ(Hw::getFrameCounter(), 0xFFFFFFFFu);
    ASSERT_TRUE(Hw::beginFrame());
    EXPECT_EQ(Hw::getFrameCounter(), 1u);
    // The first begin: point sprites on, scissor off, the scene, the whole
    // viewport, then depth test and colour writes 7 through the cache (the
    // depth function is less-or-equal already).
    using K = platform::GraphicsCallKind;
    const std::vector<std::pair<K, std::vector<uint32_t>>> want = {
        {K::SetRenderState, {platform::kRsPointSpriteEnable, 1}},
        {K::SetRenderState, {platform::kRsScissorTestEnable, 0}},
        {K::SetRenderState, {platform::kRsPointSizeMax, 0x44000000u}},  // 512.0
        {K::BeginScene, {}},
        {K::SetViewport, {0, 0, 1280, 720}},
        {K::SetRenderState, {platform::kRsZEnable, 1}},
        {K::SetRenderState, {platform::kRsColorWriteEnable, 7}},
        {K::SetRenderState, {platform::kRsPointSpriteEnable, 1}},
    };
    // Before them the shader and deferred-state resets: the 16 texture
    // stages, the 16 streams and the indices unbound.
    std::vector<platform::GraphicsCall> states;
    size_t resets = 0;
    for (const auto& c : log()) {
        const bool reset = c.kind == K::SetTexture || c.kind == K::SetStreamSource || c.kind == K::SetIndices;
        if (reset) {
            resets += states.empty();
        } else {
            states.push_back(c);
        }
    }
    EXPECT_EQ(resets, 16u + 16u + 1u);
    ASSERT_GE(states.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(states[i].kind, want[i].first) << i;
        for (size_t a = 0; a < want[i].second.size(); ++a) EXPECT_EQ(states[i].args[a], want[i].second[a]) << i;
    }
}

TEST_F(DeviceTest, ClearAndClearRect)
{
    ASSERT_TRUE(testsupport::startNullDevice(16, 8));
    EXPECT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget));
    EXPECT_TRUE(Hw::clearRect(2, 1, 3, 2, 0xFF00FF00u, 1.0f, 0, Hw::kClearTarget));
    const platform::GraphicsCall* c = last(platform::GraphicsCallKind::Clear);
    EXPECT_EQ(c->args[4], 1u);
    EXPECT_EQ(c->args[5], 2u);
    EXPECT_EQ(c->args[6], 1u);
    EXPECT_EQ(c->args[7], 5u);
    EXPECT_EQ(c->args[8], 3u);
    std::vector<uint32_t> p;
    ASSERT_TRUE(backend().readPixels(0, 0, 16, 8, p));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(p[y * 16 + x], (x >= 2 && x < 5 && y >= 1 && y < 3) ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    Hw::finalize();
    EXPECT_FALSE(Hw::clear(0, 1.0f, 0, Hw::kClearTarget));
    EXPECT_FALSE(Hw::clearRect(0, 0, 1, 1, 0, 1.0f, 0, Hw::kClearTarget));
}

