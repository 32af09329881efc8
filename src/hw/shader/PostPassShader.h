#pragma once
// The shaders of the scene renderer's screen-space passes: ambient occlusion,
// the down-sampling and second blur steps of the motion-blur chain, and the
// blur shader that only carries a sampler handle. Also the constant block
// the screen passes share and the pass draws the scene renderer calls.
#include "hw/shader/FilterShader.h"
#include "system/math/Types.h"

#include <cstdint>

namespace Hw {
class cTexture;
class cVertexBuffer;
class cVertexFormat;
}  // namespace Hw

// Point samplers "g_SamplerTexture[0]" and "g_SamplerTexture[1]".
class cFilterShaderHDAO : public cScreenShaderBase {
public:
    cFilterShaderHDAO();
    bool create() { return createFromPackage(); }
    // Entry 0 of each on sampler slots 0 and 1.
    bool setTextures(const Hw::cTexture* first, const Hw::cTexture* second) const;
};

// Filtered "g_Sampler0".
class cModelShaderDownSampling : public cScreenShaderBase {
public:
    cModelShaderDownSampling();
    bool create() { return createFromPackage(); }
    bool setTexture(const Hw::cTexture* texture) const { return bindEntry0(0, texture); }
};

// Filtered "g_Sampler0", at the down-sampling program's sampler register.
class cModelShaderBlurPass2 : public cScreenShaderBase {
public:
    cModelShaderBlurPass2();
    bool create() { return createFromPackage(); }
};

// "g_Sampler0" point, "g_Sampler1" filtered.
class cModelShaderBlur : public cScreenShaderBase {
public:
    cModelShaderBlur();
    bool create() { return createFromPackage(); }
    // Moves "g_Sampler0" to sampler stage `stage` (for good), then binds the
    // entry of the texture there.
    bool setSource0(const Hw::cTexture* texture, uint32_t entry, uint32_t stage);
};

extern cFilterShaderHDAO g_FilterShaderHDAO;
extern cModelShaderDownSampling g_ModelShaderDownSampling;
extern cModelShaderBlurPass2 g_ModelShaderBlurPass2;
extern cModelShaderBlur g_ModelShaderBlur;

// The values of the screen-pass constant block: the main camera's clip
// value A and field of view (radians), and the six post-effect parameters
// (the fifth in degrees).
struct ScreenPassValues {
    float cameraValue = 0.0f;
    float fieldOfView = 0.0f;
    float sceneParams[6] = {};
};
inline constexpr uint32_t kScreenPassFirstRegister = 174, kScreenPassRegisters = 8;
inline constexpr uint32_t kScreenMatrixRegister = 24;
// The eight pixel registers 174-181 of the block.
void buildScreenPassBlock(const ScreenPassValues& values, float width, float height,
                          float out[kScreenPassRegisters][4]);
// Vertex registers 24-27 take the screen matrix (the product of the scene
// renderer's two screen matrices), then pixel registers 174-181 the block
// of the device's back-buffer size.
bool setScreenPassConstants(const Hw::cMatrix& screenMatrix, const ScreenPassValues& values);

// The vertex format and the two vertex streams a screen pass draws with.
struct ScreenPassGeometry {
    Hw::cVertexFormat* format = nullptr;
    Hw::cVertexBuffer* stream0 = nullptr;
    Hw::cVertexBuffer* stream1 = nullptr;
};

// The ambient-occlusion pass: the two textures on the HDAO shader, the
// constant block, the geometry, the shader current and one triangle strip.
bool drawAmbientOcclusion(const Hw::cTexture* first, const Hw::cTexture* second, const Hw::cMatrix& screenMatrix,
                          const ScreenPassValues& values, const ScreenPassGeometry& geometry);

// The sampling offsets of motion-blur step 0, 1 or 2 for a target of the
// size: pixel registers 184 and 185 take (0.5 / w, 0.5 / h) in both for
// steps 0 and 1, and for step 2 (0.5 / (w / 4), 0.5 / (h / 4)) and
// (1.5 / (w / 4), 1.5 / (h / 4)).
inline constexpr int kMotionBlurSteps = 3;
inline constexpr uint32_t kMotionBlurOffsetRegister = 184;
void motionBlurOffsets(int step, float width, float height, float out[2][2]);
// One step of the motion-blur chain: the offsets of the current target's
// size (x and y of registers 184 and 185), the source on the down-sampling
// shader's sampler, the down-sampling shader (step 0) or the second blur
// shader (steps 1 and 2) current, the geometry and one triangle strip.
bool drawMotionBlurStep(int step, const Hw::cTexture* source, const ScreenPassGeometry& geometry);
