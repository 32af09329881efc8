// Render-target, lockable and depth textures and the device-resource
// registry on the null device: what is made, what a reset makes again and
// at which size, and the failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/RenderTarget.h"
#include "hw/device/TargetTexture.h"
#include "platform/gfx.h"
#include "support/null_device.h"

namespace {

using platform::GraphicsCallKind;
namespace reg = Hw::DeviceResourceRegistry;

class TargetTextureTest : public ::testing::Test {
protected:
    void TearDown() override { Hw::finalize(); }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    platform::NullGraphicsScript& script() { return *platform::nullGraphicsScript(backend()); }
    const std::vector<platform::GraphicsCall>& log() { return *platform::nullGraphicsLog(backend()); }
    size_t count(GraphicsCallKind kind)
    {
        return size_t(std::count_if(log().begin(), log().end(), [kind](const auto& c) { return c.kind == kind; }));
    }
    // A resolution change (row of the display-mode table) and the reset.
    void changeResolution(uint32_t row)
    {
        ASSERT_TRUE(Hw::requestResolution(row));
        Hw::present();
        ASSERT_TRUE(Hw::checkDeviceReset());
        ASSERT_TRUE(Hw::resetDevice());
    }
    // The registry's records of one kind, in order.
    static std::vector<Hw::DeviceResourceRecord> records(uint32_t kind)
    {
        std::vector<Hw::DeviceResourceRecord> out;
        reg::forEach([&](const Hw::DeviceResourceRecord& r) {
            if (r.kind == kind) out.push_back(r);
        });
        return out;
    }
};

TEST_F(TargetTextureTest, MultisamplingFollowsTheLevelExceptAtWidth8AndFlag9)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 4));
    struct Case {
        uint32_t width, flag, samples;
    };
    for (const Case c : {Case{256, 0, 4}, Case{8, 0, 0}, Case{256, Hw::kTargetNoMultiSample, 0}}) {
        Hw::cTargetTexture t;
        ASSERT_TRUE(t.create(c.width, 64, c.flag, 0)) << c.width << "/" << c.flag;
        EXPECT_EQ(t.multiSample(), c.samples) << c.width << "/" << c.flag;
        const auto& made = log()[log().size() - 2];  // the surface, then the texture
        ASSERT_EQ(made.kind, GraphicsCallKind::CreateSurface);
        EXPECT_EQ(made.args[4], c.samples);
        Hw::cDepthSurface d;
        ASSERT_TRUE(d.create(c.width, 64, c.flag, 0));
        EXPECT_EQ(d.multiSample(), c.samples);
    }
    // The format selectors.
    for (const auto [selector, format] : {std::pair{1u, platform::kFormatR32F}, std::pair{5u, platform::kFormatNull},
                                          std::pair{2u, platform::kFormatA8R8G8B8}}) {
        Hw::cTargetTexture t;
        ASSERT_TRUE(t.create(16, 16, 0, selector));
        EXPECT_EQ(records(Hw::kResourceTargetTexture).back().format, format);
        EXPECT_EQ(t.nullFormat(), selector == 5);
        EXPECT_EQ(t.type(), Hw::kTextureTypeCreated);
    }
}

TEST_F(TargetTextureTest, AResolutionChangeRemakesScreenSizedObjectsAtTheNewSize)
{
    ASSERT_TRUE(testsupport::startNullDevice(1920, 1080, 2));
    ASSERT_TRUE(Hw::requestResolution(3));  // 1280 x 720 first
    Hw::present();
    ASSERT_TRUE(Hw::checkDeviceReset());
    ASSERT_TRUE(Hw::resetDevice());
    ASSERT_EQ(Hw::getRenderTargetWidth(), 1280);

    const uint32_t before = reg::size();  // the occlusion queries among others
    EXPECT_GE(before, 1024u);
    Hw::cTargetTexture screen, shadow;
    Hw::cDepthSurface depth;
    Hw::cLockableTexture plane, colour, system;
    ASSERT_TRUE(screen.create(1280, 720, 0, 0));
    ASSERT_TRUE(shadow.create(1024, 1024, Hw::kTargetNoMultiSample, 1));
    ASSERT_TRUE(depth.create(1280, 720, 0, Hw::kDepthModeTexture));
    ASSERT_TRUE(plane.create(1280, 720, 3));
    ASSERT_TRUE(colour.create(1280, 720, 1));
    ASSERT_TRUE(system.create(1280, 720, 0));
    const uint32_t systemHandle = system.texture();
    EXPECT_EQ(reg::size(), before + 2u + 2u + 2u + 2u);  // 2 targets, depth, two lockables
    Hw::requestAntiAlias(4);
    platform::nullGraphicsClearLog(backend());
    changeResolution(0);  // 1920 x 1080

    EXPECT_EQ(screen.width(), 1920u);
    EXPECT_EQ(screen.height(), 1080u);
    EXPECT_EQ(screen.getEntry(0)->texture->width, 1920u);
    EXPECT_EQ(screen.multiSample(), 4u);  // the level of the reset
    EXPECT_EQ(depth.width(), 1920u);
    EXPECT_EQ(depth.height(), 1080u);
    EXPECT_EQ(depth.multiSample(), 4u);
    EXPECT_EQ(colour.width(), 1920u);
    EXPECT_EQ(shadow.width(), 1024u);
    EXPECT_EQ(shadow.height(), 1024u);
    EXPECT_EQ(shadow.multiSample(), 0u);
    EXPECT_EQ(plane.width(), 1280u);  // A8 textures keep their size
    EXPECT_EQ(plane.height(), 720u);
    // Every registered object is new and in its owner's field.
    ASSERT_EQ(records(Hw::kResourceRenderSurface).size(), 2u);
    ASSERT_EQ(records(Hw::kResourceTargetTexture).size(), 2u);
    EXPECT_EQ(records(Hw::kResourceRenderSurface)[0].resource, screen.surface());
    EXPECT_EQ(records(Hw::kResourceTargetTexture)[1].resource, shadow.texture());
    EXPECT_EQ(records(Hw::kResourceDepthTexture)[0].resource, depth.depthTexture());
    EXPECT_EQ(records(Hw::kResourceDepthStencil)[0].width, 1920u);
    EXPECT_NE(screen.surface(), 0u);
    EXPECT_NE(depth.surface(), 0u);
    // The system-memory texture is neither registered nor made again.
    EXPECT_EQ(system.texture(), systemHandle);
    EXPECT_EQ(system.width(), 1280u);
    EXPECT_EQ(count(GraphicsCallKind::CreateDeviceTexture), 5u);  // 2 targets, depth, 2 lockables
    EXPECT_EQ(count(GraphicsCallKind::CreateSurface), 3u);
    EXPECT_EQ(count(GraphicsCallKind::CreateQuery), 1024u);
    // Release removes the records; the destructors of the rest do as well.
    screen.release();
    EXPECT_EQ(records(Hw::kResourceRenderSurface).size(), 1u);
}

TEST_F(TargetTextureTest, TheResetFailsWhenAnObjectCannotBeMadeAgain)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    Hw::cTargetTexture t;
    ASSERT_TRUE(t.create(1280, 720, 0, 0));
    script().failCreationAt[size_t(platform::GraphicsCreation::Surface)] = 1;
    ASSERT_TRUE(Hw::requestResolution(0));
    Hw::present();
    ASSERT_TRUE(Hw::checkDeviceReset());
    EXPECT_FALSE(Hw::resetDevice());
    EXPECT_TRUE(Hw::isDeviceLost());
    // The next attempt makes everything.
    EXPECT_TRUE(Hw::resetDevice());
    EXPECT_EQ(t.width(), 1920u);
    EXPECT_NE(t.surface(), 0u);
    EXPECT_NE(t.texture(), 0u);
}

TEST_F(TargetTextureTest, AnOwnerEmptiedByAFailedResetStillLeavesTheRegistry)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    const uint32_t before = reg::size();
    Hw::cTargetTexture t;
    ASSERT_TRUE(t.create(1280, 720, 0, 0));
    Hw::cDepthSurface d;
    ASSERT_TRUE(d.create(1280, 720, 0, Hw::kDepthModeTexture));
    // The first re-creation fails: every slot after it stays empty.
    script().failCreationAt[size_t(platform::GraphicsCreation::Surface)] = 1;
    ASSERT_TRUE(Hw::requestResolution(0));
    Hw::present();
    ASSERT_TRUE(Hw::checkDeviceReset());
    ASSERT_FALSE(Hw::resetDevice());
    ASSERT_EQ(t.texture(), 0u);
    ASSERT_EQ(d.depthTexture(), 0u);
    t.release();
    d.release();
    EXPECT_EQ(reg::size(), before);
    // Its records are gone, so the next reset writes into nothing of theirs.
    EXPECT_TRUE(Hw::resetDevice());
    ASSERT_TRUE(t.create(1920, 1080, 0, 0));
    EXPECT_EQ(reg::size(), before + 2);
}

TEST_F(TargetTextureTest, FailedCreationsLeaveNothingMadeOrRegistered)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    const uint32_t before = reg::size();
    struct Case {
        const char* what;
        platform::GraphicsCreation fail;
        uint32_t at;
    };
    for (const Case c : {Case{"target surface", platform::GraphicsCreation::Surface, 1},
                         Case{"target texture", platform::GraphicsCreation::Texture, 1}}) {
        Hw::cTargetTexture t;
        script().failCreationAt[size_t(c.fail)] = c.at;
        EXPECT_FALSE(t.create(64, 64, 0, 0)) << c.what;
        EXPECT_EQ(reg::size(), before) << c.what;
        EXPECT_EQ(t.surface(), 0u);
        EXPECT_EQ(t.getEntry(0), nullptr);
    }
    Hw::cDepthSurface d;
    script().failCreationAt[size_t(platform::GraphicsCreation::Texture)] = 1;
    EXPECT_FALSE(d.create(64, 64, 0, Hw::kDepthModeTexture));
    EXPECT_EQ(reg::size(), before);
    EXPECT_EQ(d.surface(), 0u);
    EXPECT_EQ(d.width(), 0u);
    // Nothing of the failed creations is held by the device: a reset (which
    // refuses while default-pool objects live) goes through.
    ASSERT_TRUE(Hw::requestResolution(0));
    Hw::present();
    ASSERT_TRUE(Hw::checkDeviceReset());
    EXPECT_TRUE(Hw::resetDevice());
}

TEST_F(TargetTextureTest, AFullRegistryFailsTheCreation)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    uint32_t dummy = 0;
    const uint32_t free = reg::kCapacity - reg::size();
    for (uint32_t i = 0; i < free; ++i)
        ASSERT_TRUE(reg::add(0x7F000000u + i, Hw::kResourceQuery, &dummy, 0, 0, 0, 0, 0, nullptr, 0));
    EXPECT_FALSE(reg::add(1, Hw::kResourceQuery, &dummy, 0, 0, 0, 0, 0, nullptr, 0));
    platform::nullGraphicsClearLog(backend());
    Hw::cTargetTexture t;
    EXPECT_FALSE(t.create(64, 64, 0, 0));
    Hw::cLockableTexture l;
    EXPECT_FALSE(l.create(64, 64, 1));
    EXPECT_TRUE(l.create(64, 64, 0));  // system memory: never registered
    EXPECT_EQ(count(GraphicsCallKind::DestroySurface), 1u);
    EXPECT_EQ(count(GraphicsCallKind::DestroyTexture), 1u);
    EXPECT_EQ(reg::size(), reg::kCapacity);
    for (uint32_t i = 0; i < free; ++i) reg::remove(Hw::kResourceQuery, 0x7F000000u + i);
}

TEST_F(TargetTextureTest, RemovingAnUnknownObjectChangesNothing)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    Hw::cTargetTexture a;
    ASSERT_TRUE(a.create(32, 32, 0, 0));
    std::vector<uint32_t> before;
    reg::forEach([&](const Hw::DeviceResourceRecord& r) { before.push_back(r.resource); });
    reg::remove(Hw::kResourceTargetTexture, 0x12345678u);
    reg::remove(Hw::kResourceRenderSurface, 0);
    // The surface's handle in the texture space is another object.
    reg::remove(Hw::kResourceTargetTexture, a.surface() == a.texture() ? 0x12345678u : a.surface());
    std::vector<uint32_t> after;
    reg::forEach([&](const Hw::DeviceResourceRecord& r) { after.push_back(r.resource); });
    EXPECT_EQ(before, after);
}

TEST_F(TargetTextureTest, LockableModesLocksAndTheirFailures)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    struct Case {
        uint32_t mode, format, bytes;
        bool registered;
    };
    for (const Case c : {Case{0, Hw::kFormatA8R8G8B8, 4, false}, Case{2, Hw::kFormatA8R8G8B8, 4, true},
                         Case{3, Hw::kFormatA8, 1, true}, Case{4, Hw::kFormatA32B32G32R32F, 16, true}}) {
        const uint32_t before = reg::size();
        Hw::cLockableTexture t;
        ASSERT_TRUE(t.create(30, 7, c.mode)) << c.mode;
        EXPECT_EQ(t.format(), c.format);
        EXPECT_EQ(reg::size(), before + c.registered);
        void* bits = nullptr;
        uint32_t pitch = 0;
        ASSERT_TRUE(t.lockDiscard(&bits, &pitch));
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(pitch, 30 * c.bytes);
        std::memset(bits, 0xAB, size_t(pitch) * 7);
        // A second lock fails and says so.
        void* again = &pitch;
        uint32_t pitch2 = 9;
        EXPECT_FALSE(t.lockReadOnly(&again, &pitch2));
        EXPECT_EQ(again, nullptr);
        EXPECT_EQ(pitch2, 0u);
        EXPECT_TRUE(t.unlock());
        EXPECT_FALSE(t.unlock());
        ASSERT_TRUE(t.lockReadOnly(&bits, &pitch));
        EXPECT_EQ(static_cast<uint8_t*>(bits)[pitch * 7 - 1], 0xAB);
        EXPECT_TRUE(t.unlock());
        t.release();
        EXPECT_EQ(reg::size(), before);
        EXPECT_EQ(t.getEntry(0), nullptr);
        // Without texture: false, null bits, pitch 0.
        bits = &pitch;
        pitch = 5;
        EXPECT_FALSE(t.lockDiscard(&bits, &pitch));
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(pitch, 0u);
        EXPECT_FALSE(t.unlock());
    }
    Hw::cLockableTexture bad;
    EXPECT_FALSE(bad.create(4, 4, 5));
    EXPECT_FALSE(bad.create(0, 4, 3));
    // A create over a held texture releases it first.
    Hw::cLockableTexture twice;
    ASSERT_TRUE(twice.create(8, 8, 1));
    const uint32_t first = twice.texture();
    platform::nullGraphicsClearLog(backend());
    ASSERT_TRUE(twice.create(16, 16, 1));
    ASSERT_EQ(count(GraphicsCallKind::DestroyTexture), 1u);
    EXPECT_EQ(std::find_if(log().begin(), log().end(),
                           [](const auto& c) { return c.kind == GraphicsCallKind::DestroyTexture; })
                  ->args[0],
              first);
    EXPECT_EQ(records(Hw::kResourceLockable).size(), 1u);
}

TEST_F(TargetTextureTest, DestroyingAnOwnerLeavesNoRecordBehind)
{
    ASSERT_TRUE(testsupport::startNullDevice(1280, 720, 0));
    const uint32_t before = reg::size();
    {
        Hw::cTargetTexture t;
        Hw::cDepthSurface d;
        Hw::cLockableTexture l;
        ASSERT_TRUE(t.create(1280, 720, 0, 0));
        ASSERT_TRUE(d.create(1280, 720, 0, Hw::kDepthModeTexture));
        ASSERT_TRUE(l.create(1280, 720, 1));
        EXPECT_EQ(reg::size(), before + 5);
    }
    EXPECT_EQ(reg::size(), before);
    // So the reset writes into no freed object.
    ASSERT_TRUE(Hw::requestResolution(0));
    Hw::present();
    ASSERT_TRUE(Hw::checkDeviceReset());
    EXPECT_TRUE(Hw::resetDevice());
}

}  // namespace
