#include "hw/device/RenderState.h"

#include "hw/device/Device.h"
#include "platform/gfx.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace Hw {

namespace {

RenderStateCache gCache;

// Sends the states, in order, when a device exists; false when there is
// none or it refused one.
bool send(std::initializer_list<std::pair<uint32_t, uint32_t>> states)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    bool ok = true;
    for (const auto& [state, value] : states) ok = backend->setRenderState(state, value) && ok;
    return ok;
}

uint32_t truth(uint32_t v) { return v != 0 ? 1u : 0u; }

// One cached value with one device state.
bool single(uint32_t& cached, uint32_t value, uint32_t state, uint32_t sent)
{
    if (cached == value) return true;
    send({{state, sent}});
    cached = value;
    return true;
}

bool triple(uint32_t (&cached)[3], const uint32_t (&value)[3], const uint32_t (&states)[3])
{
    if (cached[0] == value[0] && cached[1] == value[1] && cached[2] == value[2]) return true;
    send({{states[0], value[0]}, {states[1], value[1]}, {states[2], value[2]}});
    std::memcpy(cached, value, sizeof cached);
    return true;
}

// Three separately stored values compared and sent as one.
bool tripleOf(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t va, uint32_t vb, uint32_t vc, uint32_t sa, uint32_t sb,
              uint32_t sc)
{
    if (a == va && b == vb && c == vc) return true;
    send({{sa, va}, {sb, vb}, {sc, vc}});
    a = va, b = vb, c = vc;
    return true;
}

std::pair<uint32_t, uint32_t> stencilStates(uint32_t mode)
{
    return mode == 1 ? std::pair{1u, 0u} : mode == 2 ? std::pair{1u, 1u} : std::pair{0u, 0u};
}

// Sends every cached value except the destination blend.
void pushCache()
{
    const RenderStateCache& c = gCache;
    const auto [stencil, twoSided] = stencilStates(c.stencilMode);
    send({{platform::kRsFillMode, c.fillMode},
          {platform::kRsCullMode, c.cullMode},
          {platform::kRsSrgbWriteEnable, c.srgbWrite},
          {platform::kRsZEnable, truth(c.zEnable)},
          {platform::kRsZWriteEnable, truth(c.zWriteEnable)},
          {platform::kRsZFunc, c.zFunc},
          {platform::kRsAlphaTestEnable, truth(c.alphaTestEnable)},
          {platform::kRsAlphaRef, c.alphaRef},
          {platform::kRsAlphaFunc, c.alphaFunc},
          {platform::kRsAlphaBlendEnable, c.alphaBlendEnable},
          {platform::kRsSeparateAlphaBlendEnable, c.separateAlphaBlendEnable},
          {platform::kRsSrcBlend, c.srcBlend},
          {platform::kRsBlendOp, c.blendOp},
          {platform::kRsSrcBlendAlpha, c.srcBlendAlpha},
          {platform::kRsDestBlendAlpha, c.destBlendAlpha},
          {platform::kRsBlendOpAlpha, c.blendOpAlpha},
          {platform::kRsColorWriteEnable, c.colorWriteEnable},
          {platform::kRsColorWriteEnable1, c.colorWriteEnableMrt[0]},
          {platform::kRsColorWriteEnable2, c.colorWriteEnableMrt[1]},
          {platform::kRsColorWriteEnable3, c.colorWriteEnableMrt[2]},
          {platform::kRsStencilEnable, stencil},
          {platform::kRsTwoSidedStencilMode, twoSided},
          {platform::kRsStencilFail, c.stencilFail},
          {platform::kRsStencilZFail, c.stencilZFail},
          {platform::kRsStencilPass, c.stencilPass},
          {platform::kRsCcwStencilFail, c.ccwStencilFail},
          {platform::kRsCcwStencilZFail, c.ccwStencilZFail},
          {platform::kRsCcwStencilPass, c.ccwStencilPass},
          {platform::kRsStencilFunc, c.stencilFunc},
          {platform::kRsStencilRef, c.stencilRef},
          {platform::kRsStencilMask, c.stencilMask},
          {platform::kRsCcwStencilFunc, c.ccwStencilFunc},
          {platform::kRsStencilWriteMask, c.stencilWriteMask}});
}

}  // namespace

bool setFillMode(uint32_t mode) { return single(gCache.fillMode, mode, platform::kRsFillMode, mode); }
bool setCullMode(uint32_t mode) { return single(gCache.cullMode, mode, platform::kRsCullMode, mode); }
bool disableSrgbWrite() { return single(gCache.srgbWrite, 0, platform::kRsSrgbWriteEnable, 0); }
bool setZEnable(uint32_t flag) { return single(gCache.zEnable, flag, platform::kRsZEnable, truth(flag)); }
bool setZWriteEnable(uint32_t flag)
{
    return single(gCache.zWriteEnable, flag, platform::kRsZWriteEnable, truth(flag));
}
bool setZFunc(uint32_t function) { return single(gCache.zFunc, function, platform::kRsZFunc, function); }
bool setZFuncLessEqual() { return setZFunc(kCmpLessEqual); }
bool setAlphaTestEnable(uint32_t flag)
{
    return single(gCache.alphaTestEnable, flag, platform::kRsAlphaTestEnable, truth(flag));
}

bool setAlphaFunc(uint32_t function, uint8_t reference)
{
    if (gCache.alphaFunc == function && gCache.alphaRef == reference) return true;
    send({{platform::kRsAlphaRef, reference}, {platform::kRsAlphaFunc, function}});
    gCache.alphaFunc = function;
    gCache.alphaRef = reference;
    return true;
}

bool setAlphaBlendEnable(uint32_t flag)
{
    return single(gCache.alphaBlendEnable, flag, platform::kRsAlphaBlendEnable, flag);
}
bool setSeparateAlphaBlendEnable(uint32_t flag)
{
    return single(gCache.separateAlphaBlendEnable, flag, platform::kRsSeparateAlphaBlendEnable, flag);
}

bool setBlendFunc(uint32_t source, uint32_t destination, uint32_t operation)
{
    return tripleOf(gCache.srcBlend, gCache.destBlend, gCache.blendOp, source, destination, operation,
                    platform::kRsSrcBlend, platform::kRsDestBlend, platform::kRsBlendOp);
}

bool setBlendFuncAlpha(uint32_t source, uint32_t destination, uint32_t operation)
{
    return tripleOf(gCache.srcBlendAlpha, gCache.destBlendAlpha, gCache.blendOpAlpha, source, destination, operation,
                    platform::kRsSrcBlendAlpha, platform::kRsDestBlendAlpha, platform::kRsBlendOpAlpha);
}

bool setColorWriteEnable(uint32_t mask)
{
    return single(gCache.colorWriteEnable, mask, platform::kRsColorWriteEnable, mask);
}

bool setColorWriteRgb(uint32_t flag) { return setColorWriteEnable((gCache.colorWriteEnable & 8) | (flag ? 7u : 0u)); }

bool setColorWriteChannels(uint32_t red, uint32_t green, uint32_t blue)
{
    return setColorWriteEnable((gCache.colorWriteEnable & 8) | (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u));
}

bool setAlphaWriteEnable(uint32_t flag) { return setColorWriteEnable((gCache.colorWriteEnable & 7) + (flag ? 8u : 0u)); }

namespace {
constexpr uint32_t kMrtStates[3] = {platform::kRsColorWriteEnable1, platform::kRsColorWriteEnable2,
                                    platform::kRsColorWriteEnable3};
}

namespace {
// Per target 1-3: the kept bits of its cached mask, with `bits` where its
// flag is set; all three are sent when any differs.
bool setMrtMasks(uint32_t keep, uint32_t bits, uint32_t flag1, uint32_t flag2, uint32_t flag3)
{
    const uint32_t* m = gCache.colorWriteEnableMrt;
    const uint32_t value[3] = {(m[0] & keep) | (flag1 ? bits : 0u), (m[1] & keep) | (flag2 ? bits : 0u),
                               (m[2] & keep) | (flag3 ? bits : 0u)};
    return triple(gCache.colorWriteEnableMrt, value, kMrtStates);
}
}  // namespace

bool setColorWriteRgbMrt(uint32_t flag1, uint32_t flag2, uint32_t flag3) { return setMrtMasks(8, 7, flag1, flag2, flag3); }
bool setAlphaWriteEnableMrt(uint32_t flag1, uint32_t flag2, uint32_t flag3) { return setMrtMasks(7, 8, flag1, flag2, flag3); }

bool setStencilMode(uint32_t mode)
{
    if (gCache.stencilMode == mode) return true;
    const auto [stencil, twoSided] = stencilStates(mode);
    send({{platform::kRsStencilEnable, stencil}, {platform::kRsTwoSidedStencilMode, twoSided}});
    gCache.stencilMode = mode;
    return true;
}

bool setStencilOp(uint32_t fail, uint32_t depthFail, uint32_t pass)
{
    return tripleOf(gCache.stencilFail, gCache.stencilZFail, gCache.stencilPass, fail, depthFail, pass,
                    platform::kRsStencilFail, platform::kRsStencilZFail, platform::kRsStencilPass);
}

bool setStencilOpCcw(uint32_t fail, uint32_t depthFail, uint32_t pass)
{
    return tripleOf(gCache.ccwStencilFail, gCache.ccwStencilZFail, gCache.ccwStencilPass, fail, depthFail, pass,
                    platform::kRsCcwStencilFail, platform::kRsCcwStencilZFail, platform::kRsCcwStencilPass);
}

bool setStencilFunc(uint32_t function, uint32_t reference, uint32_t mask)
{
    return tripleOf(gCache.stencilFunc, gCache.stencilRef, gCache.stencilMask, function, reference, mask,
                    platform::kRsStencilFunc, platform::kRsStencilRef, platform::kRsStencilMask);
}

bool setStencilFuncCcw(uint32_t function)
{
    return single(gCache.ccwStencilFunc, function, platform::kRsCcwStencilFunc, function);
}

bool setStencilWriteMask(uint32_t mask)
{
    return single(gCache.stencilWriteMask, mask, platform::kRsStencilWriteMask, mask);
}

bool setDepthBias(float value)
{
    const float negated = -value;
    uint32_t bits;
    std::memcpy(&bits, &negated, 4);
    return send({{platform::kRsDepthBias, bits}});
}

bool setMultiSampleAntiAlias(uint32_t value)
{
    send({{platform::kRsMultiSampleAntiAlias, value}});
    return true;
}

bool setPointSpriteEnable(uint32_t flag)
{
    send({{platform::kRsPointSpriteEnable, truth(flag)}});
    return true;
}

const RenderStateCache& getRenderStateCache() { return gCache; }
uint32_t getAlphaBlendEnable() { return gCache.alphaBlendEnable; }

void getBlendFunc(uint32_t& source, uint32_t& destination, uint32_t& operation)
{
    source = gCache.srcBlend;
    destination = gCache.destBlend;
    operation = gCache.blendOp;
}

void initializeRenderStateCache()
{
    gCache = RenderStateCache{};
    pushCache();
}

void resetRenderStateCache()
{
    const uint32_t destination = gCache.destBlend;
    gCache = RenderStateCache{};
    gCache.destBlend = destination;
    pushCache();
}

}  // namespace Hw
