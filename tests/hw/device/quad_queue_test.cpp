#include "hw/device/Device.h"
#include "support/null_device.h"
#include "hw/device/Texture.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using testsupport::ScopedEnv;

namespace {

constexpr uint32_t kWidth = 32, kHeight = 18;

// A small null device, cleared to black, without pacing.
class QuadQueueTest : public ::testing::Test {
protected:
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(kWidth, kHeight, 0));
        Hw::setFramePacingEnabled(false);
        platform::nullGraphicsSetRasterise(backend(), true);
        Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget);
    }
    void TearDown() override { Hw::finalize(); }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        EXPECT_TRUE(backend().readPixels(x, y, 1, 1, p));
        return p.empty() ? 0 : p[0];
    }
};

void makeFilled(Hw::cTexture& t, uint32_t value, uint32_t format = Hw::kFormatA8R8G8B8)
{
    ASSERT_TRUE(Hw::createTexture(&t, 2, 2, format, 0));
    void* pixels = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(Hw::lockTextureForWrite(t.getEntry(0), &pixels, &pitch));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) std::memcpy(static_cast<uint8_t*>(pixels) + y * pitch + x * 4, &value, 4);
    Hw::unlockTexture(t.getEntry(0));
}

Hw::QuadDraw quadOf(const Hw::cTexture* t, float x = 0, float y = 0)
{
    Hw::QuadDraw q;
    q.x = x, q.y = y, q.width = 8, q.height = 8;
    q.texture = t ? t->getEntry(0)->texture : nullptr;
    return q;
}

}  // namespace

TEST_F(QuadQueueTest, QuadsQueuedOnAnotherThreadAreDrawnAtEndScene)
{
    Hw::cTexture red;
    makeFilled(red, 0xFFFF0000u);
    std::thread worker([&] { EXPECT_TRUE(Hw::queueQuadDraw(quadOf(&red, 4, 2))); });
    worker.join();
    EXPECT_EQ(Hw::queuedQuadDraws(), 1u);
    EXPECT_EQ(pixel(4, 2), 0xFF000000u);  // nothing drawn before the flush
    EXPECT_EQ(backend().stats().liveTextures, 0u);

    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(Hw::queuedQuadDraws(), 0u);
    EXPECT_EQ(pixel(4, 2), 0xFFFF0000u);
    EXPECT_EQ(pixel(11, 9), 0xFFFF0000u);
    EXPECT_EQ(pixel(12, 2), 0xFF000000u);
    EXPECT_EQ(backend().stats().liveTextures, 1u);
    EXPECT_EQ(backend().stats().quadsDrawn, 1u);

    // New pixels reach the backend copy; the texture is not made twice.
    void* bits = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(Hw::lockTexture(red.getEntry(0), &bits, &pitch));
    const uint32_t green = 0xFF00FF00u;
    for (int i = 0; i < 4; ++i) std::memcpy(static_cast<uint8_t*>(bits) + i * 4, &green, 4);
    Hw::unlockTexture(red.getEntry(0));
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&red)));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(backend().stats().liveTextures, 1u);
}

TEST_F(QuadQueueTest, ManyThreadsQueueAtOnce)
{
    Hw::cTexture t;
    makeFilled(t, 0xFFFFFFFFu);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n) Hw::queueQuadDraw(quadOf(n % 2 ? &t : nullptr));
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(Hw::queuedQuadDraws(), 800u);
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(backend().stats().quadsDrawn, 800u);
    EXPECT_EQ(backend().stats().liveTextures, 1u);
}

TEST_F(QuadQueueTest, AReleasedTextureLeavesTheQueueAndTheBackend)
{
    Hw::cTexture kept, gone;
    makeFilled(kept, 0xFF0000FFu);
    makeFilled(gone, 0xFFFF0000u);
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&gone)));
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&kept, 8)));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(backend().stats().liveTextures, 2u);

    // Released while a quad of it waits: the quad goes, and so does the
    // backend copy at the next flush.
    Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget);
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&gone)));
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&kept, 8)));
    std::thread releaser([&] { Hw::releaseTexture(&gone); });
    releaser.join();
    EXPECT_EQ(Hw::queuedQuadDraws(), 1u);
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(pixel(8, 0), 0xFF0000FFu);
    EXPECT_EQ(backend().stats().liveTextures, 1u);

    // A texture made afresh in the same object is a new texture.
    makeFilled(gone, 0xFF00FF00u);
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&gone)));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(backend().stats().liveTextures, 2u);
}

TEST_F(QuadQueueTest, ANewDeviceMakesItsOwnCopies)
{
    Hw::cTexture t;
    makeFilled(t, 0xFF00FFFFu);
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&t)));
    ASSERT_TRUE(Hw::endScene());
    Hw::finalize();
    EXPECT_FALSE(Hw::queueQuadDraw(quadOf(&t)));  // no device
    ASSERT_TRUE(testsupport::startNullDevice(kWidth, kHeight, 0));
    Hw::setFramePacingEnabled(false);
    platform::nullGraphicsSetRasterise(backend(), true);
    Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget);
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&t)));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(0, 0), 0xFF00FFFFu);
    EXPECT_EQ(backend().stats().liveTextures, 1u);
}

TEST_F(QuadQueueTest, OpaqueFormatsDrawOpaqueAndLostFramesDropTheirQuads)
{
    Hw::cTexture x8;
    makeFilled(x8, 0x00FF0000u, Hw::kFormatX8R8G8B8);  // alpha bits are not alpha here
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(&x8)));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);

    platform::nullGraphicsSetLost(backend(), true);
    ASSERT_TRUE(Hw::present());
    ASSERT_TRUE(Hw::isDeviceLost());
    ASSERT_TRUE(Hw::queueQuadDraw(quadOf(nullptr)));
    EXPECT_FALSE(Hw::endScene());
    EXPECT_EQ(Hw::queuedQuadDraws(), 0u);
}

TEST_F(QuadQueueTest, TheQueueHasALimit)
{
    Hw::QuadDraw empty = quadOf(nullptr);
    empty.width = 0;
    for (size_t i = 0; i < Hw::kMaxQueuedQuads; ++i) ASSERT_TRUE(Hw::queueQuadDraw(empty));
    EXPECT_FALSE(Hw::queueQuadDraw(empty));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_TRUE(Hw::queueQuadDraw(empty));
}
