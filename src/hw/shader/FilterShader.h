#pragma once
// The screen-filter shaders of the scene renderer's full-screen filters: the
// four screen-shot shaders, edge detection, spot shadow and the painterly
// filters (Kuwahara, oil paint, watercolour). Each resolves its samplers and
// constants by name when it is created and then fixes its sampler states;
// the setters bind entry 0 of the given textures and write the constants.
// Also the shared base of the screen-space shaders (these and the post-pass
// shaders of PostPassShader.h).
#include "hw/device/Shader.h"

#include <cstdint>

namespace Hw {
class cTexture;
}

// The sampler states of the screen-space shaders.
enum class ScreenSampler : uint8_t {
    // Min and mag LINEAR (ANISOTROPIC when the anisotropy field is not 1),
    // mip LINEAR; CLAMP addressing.
    SmoothClamp,
    // Anisotropy 1; min POINT, mip NONE, mag POINT (low twelve bits 0x101);
    // CLAMP addressing.
    PointClamp,
};
uint32_t screenSamplerState(uint32_t state, ScreenSampler kind);

// The description of one screen-space class: its two program files (null
// when the caller gives the programs), its samplers with their states and
// its constants, each list in lookup order. Sampler slots past
// `lookedUpSamplers` are not looked up but get their state.
struct ScreenShaderSpec {
    static constexpr int kMaxSamplers = 4, kMaxConstants = 4;
    const char* vertexFile;
    const char* pixelFile;
    const char* samplers[kMaxSamplers];
    ScreenSampler states[kMaxSamplers];
    int samplerSlots;
    int lookedUpSamplers;
    const char* constants[kMaxConstants];
    int constantCount;
    // The states are set as each sampler is found (else all of them once
    // every name is found).
    bool stateAsFound;
};

class cScreenShaderBase : public Hw::cShader {
public:
    ~cScreenShaderBase() override;
    // Handles back to -1 and states to the reset value, then the programs.
    void release() override;

    const Hw::SamplerHandle& samplerHandle(int slot) const { return samplers_[slot]; }
    Hw::SamplerHandle& samplerHandle(int slot) { return samplers_[slot]; }
    const Hw::ShaderConstantHandle& constantHandle(int index) const { return constants_[index]; }
    const ScreenShaderSpec& spec() const { return spec_; }

protected:
    explicit cScreenShaderBase(const ScreenShaderSpec& spec);
    // Both programs, then the samplers and the constants in order; false at
    // the first failure.
    bool createFrom(const Hw::ShaderCode& vertex, const Hw::ShaderCode& pixel);
    // The spec's two files from the set-up's shader package.
    bool createFromPackage();
    // Entry 0 of the texture on a sampler slot.
    bool bindEntry0(int slot, const Hw::cTexture* texture) const;
    bool writeScalar(int index, float value) const;

    Hw::SamplerHandle samplers_[ScreenShaderSpec::kMaxSamplers];
    Hw::ShaderConstantHandle constants_[ScreenShaderSpec::kMaxConstants];

private:
    void resetHandles();
    const ScreenShaderSpec& spec_;
};

class cFilterScrShot : public cScreenShaderBase {
public:
    cFilterScrShot();
    bool create() { return createFromPackage(); }
    bool setTextures(const Hw::cTexture* first, const Hw::cTexture* second) const;
};

class cFilterScrShot2 : public cScreenShaderBase {
public:
    cFilterScrShot2();
    bool create() { return createFromPackage(); }
    bool setTexture(const Hw::cTexture* texture) const { return bindEntry0(0, texture); }
    // g_add_alpha, g_color_saido, g_tone_st, g_tone_ed.
    bool setParameters(float addAlpha, float saturation, float toneStart, float toneEnd) const;
};

class cFilterScrShot3 : public cScreenShaderBase {
public:
    cFilterScrShot3();
    bool create() { return createFromPackage(); }
    bool setTextures(const Hw::cTexture* const textures[4]) const;
    bool setColor(const float colour[4]) const;
    // g_constant_range, g_eff_range, g_dv_range.
    bool setRanges(float constantRange, float effectRange, float dvRange) const;
};

class cFilterScrShot4 : public cScreenShaderBase {
public:
    cFilterScrShot4();
    bool create() { return createFromPackage(); }
    bool setTexture(const Hw::cTexture* texture) const { return bindEntry0(0, texture); }
    bool setAddAlpha(float value) const { return writeScalar(0, value); }
};

// The filters whose programs the caller gives.
class cFilterShaderGiven : public cScreenShaderBase {
public:
    bool create(const Hw::ShaderCode& vertex, const Hw::ShaderCode& pixel) { return createFrom(vertex, pixel); }
    bool setTexture(const Hw::cTexture* texture) const { return bindEntry0(0, texture); }

protected:
    using cScreenShaderBase::cScreenShaderBase;
};

// "g_SceneSampler" and a second sampler that is never looked up.
class cFilterShaderOilPaint : public cFilterShaderGiven {
public:
    cFilterShaderOilPaint();
};
class cFilterShaderWatercolor : public cFilterShaderGiven {
public:
    cFilterShaderWatercolor();
};
class cFilterShaderKuwahara : public cFilterShaderGiven {
public:
    cFilterShaderKuwahara();
};

class cFilterShaderEdgeDetection : public cScreenShaderBase {
public:
    cFilterShaderEdgeDetection();
    bool create() { return createFromPackage(); }
    bool setTexture(const Hw::cTexture* texture) const { return bindEntry0(0, texture); }
};

class cFilterShaderSpotShadow : public cScreenShaderBase {
public:
    cFilterShaderSpotShadow();
    bool create() { return createFromPackage(); }
    bool setTexture(const Hw::cTexture* texture) const { return bindEntry0(0, texture); }
};

// Pixel register 184, unless its shadow holds the four values already.
inline constexpr uint32_t kFilterPixelParamRegister = 184;
bool setFilterPixelParam(float x, float y, float z, float w);

// The instances.
inline constexpr int kKuwaharaInstances = 4;
extern cFilterScrShot g_FilterScrShot;
extern cFilterScrShot2 g_FilterScrShot2;
extern cFilterScrShot3 g_FilterScrShot3;
extern cFilterScrShot4 g_FilterScrShot4;
extern cFilterShaderOilPaint g_FilterShaderOilPaint;
extern cFilterShaderWatercolor g_FilterShaderWatercolor;
extern cFilterShaderEdgeDetection g_FilterShaderEdgeDetection;
extern cFilterShaderKuwahara g_FilterShaderKuwahara[kKuwaharaInstances];
extern cFilterShaderSpotShadow g_FilterShaderSpotShadow;

// The vertex file of the filters drawn over the blur vertex program and the
// pixel files of the four Kuwahara instances.
inline constexpr const char* kBlurVertexFile = "ModelShaderBlur.vso";
extern const char* const kKuwaharaPixelFiles[kKuwaharaInstances];
