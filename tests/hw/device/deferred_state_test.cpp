// The deferred device state, the shader bindings, the constant shadows and
// the sampler cache on the null device: what reaches the device.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/Shader.h"
#include "hw/device/Texture.h"
#include "hw/device/VertexBuffer.h"
#include "hw/device/VertexFormat.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <vector>

using platform::GraphicsCallKind;

namespace {

using testsupport::PositionFormat;

class DeferredStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        const std::string vs = testsupport::shaderFile(0, {testsupport::floatConstant("g_A", 4)});
        const std::string ps = testsupport::shaderFile(1, {testsupport::floatConstant("g_A", 2)});
        for (Hw::cShader* s : {&a, &b}) ASSERT_TRUE(s->create({vs.data(), vs.size(), "t.vso"}, {ps.data(), ps.size(), "t.pso"}));
        ASSERT_TRUE(format.create());
        texture.width = texture.height = 1;
        texture.format = Hw::kFormatA8R8G8B8;
        texture.faces = texture.levels = 1;
        texture.image.assign(4, 0xFF);
        texture.level = {Hw::DdsLevel{0, 4, 1, 1}};
        ASSERT_TRUE(Hw::beginFrame());
        calls();
    }
    void TearDown() override
    {
        a.release();
        b.release();
        format.release();
        Hw::finalize();
    }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    // The calls of the kinds given since the last look.
    std::vector<platform::GraphicsCall> calls(std::initializer_list<GraphicsCallKind> kinds = {})
    {
        std::vector<platform::GraphicsCall> out;
        for (const auto& c : *platform::nullGraphicsLog(backend()))
            if (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), c.kind) != kinds.end()) out.push_back(c);
        platform::nullGraphicsClearLog(backend());
        return out;
    }
    size_t count(GraphicsCallKind kind)
    {
        size_t n = 0;
        for (const auto& c : *platform::nullGraphicsLog(backend())) n += c.kind == kind;
        return n;
    }
    std::unique_ptr<Hw::cVertexBuffer> vertices(uint32_t n)
    {
        auto v = std::make_unique<Hw::cVertexBuffer>();
        std::vector<float> data(size_t(n) * 3, 0.0f);
        EXPECT_TRUE(v->create(data.data(), 12, n, 0));
        return v;
    }

    Hw::cShader a, b;
    PositionFormat format;
    Hw::DeviceTexture texture;
};

}  // namespace

TEST_F(DeferredStateTest, ShadersAndDeclarationsGoOutOnlyAtTheDrawAndOnlyWhenChanged)
{
    Hw::cVertexBuffer v;
    std::vector<float> data(9 * 3, 0.0f);
    ASSERT_TRUE(v.create(data.data(), 12, 9, 0));
    Hw::setVertexFormat(&format);
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    Hw::setShader(&a);
    Hw::setShader(&b);
    Hw::setShader(&a);
    EXPECT_EQ(calls({GraphicsCallKind::SetVertexShader, GraphicsCallKind::SetDeclaration}).size(), 0u)
        << "nothing before the draw";
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    auto log = calls({GraphicsCallKind::SetVertexShader, GraphicsCallKind::SetPixelShader,
                      GraphicsCallKind::SetDeclaration, GraphicsCallKind::DrawPrimitive});
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, GraphicsCallKind::SetDeclaration);
    EXPECT_EQ(log[0].args[0], format.declaration());
    EXPECT_EQ(log[1].args[0], a.vertexShader().program()) << "A bound once, B never";
    EXPECT_EQ(log[2].args[0], a.pixelShader().program());
    EXPECT_EQ(log[3].args[2], 3u);

    // The same settings again: only the draw.
    Hw::setShader(&a);
    Hw::setVertexFormat(&format);
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    EXPECT_EQ(calls({GraphicsCallKind::SetVertexShader, GraphicsCallKind::SetDeclaration,
                     GraphicsCallKind::SetStreamSource}).size(), 0u);

    // A new stream source sends the declaration again, the format unchanged.
    Hw::cVertexBuffer w;
    ASSERT_TRUE(w.create(data.data(), 12, 9, 0));
    ASSERT_TRUE(Hw::setStreamSource(1, &w));
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    log = calls({GraphicsCallKind::SetDeclaration, GraphicsCallKind::SetStreamSource});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, GraphicsCallKind::SetStreamSource);
    EXPECT_EQ(log[0].args[1], w.buffer());
    EXPECT_EQ(log[0].args[3], 12u);
    EXPECT_EQ(log[1].kind, GraphicsCallKind::SetDeclaration);

    EXPECT_FALSE(Hw::setStreamSource(16, &w));
    EXPECT_EQ(backend().stats().skippedDraws, 0u);
}

TEST_F(DeferredStateTest, AutomaticDrawsCountPrimitivesFromStreamZero)
{
    Hw::setVertexFormat(&format);
    Hw::setShader(&a);
    struct Case {
        uint32_t type, vertices;
        bool draws;
        uint32_t primitives;
    };
    const Case cases[] = {
        {platform::kPrimTriangleList, 7, true, 2}, {platform::kPrimTriangleList, 2, false, 0},
        {7, 7, false, 0},                          {platform::kPrimTriangleFan, 5, true, 3},
        {platform::kPrimLineStrip, 4, true, 3},    {platform::kPrimPointList, 3, true, 3},
        {platform::kPrimLineList, 5, true, 2},     {platform::kPrimTriangleStrip, 1, false, 0},
    };
    for (const Case& c : cases) {
        auto v = vertices(c.vertices);
        ASSERT_TRUE(Hw::setStreamSource(0, v.get()));
        calls();
        EXPECT_TRUE(Hw::drawPrimitiveAuto(c.type)) << c.type << "/" << c.vertices;
        auto draws = calls({GraphicsCallKind::DrawPrimitive});
        ASSERT_EQ(draws.size(), c.draws ? 1u : 0u) << c.type << "/" << c.vertices;
        if (c.draws) EXPECT_EQ(draws[0].args[2], c.primitives);
        ASSERT_TRUE(Hw::setStreamSource(0, nullptr));
    }
    EXPECT_EQ(Hw::getPrimitiveCount(platform::kPrimTriangleList, 0), 0u);
}

TEST_F(DeferredStateTest, IndexedDrawsReadTheIndexBufferAndStreamZero)
{
    auto v4 = vertices(4);
    Hw::cVertexBuffer& v = *v4;
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    Hw::cIndexBuffer ib;
    ASSERT_TRUE(ib.create(idx, 2, 6));
    Hw::setVertexFormat(&format);
    Hw::setShader(&a);
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    EXPECT_FALSE(Hw::drawIndexedAuto(platform::kPrimTriangleList)) << "no index buffer set";
    ASSERT_TRUE(Hw::setIndices(&ib));
    ASSERT_TRUE(Hw::setIndices(&ib));
    calls();
    ASSERT_TRUE(Hw::drawIndexedAuto(platform::kPrimTriangleList));
    auto log = calls({GraphicsCallKind::DrawIndexed, GraphicsCallKind::SetIndices});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args[3], 4u);  // vertex count of stream 0
    EXPECT_EQ(log[0].args[5], 2u);  // primitives
    const uint32_t desc[6] = {platform::kPrimTriangleStrip, 1, 2, 0, 4, 1};
    ASSERT_TRUE(Hw::drawIndexedDesc(desc));
    log = calls({GraphicsCallKind::DrawIndexed});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args[1], 1u);
    EXPECT_EQ(log[0].args[4], 1u);

    // A failing device setting leaves the cache, so the same request retries.
    Hw::cIndexBuffer other;
    ASSERT_TRUE(other.create(idx, 2, 3));
    platform::nullGraphicsScript(backend())->failStreamSettings = true;
    EXPECT_FALSE(Hw::setIndices(&other));
    EXPECT_EQ(Hw::getIndices(), &ib);
    platform::nullGraphicsScript(backend())->failStreamSettings = false;
    EXPECT_TRUE(Hw::setIndices(&other));
    EXPECT_EQ(calls({GraphicsCallKind::SetIndices}).size(), 2u);
}

TEST_F(DeferredStateTest, FrameBeginResetsTheDeferredStateOnTheDevice)
{
    auto v = vertices(3);
    ASSERT_TRUE(Hw::setStreamSource(3, v.get()));
    Hw::setShader(&a);
    calls();
    ASSERT_TRUE(Hw::beginFrame());
    EXPECT_EQ(Hw::getStreamSource(3), nullptr);
    EXPECT_EQ(Hw::getShader(), nullptr);
    EXPECT_EQ(Hw::getVertexFormat(), nullptr);
    auto log = calls({GraphicsCallKind::SetStreamSource, GraphicsCallKind::SetIndices, GraphicsCallKind::SetTexture});
    ASSERT_EQ(log.size(), 16u + 1u + 16u);
}

TEST_F(DeferredStateTest, ADrawWithoutAProgramIsSkippedAndCounted)
{
    Hw::cShader half;
    const std::string vs = testsupport::shaderFile(0, {});
    ASSERT_TRUE(half.createVertexShader({vs.data(), vs.size(), "half.vso"}));
    auto v = vertices(3);
    Hw::setVertexFormat(&format);
    ASSERT_TRUE(Hw::setStreamSource(0, v.get()));
    Hw::setShader(&half);
    EXPECT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    EXPECT_EQ(backend().stats().skippedDraws, 1u);
    EXPECT_EQ(backend().stats().draws, 0u);
}

TEST_F(DeferredStateTest, ConstantWritesCompareWithTheShadow)
{
    Hw::ShaderConstantHandle h;
    ASSERT_TRUE(a.vertexShader().findConstant(&h, "g_A"));
    const float v4[4] = {1, 2, 3, 4};
    ASSERT_TRUE(Hw::setShaderConstantF(&h, v4, 4));
    ASSERT_TRUE(Hw::setShaderConstantF(&h, v4, 4));
    auto log = calls({GraphicsCallKind::SetVertexConstants});
    ASSERT_EQ(log.size(), 1u) << "the same float4 twice in a frame is sent once";
    EXPECT_EQ(log[0].args[0], 4u);
    EXPECT_EQ(log[0].args[1], 1u);
    ASSERT_TRUE(Hw::beginFrame());
    calls();
    ASSERT_TRUE(Hw::setShaderConstantF(&h, v4, 4));
    EXPECT_EQ(calls({GraphicsCallKind::SetVertexConstants}).size(), 1u) << "sent again after the frame begin";

    const float v3[3] = {5, 6, 7};
    ASSERT_TRUE(Hw::setShaderConstantF(&h, v3, 3));
    log = calls({GraphicsCallKind::SetVertexConstants});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args[1], 1u) << "3 floats send one register";
    EXPECT_EQ(Hw::vertexConstantShadow()[4 * 4 + 3], 4.0f) << "the fourth float is the shadow's";

    // Writes past the registers are refused and send nothing.
    const float eight[8] = {};
    EXPECT_FALSE(Hw::setVertexShaderConstantF(255, eight, 8));
    Hw::ShaderConstantHandle high{0, 255, 1};
    EXPECT_FALSE(Hw::setShaderConstantF(&high, eight, 8));
    Hw::ShaderConstantHandle pixelHigh{1, 223, 1};
    EXPECT_FALSE(Hw::setShaderConstantF(&pixelHigh, eight, 8));
    EXPECT_TRUE(Hw::setShaderConstantF(&pixelHigh, eight, 4));
    Hw::ShaderConstantHandle unbound;
    EXPECT_FALSE(Hw::setShaderConstantF(&unbound, v4, 4));
    log = calls({GraphicsCallKind::SetVertexConstants, GraphicsCallKind::SetPixelConstants});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args[0], 223u);

    // Both stages: each compares on its own; matrices go out transposed.
    Hw::ShaderConstantHandle both{2, 10, 4};
    Hw::cMatrix m{};
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(i);
    ASSERT_TRUE(Hw::setShaderMatrix(&both, m));
    ASSERT_TRUE(Hw::setShaderMatrix(&both, m));
    log = calls({GraphicsCallKind::SetVertexConstants, GraphicsCallKind::SetPixelConstants});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].args[1], 4u);
    EXPECT_EQ(Hw::vertexConstantShadow()[10 * 4 + 1], 4.0f) << "row 0 of the transposed matrix is column 0";
    ASSERT_TRUE(Hw::setShaderMatrixAlways(&both, m));
    EXPECT_EQ(calls({GraphicsCallKind::SetVertexConstants, GraphicsCallKind::SetPixelConstants}).size(), 2u);
}

TEST_F(DeferredStateTest, SamplerBindsSendOnlyTheGroupsThatChanged)
{
    using namespace platform;
    using States = std::vector<std::pair<uint32_t, uint32_t>>;
    auto look = [&](States& states, std::vector<uint32_t>& textures) {
        states.clear();
        textures.clear();
        for (const auto& c : calls({GraphicsCallKind::SetSamplerState, GraphicsCallKind::SetTexture})) {
            if (c.kind == GraphicsCallKind::SetSamplerState) states.emplace_back(c.args[1], c.args[2]);
            else textures.push_back(c.args[0]);
        }
    };
    States states;
    std::vector<uint32_t> textures;
    Hw::DeviceTexture other;
    other.width = other.height = 1;
    other.format = Hw::kFormatA8R8G8B8;
    other.faces = other.levels = 1;
    other.image.assign(4, 0x80);
    other.level = {Hw::DdsLevel{0, 4, 1, 1}};
    struct Step {
        const char* what;
        uint32_t state;
        const Hw::DeviceTexture* texture;
        States expected;
        size_t textureSends;
    };
    const std::vector<Step> steps = {
        {"first bind, default state", 0x01111111u, &texture, {{kSampMaxAnisotropy, 1}}, 1},
        {"same texture and state", 0x01111111u, &texture, {}, 0},
        {"address bits", 0x01333111u, &texture,
         {{kSampAddressU, 3}, {kSampAddressV, 3}, {kSampAddressW, 3}, {kSampSrgbTexture, 0}}, 0},
        {"magnification 3 goes out as 2", 0x01333322u, &texture,
         {{kSampMagFilter, 2}, {kSampMinFilter, 2}, {kSampMipFilter, 2}}, 0},
        {"sRGB only", 0x81333322u, &texture,
         {{kSampAddressU, 3}, {kSampAddressV, 3}, {kSampAddressW, 3}, {kSampSrgbTexture, 1}}, 0},
        {"anisotropy 0 goes out as 1", 0x80333322u, &texture, {{kSampMaxAnisotropy, 1}}, 1},
        {"another texture", 0x80333322u, &other, {{kSampMaxAnisotropy, 1}}, 1},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(Hw::bindSamplerTexture(2, &s.state, s.texture)) << s.what;
        look(states, textures);
        EXPECT_EQ(states, s.expected) << s.what;
        EXPECT_EQ(textures.size(), s.textureSends) << s.what;
    }
    EXPECT_EQ(Hw::getStageCache(2).state, 0x80333322u);
    EXPECT_FALSE(Hw::bindStageTexture(16, &texture));
    EXPECT_FALSE(Hw::bindStageTexture(0, nullptr));
    const uint32_t state = 0x01111111u;
    EXPECT_FALSE(Hw::bindSamplerTexture(300, &state, &texture));

    // Vertex samplers: point and wrap every time, no cache.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Hw::bindSamplerTexture(kVertexSampler0, &state, &texture));
        look(states, textures);
        EXPECT_EQ(states.size(), 8u);
        EXPECT_EQ(textures, std::vector<uint32_t>{kVertexSampler0});
    }
    // The frame begin clears the textures, not the states.
    ASSERT_TRUE(Hw::beginFrame());
    calls();
    const uint32_t kept = 0x80333322u;
    ASSERT_TRUE(Hw::bindSamplerTexture(2, &kept, &texture));
    look(states, textures);
    EXPECT_EQ(states, (States{{kSampMaxAnisotropy, 1}}));
    EXPECT_EQ(textures.size(), 1u);
}

TEST_F(DeferredStateTest, ViewportAndScissor)
{
    Hw::DeviceViewport v{1, 2, 30, 40, 0.25f, 0.75f};
    ASSERT_TRUE(Hw::setViewport(v));
    Hw::DeviceViewport back;
    Hw::getViewport(&back);
    EXPECT_EQ(back.width, 30u);
    EXPECT_EQ(back.maxZ, 0.75f);
    calls();
    ASSERT_TRUE(Hw::setScissor(5, 6, 10, 20));
    auto log = calls({GraphicsCallKind::SetScissorRect, GraphicsCallKind::SetRenderState});
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].args[2], 15u);
    EXPECT_EQ(log[0].args[3], 26u);
    EXPECT_EQ(log[1].args[0], platform::kRsScissorTestEnable);
    EXPECT_EQ(log[1].args[1], 1u);
    ASSERT_TRUE(Hw::disableScissor());
    EXPECT_EQ(backend().getRenderState(platform::kRsScissorTestEnable), 0u);
}
