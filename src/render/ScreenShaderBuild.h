#pragma once
// The start-up builders of the screen-space shaders: the post-pass shaders,
// the screen filters (edge detection, the four Kuwahara instances, oil
// paint, watercolour, spot shadow) and, later in the start-up, the four
// screen-shot shaders. A failed create never stops the start-up: it is
// logged with the shader's program names, the shader keeps unresolved
// handles, and each builder returns how many failed.
#include <cstdint>

namespace SceneRenderer {
// Ambient occlusion, down-sampling, the second blur step and the blur.
uint32_t createPostPassShaders();
// In this order: edge detection, Kuwahara (plain, x2, x3, x4), oil paint,
// watercolour, spot shadow.
uint32_t createFilterShaders();
// The four screen-shot shaders in number order.
uint32_t createScreenShotShaders();
// Releases everything these builders made.
void releaseScreenShaders();
}  // namespace SceneRenderer
