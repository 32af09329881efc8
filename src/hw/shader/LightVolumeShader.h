#pragma once
// Shaders of the local lights drawn as light volumes (point, spot and
// cylinder, each in plain, low and specular forms), the stencil-mask shader
// that marks a volume's pixels first, and the screen-pass shadow receiver.
#include "hw/shader/ModelShader.h"

#include <cstdint>

namespace Hw {
class cTexture;
}

class cModelShaderLightVolume : public Hw::cShader {
public:
    static constexpr int kSamplerSlots = 7;
    static constexpr int kConstantSlots = 5;
    // Sampler slots: 0 albedo, 1 normal, 2 specular mask, 3 unused,
    // 4 specular power, 5 depth, 6 shadow.
    struct Layout {
        const char* constants[kConstantSlots];  // the class's own, null past the last
        const char* specularConstant;           // bound after the specular samplers (may be null)
        bool specular;                          // samplers 2 and 4
        bool shadow;                            // sampler 6
    };

    cModelShaderLightVolume();
    ~cModelShaderLightVolume() override;
    // Creates both parts from the two files, then binds the class's names:
    // samplers 0, 1, 5 and its constants, then the specular samplers (and
    // constant), then the shadow sampler. All samplers point-filtered
    // without mips, anisotropy 1, clamped; 0 and 4 without sRGB. False at the
    // first missing name, keeping what was bound before it.
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;

    const Hw::SamplerHandle& samplerSlot(int k) const { return samplers_[k]; }
    const Hw::ShaderConstantHandle& constantSlot(int k) const { return constants_[k]; }

protected:
    explicit cModelShaderLightVolume(const Layout& layout) : layout_(&layout) { resetHandles(); }

private:
    void resetHandles();
    bool bindSampler(int slot);

    const Layout* layout_;
    Hw::SamplerHandle samplers_[kSamplerSlots];
    Hw::ShaderConstantHandle constants_[kConstantSlots];
};

#define QTX_LIGHT_VOLUME_CLASS(Name)                      \
    class Name : public cModelShaderLightVolume {         \
    public:                                               \
        Name();                                           \
    };
QTX_LIGHT_VOLUME_CLASS(cModelShaderLightVolumeSpec)
QTX_LIGHT_VOLUME_CLASS(cModelShaderLightVolumeSpot)
QTX_LIGHT_VOLUME_CLASS(cModelShaderLightVolumeSpotSpec)
QTX_LIGHT_VOLUME_CLASS(cModelShaderLightVolumeSpotShadow)
QTX_LIGHT_VOLUME_CLASS(cModelShaderLightVolumeCylinder)
QTX_LIGHT_VOLUME_CLASS(cModelShaderLightVolumeCylinderSpec)
#undef QTX_LIGHT_VOLUME_CLASS

// The ten light-volume instances, in creation order, all drawn with
// "LightVolume.vso".
inline constexpr int kLightVolumeInstances = 10;
inline constexpr const char* kLightVolumeVertexName = "LightVolume.vso";
// The pixel file of instance i (0-9).
const char* lightVolumePixelName(int index);
cModelShaderLightVolume* lightVolumeInstance(int index);
// The instance a light selects: kind 0 point, 1 spot, other cylinder;
// specular tested first, then full quality, then (spots) simple.
int selectLightVolume(int32_t kind, bool specular, bool fullQuality, bool simple);

// Marks a light volume's pixels in the stencil buffer.
class cModelShaderStencilMask : public Hw::cShader {
public:
    bool create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel);
    void release() override;
};

class cModelShaderShadowReceiver : public Hw::cShader {
public:
    static constexpr uint32_t kShadowStage = 11;
    ~cModelShaderShadowReceiver() override;
    // Shares the parts of two library shaders; "g_Z_sampler" point, no
    // mips, BORDER; "Shadow_Tex_sampler" moved to stage 11, BORDER, no sRGB.
    bool create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource);
    void release() override;
    // The shadow map: point filters, anisotropy 1, no sRGB, then the entry.
    bool setShadowTexture(const Hw::cTexture* set, uint32_t index);
    bool setDepthTexture(const Hw::cTexture* set, uint32_t index) const;
    const Hw::SamplerHandle& depthSampler() const { return depth_; }
    const Hw::SamplerHandle& shadowSampler() const { return shadow_; }

private:
    Hw::SamplerHandle depth_ = kResetSampler;
    Hw::SamplerHandle shadow_ = kResetSampler;
};

// The four receivers share the vertex shader "ModelShaderNewShadowReceiver";
// their pixel shaders: receiver, far receiver, receiver 3, event receiver
// (the first two take their "...2" forms where depth textures are read).
inline constexpr int kShadowReceiverInstances = 4;
inline constexpr const char* kShadowReceiverVertexName = "ModelShaderNewShadowReceiver";
const char* shadowReceiverPixelName(int index, bool depthTextures);

extern cModelShaderLightVolumeSpec g_LightVolume;
extern cModelShaderLightVolume g_LightVolumeLow;
extern cModelShaderLightVolumeSpec g_LightVolumeSpec;
extern cModelShaderLightVolumeSpotSpec g_LightVolumeSpot;
extern cModelShaderLightVolumeSpotShadow g_LightVolumeSimpleSpot;
extern cModelShaderLightVolumeSpot g_LightVolumeSpotLow;
extern cModelShaderLightVolumeSpotSpec g_LightVolumeSpotSpec;
extern cModelShaderLightVolumeCylinderSpec g_LightVolumeCylinder;
extern cModelShaderLightVolumeCylinder g_LightVolumeCylinderLow;
extern cModelShaderLightVolumeCylinderSpec g_LightVolumeCylinderSpec;
extern cModelShaderStencilMask g_ModelShaderStencilMask;
extern cModelShaderShadowReceiver g_ModelShaderShadowReceiver[kShadowReceiverInstances];
