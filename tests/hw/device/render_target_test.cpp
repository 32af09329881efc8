// Render-target selection and the copies, read on the null device's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/RenderTarget.h"
#include "hw/device/TargetTexture.h"
#include "platform/gfx.h"
#include "support/null_device.h"

namespace {

using platform::GraphicsCallKind;
using platform::SurfaceKind;

class RenderTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 4));
        ASSERT_TRUE(Hw::beginFrame());
    }
    void TearDown() override { Hw::finalize(); }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    void clearLog() { platform::nullGraphicsClearLog(backend()); }
    std::vector<platform::GraphicsCall> calls(GraphicsCallKind kind)
    {
        std::vector<platform::GraphicsCall> out;
        for (const auto& c : *platform::nullGraphicsLog(backend()))
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    size_t deviceCalls() { return platform::nullGraphicsLog(backend())->size(); }
    platform::SurfaceRef current(uint32_t slot)
    {
        platform::SurfaceRef s;
        backend().getRenderTarget(slot, s);
        return s;
    }
};

TEST_F(RenderTargetTest, SettingsStoreFourSlotsAndRefuseAFifth)
{
    Hw::cRenderTargetInfo info;
    Hw::cTargetTexture t;
    ASSERT_TRUE(t.create(64, 64, 0, 0));
    EXPECT_TRUE(info.setTarget(3, &t, 1));
    EXPECT_EQ(info.getTarget(3), &t);
    EXPECT_FALSE(info.setTarget(4, &t, 1));
    EXPECT_EQ(info.getTarget(4), nullptr);
    const Hw::cRenderTargetInfo copy = info;
    EXPECT_TRUE(copy.sameAs(info));
}

TEST_F(RenderTargetTest, TheSameSettingTwiceCallsTheDeviceOnce)
{
    Hw::cTargetTexture a, b;
    ASSERT_TRUE(a.create(640, 360, 0, 0));
    ASSERT_TRUE(b.create(640, 360, Hw::kTargetNoMultiSample, 0));
    Hw::cRenderTargetInfo info;
    info.setTarget(0, &a, 0);
    info.setTarget(1, &b, 0);
    clearLog();
    ASSERT_TRUE(Hw::applyRenderTarget(&info, true));
    const auto set = calls(GraphicsCallKind::SetRenderTarget);
    ASSERT_EQ(set.size(), 2u);
    // A multisampled target binds its surface, another its texture.
    EXPECT_EQ(set[0].args[1], uint32_t(SurfaceKind::Surface));
    EXPECT_EQ(set[0].args[2], a.surface());
    EXPECT_EQ(set[1].args[1], uint32_t(SurfaceKind::Texture));
    EXPECT_EQ(set[1].args[2], b.texture());
    EXPECT_EQ(Hw::getCurrentTargetWidth(), 640u);
    EXPECT_EQ(Hw::getRenderTarget(1), &b);
    const size_t after = deviceCalls();
    ASSERT_TRUE(Hw::applyRenderTarget(&info, true));
    EXPECT_EQ(deviceCalls(), after);
    // The always form switches again (nothing changed, so only the viewport).
    ASSERT_TRUE(Hw::applyRenderTargetAlways(&info, true));
    EXPECT_EQ(calls(GraphicsCallKind::SetViewport).size(), 2u);
}

TEST_F(RenderTargetTest, ResetResolvesTheMultisampledTargetAndRestoresTheBackBuffer)
{
    Hw::cTargetTexture t;
    ASSERT_TRUE(t.create(640, 360, 0, 0));
    ASSERT_EQ(t.multiSample(), 4u);
    ASSERT_TRUE(Hw::setRenderTarget(&t, nullptr, 0, true));
    EXPECT_EQ(current(0).kind, SurfaceKind::Surface);
    clearLog();
    ASSERT_TRUE(Hw::resetRenderTarget());
    const auto blits = calls(GraphicsCallKind::StretchRect);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].args[0], uint32_t(SurfaceKind::Surface));
    EXPECT_EQ(blits[0].args[1], t.surface());
    EXPECT_EQ(blits[0].args[2], uint32_t(SurfaceKind::Texture));
    EXPECT_EQ(blits[0].args[3], t.texture());
    EXPECT_EQ(blits[0].args[8], 1u);
    EXPECT_EQ(current(0).kind, SurfaceKind::BackBuffer);
    const auto viewports = calls(GraphicsCallKind::SetViewport);
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].args[2], Hw::getDeviceInfo().displayWidth);
    EXPECT_EQ(viewports[0].args[3], Hw::getDeviceInfo().displayHeight);
    EXPECT_EQ(Hw::getCurrentTargetWidth(), Hw::getDeviceInfo().displayWidth);
    // With the default in force, another reset does nothing.
    clearLog();
    EXPECT_TRUE(Hw::resetRenderTarget());
    EXPECT_EQ(deviceCalls(), 0u);
}

TEST_F(RenderTargetTest, AColourlessTargetIsNeverResolved)
{
    Hw::cTargetTexture shadow;
    Hw::cDepthSurface depth;
    ASSERT_TRUE(shadow.create(512, 512, 0, Hw::kTargetFormatNull));
    ASSERT_TRUE(depth.create(512, 512, 0, 0));
    ASSERT_EQ(shadow.multiSample(), 4u);
    ASSERT_TRUE(Hw::setRenderTarget(&shadow, &depth, 0, true));
    const auto depths = calls(GraphicsCallKind::SetDepthStencil);
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.back().args[1], depth.surface());
    clearLog();
    ASSERT_TRUE(Hw::resetRenderTarget());
    EXPECT_TRUE(calls(GraphicsCallKind::StretchRect).empty());
    // The default depth surface is back (the back buffer's without one).
    ASSERT_EQ(calls(GraphicsCallKind::SetDepthStencil).size(), 1u);
    EXPECT_EQ(calls(GraphicsCallKind::SetDepthStencil)[0].args[0], uint32_t(SurfaceKind::BackBuffer));
}

TEST_F(RenderTargetTest, ASlotsWordStaysWhileItsTargetStays)
{
    Hw::cTargetTexture a, b;
    ASSERT_TRUE(a.create(64, 64, 0, 0));
    ASSERT_TRUE(b.create(64, 64, 0, 0));
    Hw::cRenderTargetInfo first;
    first.setTarget(0, &a, 1);
    ASSERT_TRUE(Hw::applyRenderTarget(&first, false));
    Hw::cRenderTargetInfo second;
    second.setTarget(0, &a, 0);
    second.setTarget(1, &b, 0);
    ASSERT_TRUE(Hw::applyRenderTarget(&second, false));
    EXPECT_EQ(second.getWord(0), 1u);  // carried into the caller's setting
    EXPECT_EQ(second.getWord(1), 0u);
    Hw::cRenderTargetInfo mirror;
    Hw::getRenderTargetInfo(&mirror);
    EXPECT_TRUE(mirror.sameAs(second));
}

TEST_F(RenderTargetTest, AFailedSwitchPutsTheDeviceBackAndKeepsTheMirror)
{
    Hw::cTargetTexture a, b;
    ASSERT_TRUE(a.create(64, 64, 0, 0));
    ASSERT_TRUE(b.create(64, 64, 0, 0));
    platform::nullGraphicsScript(backend())->failTargetSlots = 1u << 1;
    Hw::cRenderTargetInfo info;
    info.setTarget(0, &a, 1);
    info.setTarget(1, &b, 1);
    EXPECT_FALSE(Hw::applyRenderTarget(&info, true));
    EXPECT_EQ(current(0).kind, SurfaceKind::BackBuffer);  // slot 0 switched back
    EXPECT_EQ(current(1).kind, SurfaceKind::None);
    EXPECT_EQ(Hw::getRenderTarget(0), nullptr);
    // Without the fault the same setting applies.
    platform::nullGraphicsScript(backend())->failTargetSlots = 0;
    EXPECT_TRUE(Hw::applyRenderTarget(&info, true));
    EXPECT_EQ(current(1).handle, b.surface());
    // The frame begin puts the screen back.
    ASSERT_TRUE(Hw::endScene());
    ASSERT_TRUE(Hw::beginFrame());
    EXPECT_EQ(current(0).kind, SurfaceKind::BackBuffer);
    EXPECT_EQ(current(1).kind, SurfaceKind::None);
    EXPECT_EQ(Hw::getRenderTarget(0), nullptr);
}

TEST_F(RenderTargetTest, CopiesWithoutRectangleTakeTheSmallerTopLeftArea)
{
    Hw::cTargetTexture big, small;
    ASSERT_TRUE(big.create(1280, 720, Hw::kTargetNoMultiSample, 0));
    ASSERT_TRUE(small.create(640, 360, Hw::kTargetNoMultiSample, 0));
    clearLog();
    struct Case {
        bool whole;
        int32_t x, y, w, h;
        uint32_t x1, y1, x2, y2;
    };
    for (const Case c : {Case{true, 0, 0, 0, 0, 0, 0, 640, 360}, Case{false, 0, 0, 0, 0, 0, 0, 640, 360},
                         Case{false, 100, 50, 320, 200, 100, 50, 420, 250}}) {
        clearLog();
        ASSERT_TRUE(Hw::copyTexture(&small, &big, c.x, c.y, c.w, c.h, c.whole));
        const auto blit = calls(GraphicsCallKind::StretchRect);
        ASSERT_EQ(blit.size(), 1u);
        EXPECT_EQ(blit[0].args[4], c.x1);
        EXPECT_EQ(blit[0].args[5], c.y1);
        EXPECT_EQ(blit[0].args[6], c.x2);
        EXPECT_EQ(blit[0].args[7], c.y2);
    }
    // A rectangle leaving the source fails.
    EXPECT_FALSE(Hw::copyTexture(&small, &big, 1000, 0, 640, 360, false));
    // From the current target: the back buffer of 1280 x 720 into the small one.
    clearLog();
    ASSERT_TRUE(Hw::copyRenderTarget(&small, 0, 0, 0, 0));
    EXPECT_EQ(calls(GraphicsCallKind::StretchRect)[0].args[0], uint32_t(SurfaceKind::BackBuffer));
    EXPECT_EQ(calls(GraphicsCallKind::StretchRect)[0].args[6], 640u);
}

TEST_F(RenderTargetTest, ReadBackCopiesTheTargetAndRunsOnTheDeviceThreadOnly)
{
    ASSERT_TRUE(Hw::clear(0xFF336699u, 1.0f, 0, Hw::kClearTarget));
    Hw::cLockableTexture copy;
    ASSERT_TRUE(copy.create(1280, 720, 0));
    bool elsewhere = true;
    std::thread([&] { elsewhere = Hw::readRenderTarget(&copy); }).join();
    EXPECT_FALSE(elsewhere);
    ASSERT_TRUE(Hw::readRenderTarget(&copy));
    void* bits = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(copy.lockReadOnly(&bits, &pitch));
    EXPECT_EQ(static_cast<const uint32_t*>(bits)[719 * 1280 + 1279], 0xFF336699u);
    copy.unlock();
    // A texture of another size is refused.
    Hw::cLockableTexture small;
    ASSERT_TRUE(small.create(64, 64, 0));
    EXPECT_FALSE(Hw::readRenderTarget(&small));
}

}  // namespace
