// The render-state cache on the null device: what reaches the device, and
// what reads back.
#include "hw/device/Device.h"
#include "hw/device/RenderState.h"
#include "platform/gfx.h"
#include "support/null_device.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using States = std::vector<std::pair<uint32_t, uint32_t>>;

uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::startNullDevice(1280, 720)); }
    void TearDown() override { Hw::finalize(); }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    // The render states sent since the log was last cleared.
    States sent()
    {
        States out;
        for (const auto& c : *platform::nullGraphicsLog(backend()))
            if (c.kind == platform::GraphicsCallKind::SetRenderState) out.emplace_back(c.args[0], c.args[1]);
        platform::nullGraphicsClearLog(backend());
        return out;
    }
};

}  // namespace

TEST_F(RenderStateTest, SendsOnlyChangesAsTheTableSays)
{
    using namespace platform;
    struct Step {
        const char* what;
        std::function<void()> call;
        States expected;
    };
    const std::vector<Step> steps = {
        {"cull none at start", [] { Hw::setCullMode(1); }, {}},
        {"first blend function", [] { Hw::setBlendFunc(2, 1, 1); }, {{kRsSrcBlend, 2}, {kRsDestBlend, 1}, {kRsBlendOp, 1}}},
        {"same blend function", [] { Hw::setBlendFunc(2, 1, 1); }, {}},
        {"depth test 1", [] { Hw::setZEnable(1); }, {{kRsZEnable, 1}}},
        {"depth test 2 sends 1", [] { Hw::setZEnable(2); }, {{kRsZEnable, 1}}},
        {"colour channels 1,0,1 from 15", [] { Hw::setColorWriteChannels(1, 0, 1); }, {{kRsColorWriteEnable, 13}}},
        {"alpha write off", [] { Hw::setAlphaWriteEnable(0); }, {{kRsColorWriteEnable, 5}}},
        {"rgb on keeps alpha off", [] { Hw::setColorWriteRgb(1); }, {{kRsColorWriteEnable, 7}}},
        {"stencil mode 3 is off", [] { Hw::setStencilMode(3); }, {{kRsStencilEnable, 0}, {kRsTwoSidedStencilMode, 0}}},
        {"stencil mode 0 sends both again", [] { Hw::setStencilMode(0); },
         {{kRsStencilEnable, 0}, {kRsTwoSidedStencilMode, 0}}},
        {"stencil mode 2", [] { Hw::setStencilMode(2); }, {{kRsStencilEnable, 1}, {kRsTwoSidedStencilMode, 1}}},
        {"stencil mode 1", [] { Hw::setStencilMode(1); }, {{kRsStencilEnable, 1}, {kRsTwoSidedStencilMode, 0}}},
        {"depth bias negated", [] { EXPECT_TRUE(Hw::setDepthBias(0.0005f)); }, {{kRsDepthBias, bitsOf(-0.0005f)}}},
        {"depth bias is never cached", [] { Hw::setDepthBias(0.0005f); }, {{kRsDepthBias, bitsOf(-0.0005f)}}},
        {"alpha function as a pair", [] { Hw::setAlphaFunc(8, 0); }, {}},
        {"alpha reference then function", [] { Hw::setAlphaFunc(5, 128); }, {{kRsAlphaRef, 128}, {kRsAlphaFunc, 5}}},
        {"alpha test stores the value", [] { Hw::setAlphaTestEnable(3); }, {{kRsAlphaTestEnable, 1}}},
        {"depth write sends the truth", [] { Hw::setZWriteEnable(0); }, {{kRsZWriteEnable, 0}}},
        {"depth function less-equal cached", [] { Hw::setZFuncLessEqual(); }, {}},
        {"fill mode", [] { Hw::setFillMode(2); }, {{kRsFillMode, 2}}},
        {"sRGB write is off already", [] { Hw::disableSrgbWrite(); }, {}},
        {"alpha blend", [] { Hw::setAlphaBlendEnable(1); }, {{kRsAlphaBlendEnable, 1}}},
        {"separate alpha blend", [] { Hw::setSeparateAlphaBlendEnable(1); }, {{kRsSeparateAlphaBlendEnable, 1}}},
        {"alpha blend function", [] { Hw::setBlendFuncAlpha(2, 1, 1); }, {}},
        {"alpha blend function changed", [] { Hw::setBlendFuncAlpha(5, 6, 2); },
         {{kRsSrcBlendAlpha, 5}, {kRsDestBlendAlpha, 6}, {kRsBlendOpAlpha, 2}}},
        {"targets 1-3 rgb: all three when one differs", [] { Hw::setColorWriteRgbMrt(1, 0, 1); },
         {{kRsColorWriteEnable1, 15}, {kRsColorWriteEnable2, 8}, {kRsColorWriteEnable3, 15}}},
        {"targets 1-3 alpha", [] { Hw::setAlphaWriteEnableMrt(1, 1, 0); },
         {{kRsColorWriteEnable1, 15}, {kRsColorWriteEnable2, 8}, {kRsColorWriteEnable3, 7}}},
        {"targets 1-3 unchanged", [] { Hw::setAlphaWriteEnableMrt(1, 1, 0); }, {}},
        {"stencil operations", [] { Hw::setStencilOp(1, 1, 3); },
         {{kRsStencilFail, 1}, {kRsStencilZFail, 1}, {kRsStencilPass, 3}}},
        {"ccw stencil operations", [] { Hw::setStencilOpCcw(2, 1, 1); },
         {{kRsCcwStencilFail, 2}, {kRsCcwStencilZFail, 1}, {kRsCcwStencilPass, 1}}},
        {"stencil function", [] { Hw::setStencilFunc(3, 1, 0xFF); },
         {{kRsStencilFunc, 3}, {kRsStencilRef, 1}, {kRsStencilMask, 0xFF}}},
        {"ccw stencil function", [] { Hw::setStencilFuncCcw(8); }, {}},
        {"stencil write mask", [] { Hw::setStencilWriteMask(0x0F); }, {{kRsStencilWriteMask, 0x0F}}},
        {"multisample always sent", [] { Hw::setMultiSampleAntiAlias(1); }, {{kRsMultiSampleAntiAlias, 1}}},
        {"point sprites always sent", [] { Hw::setPointSpriteEnable(4); }, {{kRsPointSpriteEnable, 1}}},
    };
    sent();
    for (const Step& step : steps) {
        step.call();
        EXPECT_EQ(sent(), step.expected) << step.what;
    }
}

TEST_F(RenderStateTest, EveryValueReadsBack)
{
    Hw::setFillMode(2);
    Hw::setCullMode(3);
    Hw::setZEnable(2);
    Hw::setZWriteEnable(0);
    Hw::setZFunc(7);
    Hw::setAlphaTestEnable(5);
    Hw::setAlphaFunc(6, 77);
    Hw::setAlphaBlendEnable(1);
    Hw::setSeparateAlphaBlendEnable(1);
    Hw::setBlendFunc(5, 6, 2);
    Hw::setBlendFuncAlpha(3, 4, 5);
    Hw::setColorWriteEnable(9);
    Hw::setColorWriteRgbMrt(0, 1, 0);
    Hw::setStencilMode(2);
    Hw::setStencilOp(2, 3, 4);
    Hw::setStencilOpCcw(5, 6, 7);
    Hw::setStencilFunc(3, 9, 0xF0);
    Hw::setStencilFuncCcw(4);
    Hw::setStencilWriteMask(0x3C);
    const Hw::RenderStateCache& c = Hw::getRenderStateCache();
    EXPECT_EQ(c.fillMode, 2u);
    EXPECT_EQ(c.cullMode, 3u);
    EXPECT_EQ(c.zEnable, 2u);
    EXPECT_EQ(c.zWriteEnable, 0u);
    EXPECT_EQ(c.zFunc, 7u);
    EXPECT_EQ(c.alphaTestEnable, 5u);
    EXPECT_EQ(c.alphaFunc, 6u);
    EXPECT_EQ(c.alphaRef, 77u);
    EXPECT_EQ(c.alphaBlendEnable, 1u);
    EXPECT_EQ(c.separateAlphaBlendEnable, 1u);
    EXPECT_EQ(c.srcBlend, 5u);
    EXPECT_EQ(c.destBlend, 6u);
    EXPECT_EQ(c.blendOp, 2u);
    EXPECT_EQ(c.srcBlendAlpha, 3u);
    EXPECT_EQ(c.destBlendAlpha, 4u);
    EXPECT_EQ(c.blendOpAlpha, 5u);
    EXPECT_EQ(c.colorWriteEnable, 9u);
    EXPECT_EQ(c.colorWriteEnableMrt[0], 8u);
    EXPECT_EQ(c.colorWriteEnableMrt[1], 15u);
    EXPECT_EQ(c.colorWriteEnableMrt[2], 8u);
    EXPECT_EQ(c.stencilMode, 2u);
    EXPECT_EQ(c.stencilFail, 2u);
    EXPECT_EQ(c.stencilZFail, 3u);
    EXPECT_EQ(c.stencilPass, 4u);
    EXPECT_EQ(c.ccwStencilFail, 5u);
    EXPECT_EQ(c.ccwStencilZFail, 6u);
    EXPECT_EQ(c.ccwStencilPass, 7u);
    EXPECT_EQ(c.stencilFunc, 3u);
    EXPECT_EQ(c.stencilRef, 9u);
    EXPECT_EQ(c.stencilMask, 0xF0u);
    EXPECT_EQ(c.ccwStencilFunc, 4u);
    EXPECT_EQ(c.stencilWriteMask, 0x3Cu);
    uint32_t s = 0, d = 0, op = 0;
    Hw::getBlendFunc(s, d, op);
    EXPECT_EQ(s, 5u);
    EXPECT_EQ(d, 6u);
    EXPECT_EQ(op, 2u);
    EXPECT_EQ(Hw::getAlphaBlendEnable(), 1u);
    // The device holds what the cache says.
    EXPECT_EQ(backend().getRenderState(platform::kRsCullMode), 3u);
    EXPECT_EQ(backend().getRenderState(platform::kRsStencilWriteMask), 0x3Cu);
}

TEST_F(RenderStateTest, StartAndResetPushEveryValueButTheDestinationBlend)
{
    // At start the device got every cached default but the destination blend,
    // then colour writes for red, green and blue (alpha kept: 15 stays 15).
    for (uint32_t state : {platform::kRsFillMode, platform::kRsCullMode, platform::kRsZEnable, platform::kRsStencilMask,
                           platform::kRsColorWriteEnable3, platform::kRsSrcBlend})
        EXPECT_TRUE(std::any_of(platform::nullGraphicsLog(backend())->begin(), platform::nullGraphicsLog(backend())->end(),
                                [&](const platform::GraphicsCall& c) {
                                    return c.kind == platform::GraphicsCallKind::SetRenderState && c.args[0] == state;
                                }))
            << state;
    const Hw::RenderStateCache& c = Hw::getRenderStateCache();
    EXPECT_EQ(c.destBlend, 0u);
    EXPECT_EQ(c.colorWriteEnable, 15u);
    EXPECT_EQ(backend().getRenderState(platform::kRsCullMode), 1u);
    EXPECT_EQ(backend().getRenderState(platform::kRsStencilMask), 0xFFFFFFFFu);

    Hw::setBlendFunc(5, 6, 2);
    Hw::setCullMode(3);
    Hw::setStencilMode(1);
    sent();
    Hw::resetRenderStateCache();
    const States pushed = sent();
    EXPECT_EQ(pushed.size(), 33u);
    for (const auto& [state, value] : pushed) EXPECT_NE(state, platform::kRsDestBlend);
    EXPECT_EQ(c.srcBlend, 1u);
    EXPECT_EQ(c.blendOp, 1u);
    EXPECT_EQ(c.destBlend, 6u);  // kept
    EXPECT_EQ(c.cullMode, 1u);
    EXPECT_EQ(c.stencilMode, 0u);
    EXPECT_EQ(backend().getRenderState(platform::kRsCullMode), 1u);
    EXPECT_EQ(backend().getRenderState(platform::kRsStencilEnable), 0u);
}

TEST(RenderStateWithoutDevice, SettersCacheAndReturnTrue)
{
    ASSERT_FALSE(Hw::Device::isCreated());
    Hw::resetRenderStateCache();
    EXPECT_TRUE(Hw::setCullMode(2));
    EXPECT_EQ(Hw::getRenderStateCache().cullMode, 2u);
    EXPECT_TRUE(Hw::setMultiSampleAntiAlias(1));
    EXPECT_FALSE(Hw::setDepthBias(0.25f));  // nobody took it
    Hw::resetRenderStateCache();
    EXPECT_EQ(Hw::getRenderStateCache().cullMode, 1u);
}
