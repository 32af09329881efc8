#pragma once
// The device layer's render-state cache: a state is sent to the device only
// when it changes. The device reset loses it (recreateDefaultTargets sets it
// back to the defaults).
#include <cstdint>

namespace Hw {

// Blend factors and operations (Direct3D 9 values).
inline constexpr uint32_t kBlendZero = 1;
inline constexpr uint32_t kBlendOne = 2;
inline constexpr uint32_t kBlendSrcAlpha = 5;
inline constexpr uint32_t kBlendInvSrcAlpha = 6;
inline constexpr uint32_t kBlendOpAdd = 1;
inline constexpr uint32_t kBlendOpSubtract = 2;

// Each returns 1 when the state changed (and was sent), 0 when it was
// already in force.
uint32_t setAlphaBlendEnable(uint32_t on);
uint32_t setBlendFunc(uint32_t source, uint32_t destination, uint32_t operation);
uint32_t getAlphaBlendEnable();
void getBlendFunc(uint32_t& source, uint32_t& destination, uint32_t& operation);
// Defaults: blending off, source one, destination zero, add.
void resetRenderStateCache();
// States sent to the device since start.
uint64_t renderStateChanges();

}  // namespace Hw
