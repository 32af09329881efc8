#pragma once
// The start-up builders of the per-pass model shaders: each object takes
// its programs from the shader library (or, for the light volumes, the
// stealth, velvet and stencil-mask shaders, from files of the shader
// package). A failed create never stops a builder; it is logged with the
// object's program names, and each builder returns how many failed.
#include <cstdint>

namespace SceneRenderer {
// 0 when made; otherwise 1, with the two program names in the error log.
uint32_t countFailure(bool made, const char* vertex, const char* pixel);
// Stealth and velvet shaders from package files.
uint32_t createSpecialModelShaders();
// The seven depth-map objects.
uint32_t buildZMapShaders();
// The six velocity-map objects and the direction-velocity shader.
uint32_t buildVelocityMapShaders();
// The special G-buffer material objects (the table variants are built by
// the scenery shading settings).
uint32_t buildGBufferShaders();
// The 288 G-buffer variant instances of the scenery settings, each with its
// feature mask, and their pass settings pointed at them.
uint32_t buildGBufferVariants();
// The ten light volumes and the stencil mask.
uint32_t createLightVolumeShaders();
// The four casters and four receivers.
uint32_t buildShadowShaders();
// Releases everything the builders made.
void releasePassShaders();
}  // namespace SceneRenderer
