// Immediate primitives drawn on OpenGL (SDL's offscreen driver): registered
// in one frame, drawn from the ordering table in the next, read back.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/OtManager.h"
#include "hw/device/Prim.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/RenderState.h"
#include "hw/device/ShaderPreset.h"
#include "hw/device/Texture.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/gl_device.h"
#include "support/prim_fixture.h"
#include "system/mem/HeapVariable.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kSize = 64;

bool near(uint32_t a, uint32_t b, int tolerance = 6)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// A 4x4 texture of one colour.
std::string solid(qtxtools::DdsFormat format, uint32_t argb)
{
    return qtxtools::makeDds(format, 4, 4, {std::vector<uint32_t>(16, argb)});
}

class PrimGl : public ::testing::Test {
protected:
    testsupport::OffscreenGl gl;
    testsupport::FrameTable table;
    Hw::cTexture set, planeY, planeU, planeV;
    std::string wtb, wtbY, wtbU, wtbV;

    void SetUp() override
    {
        ASSERT_TRUE(gl.start(kSize)) << "no OpenGL 4.5 on the offscreen driver";
        ASSERT_TRUE(testsupport::openPrimDrawing(table, Hw::_OT_DESC{1, 1024, 1, 4}));
        table.swapBuffer();
        wtb = qtxtools::makeWtb({{solid(qtxtools::DdsFormat::Argb, 0xFF20C040u), Hw::kTextureRowOneLevel, 0},
                                 {solid(qtxtools::DdsFormat::Argb, 0x80FFFFFFu), Hw::kTextureRowOneLevel, 0}});
        ASSERT_TRUE(set.createFromWtb(wtb.data(), wtb.size()));
        // BT.601 video-range red: Y 81, Cb 90, Cr 240 (A8 planes).
        auto plane = [](Hw::cTexture& t, std::string& bytes, uint32_t value) {
            bytes = qtxtools::makeWtb({{solid(qtxtools::DdsFormat::A8, value << 24), Hw::kTextureRowOneLevel, 0}});
            return t.createFromWtb(bytes.data(), bytes.size());
        };
        ASSERT_TRUE(plane(planeY, wtbY, 81));
        ASSERT_TRUE(plane(planeU, wtbU, 90));
        ASSERT_TRUE(plane(planeV, wtbV, 240));
    }
    void TearDown() override
    {
        for (Hw::cTexture* t : {&set, &planeY, &planeU, &planeV}) {
            if (t->image()) Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(t->image()));
            t->reset();
        }
        table.release();
        Hw::g_PrimHeapPair.release();
        gl.stop();
    }
    void add(Hw::cOtWork* work) { ASSERT_TRUE(table.OtAddWork(0, 1, 0, 0, &Hw::drawOtWork, work)); }
    // Ends the building frame and draws it: the pair and the table swap, the
    // table is drawn into a black frame, read back.
    std::vector<uint32_t> nextFrame()
    {
        table.sortWork(nullptr, 0);
        table.swapBuffer();
        Hw::g_PrimHeapPair.swap();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(Hw::beginFrame());
        EXPECT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
        Hw::setPresetViewProj(Hw::pixelProjection(kSize, kSize));
        Hw::setCullMode(Hw::kCullNone);
        table.draw();
        EXPECT_TRUE(Hw::endScene());
        EXPECT_TRUE(Hw::Device::backend()->readPixels(0, 0, kSize, kSize, pixels));
        return pixels;
    }
    static Hw::cMatrix identity()
    {
        Hw::cMatrix m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }
};

}  // namespace

TEST_F(PrimGl, PrimitivesOfOneFrameAppearInTheNext)
{
    Hw::PrimHeapPair* pair = &Hw::g_PrimHeapPair;
    // A red fan in the top-left 16x16 square.
    const float fan[12] = {0, 0, 0, 16, 0, 0, 16, 16, 0, 0, 16, 0};
    Hw::cPrimF* f = Hw::cPrimF::create(pair, fan, 4);
    ASSERT_NE(f, nullptr);
    f->world = identity();
    f->type = Hw::kPrimTriangleFan;
    f->colour = 0xFFFF0000u;
    add(f);
    // A gradient from red (top) to blue (bottom) in the next square.
    float pos[12], uv[8];
    Hw::quadStrip(16, 0, 16, 16, 0, 0, 1, 1, 0, pos, uv);
    const uint8_t colours[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    Hw::cPrimG* g = Hw::cPrimG::create(pair, pos, colours, 4);
    ASSERT_NE(g, nullptr);
    g->world = identity();
    g->type = Hw::kPrimTriangleStrip;
    g->colour = 0xFFFFFFFFu;
    add(g);
    // The textured quad and the alpha-textured quad.
    Hw::quadStrip(0, 16, 16, 16, 0, 0, 1, 1, 0, pos, uv);
    Hw::cPrimFT* t = Hw::cPrimFT::create(pair, pos, uv, 4);
    ASSERT_NE(t, nullptr);
    t->world = identity();
    t->type = Hw::kPrimTriangleStrip;
    t->colour = 0xFFFFFFFFu;
    t->texture = set.getEntry(0);
    add(t);
    Hw::quadStrip(16, 16, 16, 16, 0, 0, 1, 1, 0, pos, uv);
    Hw::cPrimFT* a = Hw::cPrimFT::create(pair, pos, uv, 4);
    ASSERT_NE(a, nullptr);
    a->world = identity();
    a->type = Hw::kPrimTriangleStrip;
    a->colour = 0xFF00FF00u;
    a->flags = Hw::kPrimFlagAlphaShader;
    a->texture = set.getEntry(1);
    add(a);
    // The YUV quad.
    Hw::quadStrip(32, 0, 16, 16, 0, 0, 1, 1, 0, pos, uv);
    Hw::cPrimFTyuv* y = Hw::cPrimFTyuv::create(pair, pos, uv, 4);
    ASSERT_NE(y, nullptr);
    y->world = identity();
    y->type = Hw::kPrimTriangleStrip;
    y->colour = 0xFFFFFFFFu;
    y->planes[0] = &planeY;
    y->planes[1] = &planeU;
    y->planes[2] = &planeV;
    add(y);

    const std::vector<uint32_t> px = nextFrame();
    auto at = [&](int x, int yy) { return px[size_t(yy) * kSize + x] & 0xFFFFFFu; };
    EXPECT_PRED2([](uint32_t p, uint32_t e) { return near(p, e); }, at(8, 8), 0xFF0000u) << std::hex << at(8, 8);
    const uint32_t top = at(24, 1), bottom = at(24, 14);
    EXPECT_GT((top >> 16) & 0xFF, 200u) << std::hex << top;
    EXPECT_GT(bottom & 0xFF, 200u) << std::hex << bottom;
    EXPECT_PRED2([](uint32_t p, uint32_t e) { return near(p, e); }, at(8, 24), 0x20C040u) << std::hex << at(8, 24);
    EXPECT_PRED2([](uint32_t p, uint32_t e) { return near(p, e); }, at(24, 24), 0x008000u) << std::hex << at(24, 24);
    EXPECT_PRED2([](uint32_t p, uint32_t e) { return near(p, e, 12); }, at(40, 8), 0xFF0000u) << std::hex << at(40, 8);
    // Nothing outside.
    EXPECT_EQ(at(56, 56), 0u);
    // The frame after shows nothing: the primitives lived for one frame.
    const std::vector<uint32_t> after = nextFrame();
    EXPECT_EQ(after[size_t(8) * kSize + 8] & 0xFFFFFFu, 0u);
}
