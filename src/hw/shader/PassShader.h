#pragma once
// Model shaders of the depth-map, shadow-map and velocity-map passes, each
// plain and cut-out (the cut-out form samples the colour texture so that
// alpha-tested geometry keeps its holes), the screen-space direction
// velocity shader, and the stealth and velvet model shaders.
#include "hw/shader/ModelShader.h"

#include <cstdint>

namespace Hw {
class cTexture;
}

// Shares the vertex part of one library shader and the pixel part of
// another; true when both parts are there.
bool shareShaderParts(Hw::cShader& shader, const Hw::cShader* vertexSource, const Hw::cShader* pixelSource);

// Sampler "g_Sampler0" and constant "g_uvOffset" of the cut-out shaders,
// with the anisotropy level last given to the sampler.
struct CutoutHandles {
    Hw::SamplerHandle sampler = kResetSampler;
    Hw::ShaderConstantHandle uvOffset = kResetConstant;
    int32_t anisotropy = -1;

    // Both names; false at the first missing one.
    bool bind(const Hw::cShader& shader);
    // Gives the sampler `level` when it differs from the cached one (a level
    // other than 1 also switches min and mag filters to ANISOTROPIC); true
    // when the state changed.
    bool applyAnisotropy(int32_t level);
    void reset() { *this = CutoutHandles{}; }
};

// A pass shader whose release clears the device's current shader first.
class cPassShader : public Hw::cShader {
public:
    bool create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource);
    void release() override;
};

// The cut-out form of a pass shader: "g_Sampler0" (filtered when
// `Filtered`, else with its filters left) with WRAP addressing, and
// "g_uvOffset".
void setCutoutSampler(CutoutHandles& handles, bool filtered);

template <class Base, bool Filtered>
class tCutoutShader : public Base {
public:
    ~tCutoutShader() override { cutout_.reset(); }
    bool create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
    {
        shareShaderParts(*this, vertexSource, pixelSource);
        if (!cutout_.bind(*this)) return false;
        setCutoutSampler(cutout_, Filtered);
        return true;
    }
    void release() override
    {
        cutout_.reset();
        cPassShader::release();
    }
    CutoutHandles& cutout() { return cutout_; }
    const CutoutHandles& cutout() const { return cutout_; }

private:
    CutoutHandles cutout_;
};

class cModelShaderZMap : public cPassShader {};
class cModelShaderZMapNki : public tCutoutShader<cModelShaderZMap, true> {};
class cModelShaderShadowCaster : public cPassShader {};
class cModelShaderShadowCasterNki : public tCutoutShader<cPassShader, false> {};
class cModelShaderVelocityMap : public cPassShader {};
class cModelShaderVelocityMapNki : public tCutoutShader<cModelShaderVelocityMap, true> {};

// The screen-space step that starts the motion-blur chain.
class cModelShaderDirectionVelocityMap : public cPassShader {
public:
    static constexpr uint32_t kProductRegister = 184, kFirstScalarRegister = 185, kSecondScalarRegister = 186;
    ~cModelShaderDirectionVelocityMap() override;
    // "g_Sampler0" filtered; "g_VecRate", "g_maskStart", "g_maskEnd".
    bool create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource);
    void release() override;
    // Entry `index` of the set on "g_Sampler0".
    bool setTexture(const Hw::cTexture* set, uint32_t index) const;
    void setFirstVector(const float v[4]);
    void setSecondVector(const float v[4]);
    void setScalars(float first, float second);
    // Pixel 184 = first * second (per component), 185.x = first scalar,
    // 186.x = second scalar; then all four values back to 0.
    bool uploadVectors();

private:
    Hw::SamplerHandle sampler_ = kResetSampler;
    float first_[4] = {};
    float second_[4] = {};
    float firstScalar_ = 0.0f;
    float secondScalar_ = 0.0f;
    Hw::ShaderConstantHandle vecRate_ = kResetConstant;
    Hw::ShaderConstantHandle maskStart_ = kResetConstant;
    Hw::ShaderConstantHandle maskEnd_ = kResetConstant;
};

// Optical camouflage. Release leaves the current shader alone.
class cModelShaderStealth : public Hw::cShader {
public:
    ~cModelShaderStealth() override;
    // Both files; "Color_1_sampler" filtered, CLAMP.
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;
    const Hw::SamplerHandle& sampler() const { return sampler_; }

private:
    Hw::SamplerHandle sampler_ = kResetSampler;
};

// Velvet cloth. Its one sampler handle is never bound.
class cModelShaderVelvet : public Hw::cShader {
public:
    ~cModelShaderVelvet() override;
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;

private:
    Hw::SamplerHandle sampler_ = kResetSampler;
};

// The static instances: the created ones first in each array, in the
// order of their vertex shaders.
inline constexpr int kZMapInstances = 7, kZMapNkiInstances = 6, kShadowCasterInstances = 6,
                     kShadowCasterNkiInstances = 6, kVelocityMapInstances = 3;
extern cModelShaderZMap g_ModelShaderZMap[kZMapInstances];
extern cModelShaderZMapNki g_ModelShaderZMapNki[kZMapNkiInstances];
extern cModelShaderShadowCaster g_ModelShaderShadowCaster[kShadowCasterInstances];
extern cModelShaderShadowCasterNki g_ModelShaderShadowCasterNki[kShadowCasterNkiInstances];
extern cModelShaderVelocityMap g_ModelShaderVelocityMap[kVelocityMapInstances];
extern cModelShaderVelocityMapNki g_ModelShaderVelocityMapNki[kVelocityMapInstances];
extern cModelShaderDirectionVelocityMap g_ModelShaderDirectionVelocityMap;
extern cModelShaderStealth g_ModelShaderStealthWeight, g_ModelShaderStealth;
extern cModelShaderVelvet g_ModelShaderVelvetWeight, g_ModelShaderVelvet;
// The model pass without texture (skinned and rigid, plain and instanced).
inline constexpr int kNoTextureInstances = 6;
extern cPassShader g_ModelShaderNoTexture[kNoTextureInstances];
