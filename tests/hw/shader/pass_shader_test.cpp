// Depth, shadow-caster, velocity, direction-velocity, stealth and velvet
// shaders on the null device.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/shader/PassShader.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <gtest/gtest.h>
#include <string>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

class PassShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        vsFile = testsupport::shaderFile(0, {floatConstant("g_uvOffset", 20)});
        psFile = testsupport::shaderFile(1, {samplerConstant("g_Sampler0", 0), samplerConstant("Color_1_sampler", 1),
                                             floatConstant("g_VecRate", 10), floatConstant("g_maskStart", 11),
                                             floatConstant("g_maskEnd", 12)});
        bareFile = testsupport::shaderFile(1, {});
        vs = {vsFile.data(), vsFile.size(), "pass.vso"};
        ps = {psFile.data(), psFile.size(), "pass.pso"};
        ASSERT_TRUE(source.create(vs, ps));
        ASSERT_TRUE(bare.create(vs, {bareFile.data(), bareFile.size(), "bare.pso"}));
    }
    void TearDown() override
    {
        source.release();
        bare.release();
        Hw::finalize();
    }
    std::string vsFile, psFile, bareFile;
    Hw::ShaderCode vs, ps;
    Hw::cShader source, bare;
};

constexpr uint32_t kFilteredWrap = 0x01111222u;

}  // namespace

TEST_F(PassShaderTest, CutoutClassesBindAndSetTheirStates)
{
    cModelShaderZMapNki zmap;
    cModelShaderShadowCasterNki caster;
    cModelShaderVelocityMapNki velocity;
    ASSERT_TRUE(zmap.create(&source, &source));
    ASSERT_TRUE(caster.create(&source, &source));
    ASSERT_TRUE(velocity.create(&source, &source));
    EXPECT_EQ(zmap.cutout().sampler.state, kFilteredWrap);
    EXPECT_EQ(velocity.cutout().sampler.state, kFilteredWrap);
    EXPECT_EQ(caster.cutout().sampler.state, Hw::kDefaultSamplerState);  // filters left, wrap
    EXPECT_EQ(zmap.cutout().uvOffset.reg, 20u);
    EXPECT_EQ(zmap.cutout().anisotropy, -1);
    // A pixel program without the sampler fails.
    cModelShaderZMapNki missing;
    EXPECT_FALSE(missing.create(&source, &bare));
    cModelShaderZMap plain;
    EXPECT_TRUE(plain.create(&source, &bare));
}

TEST_F(PassShaderTest, AnisotropyChangesTheSamplerOncePerLevel)
{
    cModelShaderZMapNki zmap;
    ASSERT_TRUE(zmap.create(&source, &source));
    CutoutHandles& h = zmap.cutout();
    EXPECT_TRUE(h.applyAnisotropy(1));  // first draw after create always writes
    EXPECT_EQ(h.sampler.state, kFilteredWrap);  // level 1 keeps the filters
    EXPECT_FALSE(h.applyAnisotropy(1));
    EXPECT_TRUE(h.applyAnisotropy(8));
    EXPECT_EQ(h.sampler.state, 0x08111323u);
    const uint32_t before = h.sampler.state;
    EXPECT_FALSE(h.applyAnisotropy(8));
    EXPECT_EQ(h.sampler.state, before);
    // Re-creating forgets the cached level.
    zmap.release();
    ASSERT_TRUE(zmap.create(&source, &source));
    EXPECT_TRUE(zmap.cutout().applyAnisotropy(8));
}

TEST_F(PassShaderTest, DirectionVelocityUploadsTheProductAndThenZeros)
{
    cModelShaderDirectionVelocityMap dv;
    ASSERT_TRUE(dv.create(&source, &source));
    const float a[4] = {1, 2, 3, 4}, b[4] = {2, 0.5f, -1, 10};
    dv.setFirstVector(a);
    dv.setSecondVector(b);
    dv.setScalars(0.25f, 0.75f);
    ASSERT_TRUE(dv.uploadVectors());
    const float* shadow = Hw::pixelConstantShadow();
    EXPECT_FLOAT_EQ(shadow[184 * 4 + 0], 2.0f);
    EXPECT_FLOAT_EQ(shadow[184 * 4 + 1], 1.0f);
    EXPECT_FLOAT_EQ(shadow[184 * 4 + 2], -3.0f);
    EXPECT_FLOAT_EQ(shadow[184 * 4 + 3], 40.0f);
    EXPECT_FLOAT_EQ(shadow[185 * 4], 0.25f);
    EXPECT_FLOAT_EQ(shadow[186 * 4], 0.75f);
    // A second upload without new values writes zeros.
    dv.setSecondVector(b);
    ASSERT_TRUE(dv.uploadVectors());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shadow[184 * 4 + i], 0.0f);
    EXPECT_EQ(shadow[185 * 4], 0.0f);
    EXPECT_EQ(shadow[186 * 4], 0.0f);
}

TEST_F(PassShaderTest, ReleaseClearsTheCurrentShaderExceptStealthAndVelvet)
{
    cModelShaderShadowCaster caster;
    ASSERT_TRUE(caster.create(&source, &source));
    Hw::setShader(&caster);
    caster.release();
    EXPECT_EQ(Hw::getShader(), nullptr);
    EXPECT_TRUE(source.vertexShader().valid());

    cModelShaderStealth stealth;
    ASSERT_TRUE(stealth.create(&vs, &ps));
    EXPECT_EQ(stealth.sampler().state, 0x01333222u);  // filtered, clamp
    Hw::setShader(&source);
    stealth.release();
    EXPECT_EQ(Hw::getShader(), &source);
    EXPECT_EQ(stealth.sampler().stage, -1);

    cModelShaderVelvet velvet;
    EXPECT_TRUE(velvet.create(&vs, &ps));
    EXPECT_FALSE(velvet.create(&vs, nullptr));
    Hw::setShader(nullptr);
}
