// Shader pairs: creation, sharing, and the lookups of constants and
// samplers by name.
#include "hw/device/Device.h"
#include "hw/device/Shader.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <gtest/gtest.h>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

class ShaderTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        vs = testsupport::shaderFile(0, {floatConstant("g_VertexOnly", 3), floatConstant("g_Same", 10),
                                         floatConstant("g_Apart", 20), floatConstant("g_Bones", 30, 12, 4),
                                         samplerConstant("g_VertexTexture", 1)});
        ps = testsupport::shaderFile(1, {floatConstant("g_PixelOnly", 5), floatConstant("g_Same", 10),
                                         floatConstant("g_Apart", 21), samplerConstant("g_SamplerTexture", 0, 2)});
        ASSERT_TRUE(shader.create(code(vs, "t.vso"), code(ps, "t.pso")));
    }
    void TearDown() override
    {
        shader.release();
        Hw::finalize();
    }
    static Hw::ShaderCode code(const std::string& s, const char* name) { return {s.data(), s.size(), name}; }

    std::string vs, ps;
    Hw::cShader shader;
};

}  // namespace

TEST_F(ShaderTableTest, FindConstantAnswersPerStage)
{
    struct Case {
        const char* name;
        bool found;
        int32_t stage;
        uint32_t reg, perElement;
    };
    const Case cases[] = {
        {"g_VertexOnly", true, 0, 3, 1},     {"g_PixelOnly", true, 1, 5, 1},
        {"g_Same", true, 2, 10, 1},          {"g_Apart", false, -1, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"g_Bones", true, 0, 30, 3},         {"g_Bones[2]", true, 0, 36, 3},
        {"g_Bones[4]", false, -1, 0xFFFFFFFFu, 0xFFFFFFFFu}, {"g_Missing", false, -1, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"g_SamplerTexture", false, -1, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Hw::ShaderConstantHandle h{7, 7, 7};
        EXPECT_EQ(shader.findConstant(&h, c.name), c.found) << c.name;
        EXPECT_EQ(h.stage, c.stage) << c.name;
        EXPECT_EQ(h.reg, c.reg) << c.name;
        EXPECT_EQ(h.registersPerElement, c.perElement) << c.name;
    }
}

TEST_F(ShaderTableTest, FindSamplerLooksInThePixelPartFirst)
{
    Hw::SamplerHandle h;
    ASSERT_TRUE(shader.findSampler(&h, "g_SamplerTexture[1]"));
    EXPECT_EQ(h.stage, 1);
    EXPECT_EQ(h.sampler, 1u);
    EXPECT_EQ(h.state, Hw::kDefaultSamplerState);
    ASSERT_TRUE(shader.findSampler(&h, "g_VertexTexture"));
    EXPECT_EQ(h.stage, 0);
    EXPECT_EQ(h.sampler, 258u);
    h.state = 5;
    EXPECT_FALSE(shader.findSampler(&h, "g_PixelOnly")) << "a float constant is no sampler";
    EXPECT_EQ(h.stage, -1);
    EXPECT_EQ(h.sampler, 0xFFFFFFFFu);
    EXPECT_EQ(h.state, 0x01111111u);
}

TEST_F(ShaderTableTest, CreationAndSharing)
{
    Hw::cShader other;
    EXPECT_FALSE(other.create(code(vs, "t.vso"), Hw::ShaderCode{}));
    EXPECT_FALSE(other.vertexShader().valid()) << "no vertex part without pixel code";
    EXPECT_FALSE(other.create(code(ps, "t.pso"), code(ps, "t.pso"))) << "a pixel program as the vertex part";
    EXPECT_FALSE(other.vertexShader().valid());

    ASSERT_TRUE(other.share(&shader.vertexShader(), nullptr));
    EXPECT_TRUE(other.vertexShader().valid());
    EXPECT_FALSE(other.vertexShader().owned());
    EXPECT_EQ(other.vertexShader().program(), shader.vertexShader().program());
    Hw::ShaderConstantHandle h;
    EXPECT_TRUE(other.findConstant(&h, "g_VertexOnly"));
    other.release();
    EXPECT_TRUE(shader.vertexShader().valid()) << "releasing a sharer leaves the source";
    Hw::ShaderConstantHandle again;
    EXPECT_TRUE(shader.findConstant(&again, "g_VertexOnly"));
}
