#pragma once
// The device layer's own drawing kit for immediate primitives: four basic
// vertex formats and the shader presets, shaders that resolve a fixed set of
// constants and samplers by name when they are made and offer typed setters.
#include "hw/device/Shader.h"
#include "hw/device/VertexFormat.h"
#include "system/math/Types.h"

#include <cstdint>

namespace Hw {

class cTexture;
class cTextureInstance;

// Positions (float3).
class cVertexFormatP : public cVertexFormat {
public:
    using cVertexFormat::create;
    bool create() override;
};
// Positions with a fourth component (float4).
class cVertexFormatPV : public cVertexFormat {
public:
    using cVertexFormat::create;
    bool create() override;
};
// Positions on stream 0, texture coordinates (float2) on stream 1.
class cVertexFormatPT : public cVertexFormat {
public:
    using cVertexFormat::create;
    bool create() override;
};
// Positions on stream 0, colour bytes (UBYTE4N) on stream 1.
class cVertexFormatPG : public cVertexFormat {
public:
    using cVertexFormat::create;
    bool create() override;
};

extern cVertexFormatP g_VertexFormatP;
extern cVertexFormatPV g_VertexFormatPV;
extern cVertexFormatPT g_VertexFormatPT;
extern cVertexFormatPG g_VertexFormatPG;

// Creates the four in order (false at the first failure) / releases them in
// the reverse order.
bool createBasicVertexFormats();
void releaseBasicVertexFormats();

// The colour (R, G, B, A) / 255 of an ARGB word.
void argbToFloat4(uint32_t argb, float out[4]);

// A packed sampler state with the presets' filters: minification and
// magnification LINEAR (ANISOTROPIC when the anisotropy field is not 1), mip
// filter LINEAR; addressing and anisotropy kept.
uint32_t presetSamplerState(uint32_t state);

class cShaderPreset : public cShader {
public:
    cShaderPreset() = default;
    // Creates both shaders and resolves `g_ViewProjMatrix`, `g_WorldMatrix`
    // and `g_MatrialColor`; false on a null code, a shader that cannot be
    // made, or a missing or inconsistent constant.
    virtual bool initialize(const ShaderCode* vertex, const ShaderCode* pixel);
    void release() override;

    bool setViewProj(const cMatrix& matrix) const { return setShaderMatrix(&viewProj_, matrix); }
    bool setWorld(const cMatrix& matrix) const { return setShaderMatrixAlways(&world_, matrix); }
    bool setColour(uint32_t argb) const;
    bool setColourF(const float colour[4]) const { return setShaderConstantF(&colour_, colour, 4); }

    const ShaderConstantHandle& viewProjHandle() const { return viewProj_; }
    const ShaderConstantHandle& worldHandle() const { return world_; }
    const ShaderConstantHandle& colourHandle() const { return colour_; }

protected:
    // Looks a sampler up and sets its filters to LINEAR (ANISOTROPIC for
    // minification and magnification when its anisotropy is not 1).
    bool resolveSampler(SamplerHandle* handle, const char* name) const;

private:
    ShaderConstantHandle viewProj_;
    ShaderConstantHandle world_;
    ShaderConstantHandle colour_;
};

class cShaderPG : public cShaderPreset {};
class cShaderPF : public cShaderPreset {};

class cShaderPFV : public cShaderPreset {
public:
    bool initialize(const ShaderCode* vertex, const ShaderCode* pixel) override;
    bool setOutlineColour(uint32_t argb) const;
    const ShaderConstantHandle& outlineHandle() const { return outline_; }

private:
    ShaderConstantHandle outline_;
};

class cShaderPFT : public cShaderPreset {
public:
    bool initialize(const ShaderCode* vertex, const ShaderCode* pixel) override;
    void release() override;
    bool setTexture(const cTextureInstance* entry) const;
    const SamplerHandle& samplerHandle() const { return sampler_; }

private:
    SamplerHandle sampler_;
};

class cShaderPFTyuv : public cShaderPreset {
public:
    bool initialize(const ShaderCode* vertex, const ShaderCode* pixel) override;
    void release() override;
    // Entry 0 of each plane, Y, U, V.
    bool setTextures(const cTexture* const* planes) const;
    const SamplerHandle& samplerHandle(int i) const { return samplers_[i]; }

private:
    SamplerHandle samplers_[3];
};

class cShaderPFTyuva : public cShaderPreset {
public:
    bool initialize(const ShaderCode* vertex, const ShaderCode* pixel) override;
    void release() override;
    // Entry 0 of each plane, Y, U, V, alpha.
    bool setTextures(const cTexture* const* planes) const;
    const SamplerHandle& samplerHandle(int i) const { return samplers_[i]; }

private:
    SamplerHandle samplers_[4];
};

class cShaderCharacter : public cShaderPreset {
public:
    // `g_UVPos` may be missing.
    bool initialize(const ShaderCode* vertex, const ShaderCode* pixel) override;
    void release() override;
    bool setTexture(const cTexture* texture, uint32_t entry) const;
    const ShaderConstantHandle& uvPosHandle() const { return uvPos_; }
    const SamplerHandle& samplerHandle() const { return sampler_; }

private:
    ShaderConstantHandle uvPos_;
    SamplerHandle sampler_;
};

// The built-in presets.
extern cShaderPF g_ShaderPF;
extern cShaderPF g_ShaderRotPF;
extern cShaderPFV g_ShaderPFV;
extern cShaderPFT g_ShaderPFT;
extern cShaderPFT g_ShaderPFTAlpha;
extern cShaderPFTyuv g_ShaderPFTyuv;
extern cShaderPFTyuva g_ShaderPFTyuva;
extern cShaderCharacter g_ShaderCharacter;
extern cShaderPG g_ShaderPG;

// One preset of the built-in list with its file names, in loading order.
struct PresetFiles {
    cShaderPreset* preset;
    const char* vertexFile;
    const char* pixelFile;
};
inline constexpr int kPresetCount = 9;
extern const PresetFiles kPresetFiles[kPresetCount];

// The projection of pixel coordinates (origin top left, y down) of a
// target of the given size, for row vectors.
cMatrix pixelProjection(float width, float height);
// Sets the view-projection of every built-in preset.
void setPresetViewProj(const cMatrix& matrix);
// Releases the nine.
void releaseShaderPresets();

}  // namespace Hw
