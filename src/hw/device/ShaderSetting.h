#pragma once
// The device layer's shader settings of the frame (camera matrices, light
// directions, cut planes). Thin until the shader classes exist.
#include <cstdint>

namespace Hw::ShaderSetting {
// The per-frame update; counts its calls until it has work to do.
uint32_t update();
uint64_t updateCount();
}  // namespace Hw::ShaderSetting
