#include "platform/gfx.h"
#include "platform/window.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

// Opens a GL window on the given SDL video driver, clears it and reads the
// window's pixels back.
void clearAndReadBack(const char* driver)
{
    ScopedEnv video("SDL_VIDEODRIVER", std::string(driver));
    ASSERT_TRUE(platform::videoStart()) << driver;
    {
        platform::Window window;
        platform::WindowDesc desc;
        desc.title = "gfx test";
        desc.clientWidth = 64;
        desc.clientHeight = 48;
        desc.opengl = true;
        ASSERT_TRUE(window.create(desc));
        window.show();
        auto gl = platform::createGlGraphics();
        ASSERT_TRUE(gl->create(&window, 64, 48, 4)) << "no GL context on " << driver;
        EXPECT_EQ(gl->kind(), platform::GraphicsKind::OpenGL);
        gl->clear(0xFFFF8000u, 1.0f, 0, platform::kClearTarget | platform::kClearDepth | platform::kClearStencil);
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(gl->readPixels(0, 0, 64, 48, pixels));
        ASSERT_EQ(pixels.size(), 64u * 48u);
        for (uint32_t p : pixels) ASSERT_EQ(p & 0x00FFFFFFu, 0x00FF8000u);
        EXPECT_TRUE(gl->present());
        EXPECT_EQ(gl->stats().presents, 1u);

        // A reset to a new size keeps the device working.
        ASSERT_TRUE(gl->reset(32, 16, 0));
        gl->clear(0xFF0000FFu, 1.0f, 0, platform::kClearTarget);
        ASSERT_TRUE(gl->readPixels(0, 0, 32, 16, pixels));
        EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0x000000FFu);
        // Destroying the window releases the context first.
        window.destroy();
        EXPECT_FALSE(gl->isCreated());
    }
    platform::videoStop();
}

}  // namespace

TEST(GlGraphics, ClearsTheWindowUnderX)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs under Xvfb)";
    clearAndReadBack("x11");
}

TEST(GlGraphics, ClearsWithoutADisplayOnTheOffscreenDriver)
{
    clearAndReadBack("offscreen");
}

TEST(NullGraphics, RecordsClearsPresentsAndLostDevice)
{
    auto null = platform::createNullGraphics();
    EXPECT_FALSE(null->create(nullptr, 0, 10, 0));
    ASSERT_TRUE(null->create(nullptr, 4, 2, 0));
    null->clear(0xFF112233u, 0.5f, 7, platform::kClearTarget);
    EXPECT_TRUE(null->present());
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(null->readPixels(0, 0, 4, 2, pixels));
    EXPECT_EQ(pixels[7], 0xFF112233u);
    EXPECT_FALSE(null->readPixels(1, 0, 4, 2, pixels));  // outside the target
    EXPECT_EQ(null->stats().clears, 1u);
    EXPECT_EQ(null->stats().presents, 1u);
    EXPECT_EQ(null->stats().lastClearStencil, 7u);
    platform::nullGraphicsSetLost(*null, true);
    EXPECT_TRUE(null->isLost());
    EXPECT_FALSE(null->present());
    EXPECT_TRUE(null->reset(8, 8, 4));
    EXPECT_FALSE(null->isLost());
    EXPECT_EQ(null->samples(), 4);
}

TEST(GraphicsKind, EnvironmentSelectsTheNullBackend)
{
    {
        ScopedEnv g("QTX_GRAPHICS", std::string("null"));
        EXPECT_EQ(platform::graphicsKindFromEnvironment(), platform::GraphicsKind::Null);
    }
    ScopedEnv g("QTX_GRAPHICS", std::nullopt);
    EXPECT_EQ(platform::graphicsKindFromEnvironment(), platform::GraphicsKind::OpenGL);
}
