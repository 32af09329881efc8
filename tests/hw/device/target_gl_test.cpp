// Render targets, depth textures, read-back and occlusion queries on OpenGL
// (SDL's offscreen driver), read back at sampled pixels.
#include "hw/device/Device.h"
#include "hw/device/OcclusionQuery.h"
#include "hw/device/RenderState.h"
#include "hw/device/RenderTarget.h"
#include "hw/device/TargetTexture.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::ScopedEnv;

namespace {

constexpr int kSize = 64;

constexpr const char* kVertex = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(aPosition, 1.0); }
)";
constexpr const char* kRed = R"(#version 450 core
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }
)";
constexpr const char* kTwoTargets = R"(#version 450 core
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() { first = vec4(1.0, 0.0, 0.0, 1.0); second = vec4(0.0, 1.0, 0.0, 1.0); }
)";
constexpr const char* kShowDepth = R"(#version 450 core
layout(binding = 0) uniform sampler2D depth;
layout(location = 0) out vec4 colour;
void main() { float d = texelFetch(depth, ivec2(gl_FragCoord.xy), 0).r; colour = vec4(d, d, d, 1.0); }
)";

constexpr const char* kHalf = R"(#version 450 core
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.5, 0.5, 0.5, 1.0); }
)";
constexpr const char* kShowTexture = R"(#version 450 core
layout(binding = 0) uniform sampler2D picture;
layout(location = 0) out vec4 colour;
void main() { colour = texture(picture, gl_FragCoord.xy / 64.0); }
)";

class TargetGl : public ::testing::Test {
public:
    testsupport::TempDir runtime;
    ScopedEnv rt{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("offscreen")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::nullopt};

    void start(uint32_t antiAlias)
    {
        ASSERT_TRUE(HW::OsWindow::initialize());
        Hw::requestAntiAlias(antiAlias);
        Hw::LayerDesc desc;
        desc.width = kSize;
        desc.height = kSize;
        ASSERT_TRUE(Hw::initialize(&desc, nullptr));
        ASSERT_EQ(backend().kind(), platform::GraphicsKind::OpenGL) << "no OpenGL 4.5 on the offscreen driver";
        HW::OsWindow::setClientSize(kSize, kSize);
        Hw::setFramePacingEnabled(false);
        auto& b = backend();
        vertex = b.createShader(platform::ShaderStage::Vertex, kVertex, "position");
        static const platform::VertexElement decl[] = {{0, 0, platform::kDeclFloat3, 0, platform::kUsagePosition, 0}};
        declaration = b.createVertexDeclaration(decl, 1);
        ASSERT_NE(vertex, 0u);
        ASSERT_NE(declaration, 0u);
    }
    void TearDown() override
    {
        Hw::finalize();
        HW::OsWindow::terminate();
        HW::OsWindow::resetForTests();
        Hw::requestAntiAlias(0);
    }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }

    // Draws the triangles (x, y, z per vertex) with the pixel program.
    void draw(const std::vector<float>& xyz, const char* pixel)
    {
        auto& b = backend();
        const uint32_t ps = b.createShader(platform::ShaderStage::Pixel, pixel, "pixel");
        const uint32_t buffer =
            b.createBuffer(platform::BufferKind::Vertex, uint32_t(xyz.size() * 4), xyz.data());
        ASSERT_TRUE(b.setVertexDeclaration(declaration));
        ASSERT_TRUE(b.setStreamSource(0, buffer, 0, 12));
        ASSERT_TRUE(b.setVertexShader(vertex));
        ASSERT_TRUE(b.setPixelShader(ps));
        ASSERT_TRUE(b.drawPrimitive(platform::kPrimTriangleList, 0, uint32_t(xyz.size() / 9)));
        b.setStreamSource(0, 0, 0, 0);
        b.destroyBuffer(buffer);
        b.destroyShader(ps);
    }
    static std::vector<float> fullScreen(float z)
    {
        return {-1, 1, z, 1, 1, z, -1, -1, z, 1, 1, z, 1, -1, z, -1, -1, z};
    }
    uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        EXPECT_TRUE(backend().readPixels(x, y, 1, 1, p));
        return p.empty() ? 0 : p[0] & 0x00FFFFFFu;
    }
    // Target 0 read back through a system-memory texture.
    std::vector<uint32_t> readTarget()
    {
        Hw::cLockableTexture copy;
        std::vector<uint32_t> out;
        if (!copy.create(Hw::getCurrentTargetWidth(), Hw::getCurrentTargetHeight(), 0) || !Hw::readRenderTarget(&copy))
            return out;
        void* bits = nullptr;
        uint32_t pitch = 0;
        if (!copy.lockReadOnly(&bits, &pitch)) return out;
        out.resize(size_t(copy.width()) * copy.height());
        for (uint32_t y = 0; y < copy.height(); ++y)
            for (uint32_t x = 0; x < copy.width(); ++x)
                out[y * copy.width() + x] =
                    static_cast<const uint32_t*>(bits)[y * (pitch / 4) + x] & 0x00FFFFFFu;
        copy.unlock();
        return out;
    }

    uint32_t vertex = 0, declaration = 0;
};

}  // namespace

TEST_F(TargetGl, AMultisampledTargetIsResolvedAndDrawnOnScreen)
{
    start(4);
    Hw::cTargetTexture target;
    ASSERT_TRUE(target.create(kSize, kSize, 0, 0));
    ASSERT_EQ(target.multiSample(), 4u);
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::setMultiSampleAntiAlias(1));
    ASSERT_TRUE(Hw::setRenderTarget(&target, nullptr, 0, true));
    ASSERT_TRUE(Hw::clear(0xFF0000FFu, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
    draw({-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f}, kRed);  // the top-left half
    ASSERT_TRUE(Hw::resetRenderTarget());
    ASSERT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
    ASSERT_TRUE(backend().setTexture(0, target.texture()));
    ASSERT_TRUE(backend().setSamplerState(0, platform::kSampMinFilter, platform::kFilterPoint));
    ASSERT_TRUE(backend().setSamplerState(0, platform::kSampMagFilter, platform::kFilterPoint));
    draw(fullScreen(0.5f), kShowTexture);
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(pixel(60, 60), 0x0000FFu);
    EXPECT_EQ(pixel(60, 2), 0xFF0000u);
    // On the edge the samples were averaged by the resolve.
    const uint32_t edge = pixel(40, 23);
    EXPECT_NE(edge, 0xFF0000u);
    EXPECT_NE(edge, 0x0000FFu);
    EXPECT_GT(edge >> 16, 0u);
    EXPECT_GT(edge & 0xFF, 0u);
    // The back buffer (multisampled too) read back equals the shown pixels.
    const std::vector<uint32_t> read = readTarget();
    ASSERT_EQ(read.size(), size_t(kSize * kSize));
    std::vector<uint32_t> shown;
    ASSERT_TRUE(backend().readPixels(0, 0, kSize, kSize, shown));
    for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(read[i], shown[i] & 0x00FFFFFFu) << i;
}

TEST_F(TargetGl, TwoTargetsAreWrittenAtOnce)
{
    start(0);
    Hw::cTargetTexture first, second;
    ASSERT_TRUE(first.create(kSize, kSize, Hw::kTargetNoMultiSample, 0));
    ASSERT_TRUE(second.create(kSize, kSize, Hw::kTargetNoMultiSample, 0));
    ASSERT_TRUE(Hw::beginFrame());
    Hw::cRenderTargetInfo info;
    info.setTarget(0, &first, 1);
    info.setTarget(1, &second, 1);
    ASSERT_TRUE(Hw::applyRenderTarget(&info, true));
    ASSERT_TRUE(Hw::clear(0xFF0000FFu, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
    draw({-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f}, kTwoTargets);
    for (const auto& [target, colour] : {std::pair{&first, 0xFF0000u}, std::pair{&second, 0x00FF00u}}) {
        ASSERT_TRUE(Hw::setRenderTarget(target, nullptr, 0, true));
        const std::vector<uint32_t> p = readTarget();
        ASSERT_EQ(p.size(), size_t(kSize * kSize));
        EXPECT_EQ(p[4 * kSize + 4], colour);
        EXPECT_EQ(p[60 * kSize + 60], 0x0000FFu);
    }
    ASSERT_TRUE(Hw::resetRenderTarget());
    ASSERT_TRUE(Hw::endScene());
}

TEST_F(TargetGl, ADepthTextureIsWrittenAndThenSampled)
{
    start(0);
    Hw::cTargetTexture colourless;
    Hw::cDepthSurface depth;
    ASSERT_TRUE(colourless.create(kSize, kSize, Hw::kTargetNoMultiSample, Hw::kTargetFormatNull));
    ASSERT_TRUE(depth.create(kSize, kSize, Hw::kTargetNoMultiSample, Hw::kDepthModeTexture));
    ASSERT_NE(depth.depthTexture(), 0u);
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::setRenderTarget(&colourless, &depth, 0, true));
    ASSERT_TRUE(Hw::clear(0, 1.0f, 0, Hw::kClearZBuffer));
    draw({-1, 1, 0.25f, 1, 1, 0.25f, -1, -1, 0.25f}, kRed);
    ASSERT_TRUE(Hw::resetRenderTarget());
    ASSERT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
    ASSERT_TRUE(backend().setTexture(0, depth.depthTexture()));
    draw(fullScreen(0.5f), kShowDepth);
    ASSERT_TRUE(Hw::endScene());
    const uint32_t near = pixel(4, 4), far = pixel(60, 60);
    EXPECT_NEAR(double(near & 0xFF), 0.25 * 255, 2.0);
    EXPECT_EQ(far, 0xFFFFFFu);
}

TEST_F(TargetGl, QueriesCountTheVisibleSamples)
{
    start(0);
    const int32_t visible = Hw::OcclusionQueryManager::allocate(), hidden = Hw::OcclusionQueryManager::allocate();
    uint32_t seen = 0, unseen = 99;
    bool answered = false;
    for (int frame = 0; frame < 20 && !answered; ++frame) {
        ASSERT_TRUE(Hw::beginFrame());
        ASSERT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
        ASSERT_TRUE(Hw::OcclusionQueryManager::begin(visible));
        draw(fullScreen(0.5f), kRed);
        ASSERT_TRUE(Hw::OcclusionQueryManager::end(visible));
        ASSERT_TRUE(Hw::OcclusionQueryManager::begin(hidden));
        draw({2, 1, 0.5f, 3, 1, 0.5f, 2, -1, 0.5f}, kRed);  // off the screen
        ASSERT_TRUE(Hw::OcclusionQueryManager::end(hidden));
        ASSERT_TRUE(Hw::endScene());
        Hw::endFrame();
        answered = Hw::OcclusionQueryManager::getValidResult(&seen, visible) &&
                   Hw::OcclusionQueryManager::getValidResult(&unseen, hidden);
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(seen, uint32_t(kSize * kSize));
    EXPECT_EQ(unseen, 0u);
}

TEST_F(TargetGl, ColourTargetsTakeSrgbWritesAndDecodeOnTheSamplersWord)
{
    start(0);
    Hw::cTargetTexture target;
    ASSERT_TRUE(target.create(kSize, kSize, Hw::kTargetNoMultiSample, 0));
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::setRenderTarget(&target, nullptr, 0, true));
    ASSERT_TRUE(Hw::setZEnable(0));
    ASSERT_TRUE(backend().setRenderState(platform::kRsSrgbWriteEnable, 1));
    draw(fullScreen(0.5f), kHalf);
    ASSERT_TRUE(backend().setRenderState(platform::kRsSrgbWriteEnable, 0));
    const std::vector<uint32_t> stored = readTarget();
    ASSERT_FALSE(stored.empty());
    EXPECT_NEAR(double(stored[0] & 0xFF), 188.0, 2.0);  // linear 0.5 encoded
    ASSERT_TRUE(Hw::resetRenderTarget());
    ASSERT_TRUE(backend().setTexture(0, target.texture()));
    ASSERT_TRUE(backend().setSamplerState(0, platform::kSampMinFilter, platform::kFilterPoint));
    for (const auto [decode, expected] : {std::pair{0u, 188.0}, std::pair{1u, 128.0}}) {
        ASSERT_TRUE(backend().setSamplerState(0, platform::kSampSrgbTexture, decode));
        draw(fullScreen(0.5f), kShowTexture);
        ASSERT_TRUE(Hw::endScene());
        EXPECT_NEAR(double(pixel(10, 10) & 0xFF), expected, 2.0) << decode;
        ASSERT_TRUE(Hw::beginFrame());
        ASSERT_TRUE(Hw::setZEnable(0));
        ASSERT_TRUE(backend().setTexture(0, target.texture()));
    }
    ASSERT_TRUE(Hw::endScene());
}

TEST_F(TargetGl, ATextureIsDrawnScaledIntoATargetAndCutOffAtItsEdges)
{
    start(0);
    // 2x2: red, green / blue, white.
    Hw::cLockableTexture source;
    ASSERT_TRUE(source.create(2, 2, 1));
    void* bits = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(source.lockDiscard(&bits, &pitch));
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (uint32_t y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(bits) + y * pitch, colours + y * 2, 8);
    ASSERT_TRUE(source.unlock());
    Hw::cTargetTexture target;
    ASSERT_TRUE(target.create(8, 8, Hw::kTargetNoMultiSample, 0));
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::setRenderTarget(&target, nullptr, 0, true));
    ASSERT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget));

    ASSERT_EQ(Hw::drawTextureQuad(&source, &target, 0, 0, 8, 8, 0), 1);
    std::vector<uint32_t> p = readTarget();
    ASSERT_EQ(p.size(), 64u);
    const uint32_t expected[2][2] = {{0xFF0000u, 0x00FF00u}, {0x0000FFu, 0xFFFFFFu}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(p[y * 8 + x], expected[y / 4][x / 4]) << x << "," << y;

    // Partly outside: the 4x4 picture at (6, -2) shows its lower-left
    // quarter (blue) in the target's top-right corner; the rest stays.
    ASSERT_EQ(Hw::drawTextureQuad(&source, &target, 6, -2, 4, 4, 0), 1);
    p = readTarget();
    ASSERT_EQ(p.size(), 64u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t want = x >= 6 && y < 2 ? 0x0000FFu : expected[y / 4][x / 4];
            EXPECT_EQ(p[y * 8 + x], want) << x << "," << y;
        }
    // Wholly outside or empty: nothing to do.
    EXPECT_EQ(Hw::drawTextureQuad(&source, &target, 8, 0, 4, 4, 0), 1);
    EXPECT_EQ(Hw::drawTextureQuad(&source, &target, 0, 0, 0, 4, 0), 1);
    // Without a texture on either side: refused.
    Hw::cLockableTexture none;
    EXPECT_EQ(Hw::drawTextureQuad(&none, &target, 0, 0, 8, 8, 0), 0);
    EXPECT_EQ(Hw::drawTextureQuad(&source, nullptr, 0, 0, 8, 8, 0), 0);
    ASSERT_TRUE(Hw::resetRenderTarget());
    ASSERT_TRUE(Hw::endScene());
}
