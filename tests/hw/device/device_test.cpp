#include "hw/device/Device.h"
#include "hw/device/RenderState.h"
#include "hw/device/Texture.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"

#include <cstring>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

// A null device without a window.
class DeviceTest : public ::testing::Test {
protected:
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    void SetUp() override { ASSERT_TRUE(Hw::Device::create(nullptr, 1280, 720, 2)); }
    void TearDown() override { Hw::Device::destroy(); }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
};

void fill(Hw::cTexture& t, uint32_t value)
{
    void* pixels = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(Hw::lockTextureForWrite(t.getEntry(0), &pixels, &pitch));
    const Hw::TextureEntry* e = t.getEntry(0);
    for (uint32_t y = 0; y < e->height; ++y)
        for (uint32_t x = 0; x < e->width; ++x)
            std::memcpy(static_cast<uint8_t*>(pixels) + y * pitch + x * 4, &value, 4);
    Hw::unlockTexture(t.getEntry(0));
}

uint32_t pixel(const Hw::cTexture& t, uint32_t x, uint32_t y)
{
    const Hw::DeviceTexture* d = t.getEntry(0)->texture;
    uint32_t v;
    std::memcpy(&v, &d->pixels[y * d->pitch + x * 4], 4);
    return v;
}

}  // namespace

TEST_F(DeviceTest, DisplayModesTheAdapterOffers)
{
    struct Case {
        uint32_t index, width, height;
    };
    const Case cases[] = {{0, 1920, 1080}, {1, 1680, 1050}, {2, 1366, 768}, {3, 1280, 720}, {4, 1024, 768},
                          {5, 800, 600}};
    for (const Case& c : cases) {
        EXPECT_EQ(Hw::Device::setDisplayMode(c.index), 1u) << c.index;
        ASSERT_TRUE(Hw::Device::reset());
        EXPECT_EQ(Hw::getRenderTargetWidth(), int32_t(c.width));
        EXPECT_EQ(Hw::getRenderTargetHeight(), int32_t(c.height));
        EXPECT_FLOAT_EQ(Hw::getScreenScaleX(), c.width / 1280.0f);
        EXPECT_FLOAT_EQ(Hw::getScreenScaleY(), c.height / 720.0f);
        EXPECT_EQ(backend().width(), int(c.width));
    }
    platform::nullGraphicsSetDisplayModes(backend(), {{1280, 720, 75}});
    EXPECT_EQ(Hw::Device::setDisplayMode(0), 0u);  // not offered: nothing changes
    EXPECT_FALSE(Hw::isResetDue());
    EXPECT_EQ(Hw::getRenderTargetWidth(), 800);
    EXPECT_EQ(Hw::Device::setDisplayMode(3), 1u);
    EXPECT_EQ(Hw::getRefreshRate(), 75u);
    EXPECT_TRUE(Hw::isResetDue());
    EXPECT_EQ(Hw::Device::setDisplayMode(6), 0u);
}

TEST_F(DeviceTest, MultisampleCounts)
{
    struct Case {
        uint32_t request, stored;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 0}, {4, 4}, {8, 8}, {16, 0}};
    for (const Case& c : cases) {
        Hw::requestMultisample(c.request);
        EXPECT_EQ(Hw::getMultisample(), c.stored) << c.request;
        EXPECT_TRUE(Hw::isResetDue());
        ASSERT_TRUE(Hw::Device::reset());
        EXPECT_FALSE(Hw::isResetDue());
        EXPECT_EQ(backend().samples(), int(c.stored));
    }
}

TEST_F(DeviceTest, LostDeviceStates)
{
    platform::nullGraphicsSetLost(backend(), true);
    EXPECT_TRUE(Hw::isDeviceLost());
    EXPECT_FALSE(Hw::isDeviceWaitingForReset());
    Hw::requestMultisample(4);
    EXPECT_FALSE(Hw::isResetDue());  // cannot be reset yet
    EXPECT_EQ(Hw::Device::reset(), 0u);
    platform::nullGraphicsSetResettable(backend(), true);
    EXPECT_FALSE(Hw::isDeviceLost());
    EXPECT_TRUE(Hw::isDeviceWaitingForReset());
    EXPECT_TRUE(Hw::isResetDue());
    EXPECT_EQ(Hw::Device::reset(), 1u);
    EXPECT_FALSE(Hw::isDeviceWaitingForReset());
    platform::nullGraphicsSetResetFails(backend(), true);
    Hw::requestMultisample(2);
    EXPECT_EQ(Hw::Device::reset(), 0u);
    EXPECT_TRUE(Hw::isResetDue());
}

TEST_F(DeviceTest, ResetTakesTheDefaultTargetsAndRecreateMakesThemAtTheNewSize)
{
    Hw::cTexture target, plain;
    ASSERT_TRUE(Hw::createTexture(&target, 1280, 720, Hw::kFormatA8R8G8B8, Hw::kTextureDefaultTarget));
    ASSERT_TRUE(Hw::createTexture(&plain, 4, 4, Hw::kFormatA8R8G8B8, 0));
    fill(target, 0xFF102030u);
    fill(plain, 0xFF405060u);
    Hw::Device::setDisplayMode(5);
    ASSERT_TRUE(Hw::Device::reset());
    EXPECT_TRUE(target.getEntry(0)->texture->pixels.empty());
    void* p = nullptr;
    EXPECT_FALSE(Hw::lockTexture(target.getEntry(0), &p, nullptr));  // nothing to lock between
    Hw::setAlphaBlendEnable(1);
    Hw::recreateDefaultTargets();
    EXPECT_EQ(target.getEntry(0)->width, 800u);
    EXPECT_EQ(target.getEntry(0)->height, 600u);
    EXPECT_EQ(pixel(target, 799, 599), 0u);
    EXPECT_EQ(pixel(plain, 3, 3), 0xFF405060u);  // plain textures keep their contents
    EXPECT_EQ(Hw::getAlphaBlendEnable(), 0u);    // the render-state cache is back at its defaults
}

TEST(Textures, LockUnlockAndScaledDraw)
{
    Hw::cTexture source, target;
    EXPECT_FALSE(Hw::createTexture(&source, 0, 4, Hw::kFormatA8R8G8B8, 0));
    ASSERT_TRUE(Hw::createTexture(&source, 2, 2, Hw::kFormatA8R8G8B8, 0));
    ASSERT_TRUE(Hw::createTexture(&target, 4, 4, Hw::kFormatX8R8G8B8, 0));
    void* pixels = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(Hw::lockTextureForWrite(source.getEntry(0), &pixels, &pitch));
    EXPECT_EQ(pitch, 8u);
    EXPECT_FALSE(Hw::lockTexture(source.getEntry(0), &pixels, &pitch));  // locked already
    EXPECT_EQ(Hw::drawTextureQuad(&source, &target, 0, 0, 4, 4, 0), 0);  // not while locked
    const uint32_t quad[4] = {1, 2, 3, 4};
    std::memcpy(pixels, quad, sizeof quad);
    EXPECT_EQ(Hw::unlockTexture(source.getEntry(0)), 1u);
    EXPECT_EQ(Hw::unlockTexture(source.getEntry(0)), 0u);
    ASSERT_EQ(Hw::drawTextureQuad(&source, &target, 0, 0, 4, 4, 0), 1);
    const uint32_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pixel(target, x, y), expected[y][x]) << x << "," << y;
    // Partly outside the target: cut off.
    ASSERT_EQ(Hw::drawTextureQuad(&source, &target, 3, -1, 2, 2, 0), 1);
    EXPECT_EQ(pixel(target, 3, 0), 3u);
    EXPECT_EQ(source.getEntry(1), nullptr);
    Hw::releaseTexture(&source);
    EXPECT_EQ(source.getEntry(0)->texture, nullptr);
    EXPECT_EQ(Hw::drawTextureQuad(&source, &target, 0, 0, 4, 4, 0), 0);
}

TEST(RenderStateCache, SendsOnlyChanges)
{
    Hw::resetRenderStateCache();
    uint64_t before = Hw::renderStateChanges();
    EXPECT_EQ(Hw::setAlphaBlendEnable(0), 0u);
    EXPECT_EQ(Hw::setAlphaBlendEnable(1), 1u);
    EXPECT_EQ(Hw::setAlphaBlendEnable(7), 0u);
    EXPECT_EQ(Hw::setBlendFunc(Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, Hw::kBlendOpAdd), 1u);
    EXPECT_EQ(Hw::setBlendFunc(Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, Hw::kBlendOpAdd), 0u);
    EXPECT_EQ(Hw::renderStateChanges() - before, 3u);
    uint32_t s, d, op;
    Hw::resetRenderStateCache();
    Hw::getBlendFunc(s, d, op);
    EXPECT_EQ(s, Hw::kBlendOne);
    EXPECT_EQ(d, Hw::kBlendZero);
    EXPECT_EQ(op, Hw::kBlendOpAdd);
}
