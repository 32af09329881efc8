// The frame loop's device calls on the null device with the default data:
// the order of begin, clear, end and present, an option change that resets
// the device, and frames of a lost device.
#include "game_run_support.h"

#include "hw/device/Device.h"
#include "platform/gfx.h"

#include <vector>

namespace {

using K = platform::GraphicsCallKind;
constexpr uint32_t kA317 = 317;  // anti-aliasing with 8 samples

class FrameDevice : public ::testing::Test {
protected:
    gametest::Program env;
    void SetUp() override { ASSERT_TRUE(Application::initialize()); }
    void TearDown() override { Application::cleanup(); }
    platform::GraphicsBackend& device() { return *Hw::Device::backend(); }

    // The device calls of these kinds since the last look, in order.
    std::vector<K> frameCalls()
    {
        std::vector<K> out;
        for (const auto& c : *platform::nullGraphicsLog(device()))
            if (c.kind == K::BeginScene || c.kind == K::Clear || c.kind == K::EndScene || c.kind == K::Present ||
                c.kind == K::ResetDevice)
                out.push_back(c.kind);
        platform::nullGraphicsClearLog(device());
        return out;
    }
};

}  // namespace

TEST_F(FrameDevice, EachFrameBeginsEndsAndPresentsAndAnOptionChangeResetsTheNextFrame)
{
    const std::vector<K> normal = {K::BeginScene, K::Clear, K::EndScene, K::Present};
    frameCalls();
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_EQ(frameCalls(), normal);

    // The present of the request's frame marks the device lost; the next
    // frame draws nothing, resets and presents again.
    setGameFlagA(kA317);
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_EQ(frameCalls(), normal);
    EXPECT_TRUE(Hw::isDeviceLost());
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_EQ(frameCalls(), (std::vector<K>{K::Clear, K::ResetDevice, K::Present}));
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_EQ(device().samples(), 8);
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_EQ(frameCalls(), normal);
}

TEST_F(FrameDevice, ALostFrameOnlyClearsTheTargetAndPresents)
{
    platform::nullGraphicsScript(device())->resettable = false;
    platform::nullGraphicsSetLost(device(), true);
    Hw::present();
    frameCalls();
    ASSERT_EQ(Application::runFrames(2), 2u);
    std::vector<platform::GraphicsCall> clears;
    for (const auto& c : *platform::nullGraphicsLog(device()))
        if (c.kind == K::Clear) clears.push_back(c);
    EXPECT_EQ(frameCalls(), (std::vector<K>{K::Clear, K::Present, K::Clear, K::Present}));
    for (const auto& c : clears) {
        EXPECT_EQ(c.args[0], 0u);  // colour 0, the target only
        EXPECT_EQ(c.args[3], uint32_t(platform::kClearTarget));
    }
    EXPECT_TRUE(Hw::isDeviceLost());
    // Once the device can be reset, the next frame's option step does it.
    platform::nullGraphicsScript(device())->resettable = true;
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_EQ(frameCalls(), (std::vector<K>{K::Clear, K::ResetDevice, K::Present}));
    ASSERT_EQ(Application::runFrames(1), 1u);
    EXPECT_EQ(frameCalls(), (std::vector<K>{K::BeginScene, K::Clear, K::EndScene, K::Present}));
}
