#pragma once
// The render-state cache: drawing code requests render states through these
// setters, which remember the last value of each and send a state to the
// device only when the requested value differs. The cached values double as
// the engine's view of the current state and can all be read back. Used by
// the code that issues draw calls, one thread at a time; no lock.
#include <cstdint>

namespace Hw {

// Blend factors and operations, comparison functions, cull modes (Direct3D 9
// values).
inline constexpr uint32_t kBlendZero = 1;
inline constexpr uint32_t kBlendOne = 2;
inline constexpr uint32_t kBlendSrcAlpha = 5;
inline constexpr uint32_t kBlendInvSrcAlpha = 6;
inline constexpr uint32_t kBlendOpAdd = 1;
inline constexpr uint32_t kBlendOpSubtract = 2;
inline constexpr uint32_t kCmpLessEqual = 4;
inline constexpr uint32_t kCmpAlways = 8;
inline constexpr uint32_t kCullNone = 1;
inline constexpr uint32_t kFillSolid = 3;
inline constexpr uint32_t kStencilKeep = 1;

// The cached values, each the value last requested through the cache.
struct RenderStateCache {
    uint32_t fillMode = kFillSolid;
    uint32_t cullMode = kCullNone;
    uint32_t srgbWrite = 0;
    uint32_t zEnable = 0;
    uint32_t zWriteEnable = 1;
    uint32_t zFunc = kCmpLessEqual;
    uint32_t alphaTestEnable = 0;
    uint8_t alphaRef = 0;
    uint32_t alphaFunc = kCmpAlways;
    uint32_t alphaBlendEnable = 0;
    uint32_t separateAlphaBlendEnable = 0;
    // The destination blend starts at 0, no valid factor, so the first
    // blend-function request always reaches the device.
    uint32_t srcBlend = 1, destBlend = 0, blendOp = kBlendOpAdd;
    uint32_t srcBlendAlpha = kBlendOne, destBlendAlpha = kBlendZero, blendOpAlpha = kBlendOpAdd;
    uint32_t colorWriteEnable = 15;
    uint32_t colorWriteEnableMrt[3] = {15, 15, 15};  // targets 1-3
    uint32_t stencilMode = 0;                          // 0 off, 1 one-sided, 2 two-sided
    uint32_t stencilFail = kStencilKeep, stencilZFail = kStencilKeep, stencilPass = kStencilKeep;
    uint32_t ccwStencilFail = kStencilKeep, ccwStencilZFail = kStencilKeep, ccwStencilPass = kStencilKeep;
    uint32_t stencilFunc = kCmpAlways, stencilRef = 0, stencilMask = 0xFFFFFFFFu;
    uint32_t ccwStencilFunc = kCmpAlways;
    uint32_t stencilWriteMask = 0xFFFFFFFFu;
};

// Every setter returns true and updates the cache even without a device;
// the device gets the state only when the value changes.
bool setFillMode(uint32_t mode);
bool setCullMode(uint32_t mode);
bool disableSrgbWrite();
bool setZEnable(uint32_t flag);
bool setZWriteEnable(uint32_t flag);
bool setZFunc(uint32_t function);
bool setZFuncLessEqual();
bool setAlphaTestEnable(uint32_t flag);
bool setAlphaFunc(uint32_t function, uint8_t reference);
bool setAlphaBlendEnable(uint32_t flag);
bool setSeparateAlphaBlendEnable(uint32_t flag);
bool setBlendFunc(uint32_t source, uint32_t destination, uint32_t operation);
bool setBlendFuncAlpha(uint32_t source, uint32_t destination, uint32_t operation);
bool setColorWriteEnable(uint32_t mask);
bool setColorWriteRgb(uint32_t flag);
bool setColorWriteChannels(uint32_t red, uint32_t green, uint32_t blue);
bool setAlphaWriteEnable(uint32_t flag);
bool setColorWriteRgbMrt(uint32_t flag1, uint32_t flag2, uint32_t flag3);
bool setAlphaWriteEnableMrt(uint32_t flag1, uint32_t flag2, uint32_t flag3);
bool setStencilMode(uint32_t mode);
bool setStencilOp(uint32_t fail, uint32_t depthFail, uint32_t pass);
bool setStencilOpCcw(uint32_t fail, uint32_t depthFail, uint32_t pass);
bool setStencilFunc(uint32_t function, uint32_t reference, uint32_t mask);
bool setStencilFuncCcw(uint32_t function);
bool setStencilWriteMask(uint32_t mask);

// Not cached: sent every time a device exists. setDepthBias sends the
// negated value and returns whether the device took it (false without one).
bool setDepthBias(float value);
bool setMultiSampleAntiAlias(uint32_t value);
bool setPointSpriteEnable(uint32_t flag);

// Read-back.
const RenderStateCache& getRenderStateCache();
uint32_t getAlphaBlendEnable();
void getBlendFunc(uint32_t& source, uint32_t& destination, uint32_t& operation);

// Start-up: every default, sent to the device except the destination blend
// (which stays unknown, so the first blend request is sent).
void initializeRenderStateCache();
// After a device reset: every default except the destination blend, which
// keeps its cached value; the defaults are sent to the device likewise.
void resetRenderStateCache();

}  // namespace Hw
