// Light-volume, stencil-mask and shadow-receiver shaders on the null
// device: the selection of the ten instances, the names each class binds,
// and the receiver's fixed shadow stage.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/shader/LightVolumeShader.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

std::string lightPixel(const std::set<std::string>& without = {})
{
    std::vector<qtxtools::ShaderTableEntry> t;
    uint16_t reg = 0;
    for (const char* s : {"g_AlbedoSampler", "g_NormalSampler", "g_SpecMaskSampler", "g_SpecPowSampler", "g_ZSampler",
                          "g_ShadowSampler"})
        if (!without.count(s)) t.push_back(samplerConstant(s, reg++));
    reg = 10;
    for (const char* c : {"g_PointLightCol", "g_PointLightPos", "g_SpotLightCol", "g_SpotLightPos", "g_spot_param",
                          "g_spot_angle", "g_otherParam", "g_LightCol", "g_CylinderPos0", "g_CylinderPos1"})
        if (!without.count(c)) t.push_back(floatConstant(c, reg++));
    return testsupport::shaderFile(1, t);
}

class LightVolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        vsFile = testsupport::shaderFile(0, {});
        psFile = lightPixel();
        vs = {vsFile.data(), vsFile.size(), "LightVolume.vso"};
        ps = {psFile.data(), psFile.size(), "LightVolume.pso"};
    }
    void TearDown() override { Hw::finalize(); }
    std::string vsFile, psFile;
    Hw::ShaderCode vs, ps;
};

std::set<int> bound(const cModelShaderLightVolume& s)
{
    std::set<int> out;
    for (int k = 0; k < cModelShaderLightVolume::kSamplerSlots; ++k)
        if (s.samplerSlot(k).stage >= 0) out.insert(k);
    return out;
}

}  // namespace

TEST(LightVolumeSelection, KindAndFlagsPickTheProgram)
{
    const struct {
        int kind;
        bool specular, full, simple;
        const char* pixel;
    } cases[] = {
        {0, false, true, false, "LightVolume.pso"},         {0, false, false, true, "LightVolumeLow.pso"},
        {0, true, false, false, "LightVolumeSpec.pso"},     {1, false, true, false, "LightVolumeSpot.pso"},
        {1, false, true, true, "LightVolumeSimpleSpot.pso"}, {1, false, false, true, "LightVolumeSpotLow.pso"},
        {1, true, false, true, "LightVolumeSpotSpec.pso"},  {1, true, true, false, "LightVolumeSpotSpec.pso"},
        {2, false, true, false, "LightVolumeCylinder.pso"}, {7, false, false, false, "LightVolumeCylinderLow.pso"},
        {-1, true, true, true, "LightVolumeCylinderSpec.pso"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(lightVolumePixelName(selectLightVolume(c.kind, c.specular, c.full, c.simple)), c.pixel)
            << c.kind << c.specular << c.full << c.simple;
    EXPECT_EQ(lightVolumeInstance(4), static_cast<cModelShaderLightVolume*>(&g_LightVolumeSimpleSpot));
    EXPECT_EQ(lightVolumeInstance(10), nullptr);
}

TEST_F(LightVolumeTest, ClassesBindTheirNames)
{
    cModelShaderLightVolume point;
    cModelShaderLightVolumeSpec spec;
    cModelShaderLightVolumeSpot spot;
    cModelShaderLightVolumeSpotSpec spotSpec;
    cModelShaderLightVolumeSpotShadow spotShadow;
    cModelShaderLightVolumeCylinder cyl;
    cModelShaderLightVolumeCylinderSpec cylSpec;
    const struct {
        cModelShaderLightVolume* s;
        std::set<int> samplers;
        int constants;
    } rows[] = {{&point, {0, 1, 5}, 2},        {&spec, {0, 1, 2, 4, 5}, 2},    {&spot, {0, 1, 5}, 4},
                {&spotSpec, {0, 1, 2, 4, 5}, 5}, {&spotShadow, {0, 1, 2, 4, 5, 6}, 5}, {&cyl, {0, 1, 5}, 3},
                {&cylSpec, {0, 1, 2, 4, 5}, 3}};
    for (const auto& r : rows) {
        EXPECT_TRUE(r.s->create(&vs, &ps));
        EXPECT_EQ(bound(*r.s), r.samplers);
        for (int k = 0; k < cModelShaderLightVolume::kConstantSlots; ++k)
            EXPECT_EQ(r.s->constantSlot(k).stage >= 0, k < r.constants) << k;
        r.s->release();
    }
    ASSERT_TRUE(spotShadow.create(&vs, &ps));
    EXPECT_EQ(spotShadow.samplerSlot(0).state, 0x01333101u);  // point, no mip, clamp
    EXPECT_EQ(spotShadow.samplerSlot(6).state, 0x01333101u);
    EXPECT_EQ(spotShadow.constantSlot(4).reg, 16u);  // "g_otherParam"
    Hw::setShader(&spotShadow);
    spotShadow.release();
    EXPECT_EQ(Hw::getShader(), nullptr);
    EXPECT_TRUE(bound(spotShadow).empty());
}

TEST_F(LightVolumeTest, MissingSpecularMaskFailsOnlyTheSpecularClasses)
{
    psFile = lightPixel({"g_SpecMaskSampler"});
    ps = {psFile.data(), psFile.size(), "LightVolumeLow.pso"};
    cModelShaderLightVolume point;
    cModelShaderLightVolumeSpec spec;
    EXPECT_TRUE(point.create(&vs, &ps));
    EXPECT_FALSE(spec.create(&vs, &ps));
    EXPECT_EQ(bound(spec), (std::set<int>{0, 1, 5}));
    EXPECT_GE(spec.constantSlot(1).stage, 0);
    cModelShaderLightVolume none;
    EXPECT_FALSE(none.create(&vs, nullptr));
}

TEST_F(LightVolumeTest, ShadowTextureGoesToStageElevenWhateverTheRegister)
{
    const std::string rps = testsupport::shaderFile(1, {samplerConstant("g_Z_sampler", 0),
                                                        samplerConstant("Shadow_Tex_sampler", 3)});
    Hw::cShader source;
    ASSERT_TRUE(source.create(vs, {rps.data(), rps.size(), "receiver.pso"}));
    cModelShaderShadowReceiver receiver;
    ASSERT_TRUE(receiver.create(&source, &source));
    EXPECT_EQ(receiver.shadowSampler().sampler, 11u);
    EXPECT_EQ(receiver.shadowSampler().state, 0x01444111u);  // border, filters left
    EXPECT_EQ(receiver.depthSampler().sampler, 0u);
    EXPECT_EQ(receiver.depthSampler().state, 0x01444101u);
    EXPECT_FALSE(receiver.setShadowTexture(nullptr, 0));
    EXPECT_EQ(receiver.shadowSampler().state, 0x01444111u);
    EXPECT_STREQ(shadowReceiverPixelName(0, true), "ModelShaderNewShadowReceiver2");
    EXPECT_STREQ(shadowReceiverPixelName(1, false), "ModelShaderNewShadowReceiverFar");
    EXPECT_STREQ(shadowReceiverPixelName(3, true), "ModelShaderShadowReceiverEv");
    receiver.release();
    source.release();
}
