#include "platform/gfx.h"
#include "platform/window.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

constexpr int kSize = 16;

// A 2x2 texture: red, green / blue, half-transparent white.
const uint32_t kTexels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};

// Over black: the texture upright in the top-left 8x8, turned a quarter in
// the top-right 8x8, and an untextured quarter-alpha blue band below.
void drawScene(platform::GraphicsBackend& g, uint32_t& texture)
{
    g.clear(0xFF000000u, 1.0f, 0, platform::kClearTarget);
    texture = g.createTexture(2, 2, kTexels);
    ASSERT_NE(texture, 0u);
    platform::QuadDraw quads[3];
    quads[0].x = 0, quads[0].y = 0, quads[0].width = 8, quads[0].height = 8;
    quads[0].texture = texture;
    quads[1] = quads[0];
    quads[1].x = 8;
    quads[1].orientation = 1;
    quads[2].x = 0, quads[2].y = 8, quads[2].width = 16, quads[2].height = 8;
    quads[2].colour[0] = 0, quads[2].colour[1] = 0, quads[2].colour[2] = 1, quads[2].colour[3] = 0.25f;
    g.drawQuads(quads, 3);
}

struct Expected {
    int x, y;
    uint32_t rgb;
};
// Upright: texels as laid out. Turned clockwise: the texture's left column
// runs along the top (blue, red), its right column along the bottom.
const Expected kExpected[] = {
    {2, 2, 0xFF0000u},  {6, 2, 0x00FF00u},  {2, 6, 0x0000FFu},  {6, 6, 0x808080u},
    {10, 2, 0x0000FFu}, {14, 2, 0xFF0000u}, {10, 6, 0x808080u}, {14, 6, 0x00FF00u},
    {4, 12, 0x000040u}, {12, 15, 0x000040u},
};

void expectScene(const std::vector<uint32_t>& pixels, int tolerance)
{
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    for (const Expected& e : kExpected) {
        uint32_t p = pixels[size_t(e.y) * kSize + e.x];
        for (int shift : {16, 8, 0}) {
            int got = int((p >> shift) & 0xFF), want = int((e.rgb >> shift) & 0xFF);
            EXPECT_NEAR(got, want, tolerance) << "pixel " << e.x << "," << e.y << " channel shift " << shift;
        }
    }
}

}  // namespace

TEST(NullGraphicsQuads, RasterisesTexturedBlendedQuads)
{
    auto null = platform::createNullGraphics();
    ASSERT_TRUE(null->create(nullptr, kSize, kSize, 0));
    platform::nullGraphicsSetRasterise(*null, true);
    uint32_t texture = 0;
    drawScene(*null, texture);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(null->readPixels(0, 0, kSize, kSize, pixels));
    expectScene(pixels, 1);
    // Blending of the alpha channel too: 0.25 * 0.25 + 1 * 0.75.
    EXPECT_EQ(pixels[size_t(12) * kSize] >> 24, 207u);
    EXPECT_EQ(null->stats().quadBatches, 1u);
    EXPECT_EQ(null->stats().quadsDrawn, 3u);
    EXPECT_EQ(null->stats().lastQuad.width, 16.0f);
    EXPECT_EQ(null->stats().liveTextures, 1u);

    // Updated pixels show at the next draw; an unknown handle is refused.
    const uint32_t yellow[1] = {0xFFFFFF00u};
    EXPECT_TRUE(null->updateTexture(texture, 1, 1, yellow));
    EXPECT_FALSE(null->updateTexture(texture + 100, 1, 1, yellow));
    platform::QuadDraw q;
    q.width = q.height = 2;
    q.texture = texture;
    null->drawQuads(&q, 1);
    ASSERT_TRUE(null->readPixels(0, 0, 1, 1, pixels));
    EXPECT_EQ(pixels[0], 0xFFFFFF00u);

    // A destroyed texture is gone; a quad naming it draws untextured.
    null->destroyTexture(texture);
    EXPECT_EQ(null->stats().liveTextures, 0u);
    q.colour[0] = 0, q.colour[1] = 1, q.colour[2] = 1;
    null->drawQuads(&q, 1);
    ASSERT_TRUE(null->readPixels(0, 0, 1, 1, pixels));
    EXPECT_EQ(pixels[0], 0xFF00FFFFu);
}

TEST(NullGraphicsQuads, ClipsQuadsToTheTargetAndSkipsEmptyOnes)
{
    auto null = platform::createNullGraphics();
    ASSERT_TRUE(null->create(nullptr, 4, 4, 0));
    platform::nullGraphicsSetRasterise(*null, true);
    null->clear(0xFF000000u, 1.0f, 0, platform::kClearTarget);
    platform::QuadDraw quads[3];
    quads[0].x = -100, quads[0].y = 2, quads[0].width = 1000, quads[0].height = 1000;
    quads[1].x = 0, quads[1].y = 0, quads[1].width = 0, quads[1].height = 4;   // empty
    quads[2].x = 0, quads[2].y = 0, quads[2].width = 4, quads[2].height = -4;  // empty
    null->drawQuads(quads, 3);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(null->readPixels(0, 0, 4, 4, pixels));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], i < 8 ? 0xFF000000u : 0xFFFFFFFFu) << i;
    EXPECT_EQ(null->createTexture(0, 1, kTexels), 0u);
    EXPECT_EQ(null->createTexture(1, 1, nullptr), 0u);
}

TEST(NullGraphicsQuads, ByDefaultRecordsWithoutRasterising)
{
    auto null = platform::createNullGraphics();
    ASSERT_TRUE(null->create(nullptr, 4, 4, 0));
    null->clear(0xFF000000u, 1.0f, 0, platform::kClearTarget);
    platform::QuadDraw q;
    q.width = q.height = 4;
    null->drawQuads(&q, 1);
    EXPECT_EQ(null->stats().quadsDrawn, 1u);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(null->readPixels(0, 0, 1, 1, pixels));
    EXPECT_EQ(pixels[0], 0xFF000000u);
}

TEST(GlGraphicsQuads, DrawsTexturedBlendedQuadsOnTheOffscreenDriver)
{
    ScopedEnv video("SDL_VIDEODRIVER", std::string("offscreen"));
    ASSERT_TRUE(platform::videoStart());
    {
        platform::Window window;
        platform::WindowDesc desc;
        desc.title = "gfx quad test";
        desc.clientWidth = kSize;
        desc.clientHeight = kSize;
        desc.opengl = true;
        ASSERT_TRUE(window.create(desc));
        window.show();
        auto gl = platform::createGlGraphics();
        ASSERT_TRUE(gl->create(&window, kSize, kSize, 0));
        uint32_t texture = 0;
        drawScene(*gl, texture);
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(gl->readPixels(0, 0, kSize, kSize, pixels));
        expectScene(pixels, 2);
        EXPECT_EQ(gl->stats().quadsDrawn, 3u);
        EXPECT_EQ(gl->stats().liveTextures, 1u);
        gl->destroyTexture(texture);
        EXPECT_EQ(gl->stats().liveTextures, 0u);
        // Destroying the window releases the context and what it held.
        texture = gl->createTexture(2, 2, kTexels);
        EXPECT_NE(texture, 0u);
        window.destroy();
        EXPECT_FALSE(gl->isCreated());
        EXPECT_EQ(gl->stats().liveTextures, 0u);
    }
    platform::videoStop();
}
