#include "hw/shader/LightVolumeShader.h"

#include "hw/device/DeviceState.h"
#include "hw/device/Texture.h"
#include "platform/gfx.h"

namespace {

using namespace ModelSamplerState;
using platform::kAddressBorder;
using platform::kAddressClamp;
using platform::kFilterNone;
using platform::kFilterPoint;
using Layout = cModelShaderLightVolume::Layout;

constexpr uint32_t kSrgbBit = 1u << 31;

const char* const kSamplerNames[cModelShaderLightVolume::kSamplerSlots] = {
    "g_AlbedoSampler", "g_NormalSampler", "g_SpecMaskSampler", nullptr,
    "g_SpecPowSampler", "g_ZSampler",     "g_ShadowSampler",
};

constexpr Layout kPoint{{"g_PointLightCol", "g_PointLightPos"}, nullptr, false, false};
constexpr Layout kPointSpec{{"g_PointLightCol", "g_PointLightPos"}, nullptr, true, false};
constexpr Layout kSpot{{"g_SpotLightCol", "g_SpotLightPos", "g_spot_param", "g_spot_angle"}, nullptr, false, false};
constexpr Layout kSpotSpec{
    {"g_SpotLightCol", "g_SpotLightPos", "g_spot_param", "g_spot_angle"}, "g_otherParam", true, false};
constexpr Layout kSpotShadow{
    {"g_SpotLightCol", "g_SpotLightPos", "g_spot_param", "g_spot_angle"}, "g_otherParam", true, true};
constexpr Layout kCylinder{{"g_LightCol", "g_CylinderPos0", "g_CylinderPos1"}, nullptr, false, false};
constexpr Layout kCylinderSpec{{"g_LightCol", "g_CylinderPos0", "g_CylinderPos1"}, nullptr, true, false};

// Point filters without mips, anisotropy 1, the given addressing.
uint32_t pointState(uint32_t state, uint32_t address)
{
    state = withField(state, kMinShift, kFilterPoint);
    state = withField(state, kMagShift, kFilterPoint);
    state = withField(state, kMipShift, kFilterNone);
    state = withField(state, kAnisotropyShift, 1, kAnisotropyMask);
    state = withField(state, kAddressUShift, address);
    state = withField(state, kAddressVShift, address);
    return withField(state, kAddressWShift, address);
}

const char* const kPixelNames[kLightVolumeInstances] = {
    "LightVolume.pso",     "LightVolumeLow.pso",       "LightVolumeSpec.pso",
    "LightVolumeSpot.pso", "LightVolumeSimpleSpot.pso", "LightVolumeSpotLow.pso",
    "LightVolumeSpotSpec.pso", "LightVolumeCylinder.pso", "LightVolumeCylinderLow.pso",
    "LightVolumeCylinderSpec.pso",
};

}  // namespace

cModelShaderLightVolumeSpec g_LightVolume;
cModelShaderLightVolume g_LightVolumeLow;
cModelShaderLightVolumeSpec g_LightVolumeSpec;
cModelShaderLightVolumeSpotSpec g_LightVolumeSpot;
cModelShaderLightVolumeSpotShadow g_LightVolumeSimpleSpot;
cModelShaderLightVolumeSpot g_LightVolumeSpotLow;
cModelShaderLightVolumeSpotSpec g_LightVolumeSpotSpec;
cModelShaderLightVolumeCylinderSpec g_LightVolumeCylinder;
cModelShaderLightVolumeCylinder g_LightVolumeCylinderLow;
cModelShaderLightVolumeCylinderSpec g_LightVolumeCylinderSpec;
cModelShaderStencilMask g_ModelShaderStencilMask;
cModelShaderShadowReceiver g_ModelShaderShadowReceiver[kShadowReceiverInstances];

cModelShaderLightVolumeSpec::cModelShaderLightVolumeSpec() : cModelShaderLightVolume(kPointSpec) {}
cModelShaderLightVolumeSpot::cModelShaderLightVolumeSpot() : cModelShaderLightVolume(kSpot) {}
cModelShaderLightVolumeSpotSpec::cModelShaderLightVolumeSpotSpec() : cModelShaderLightVolume(kSpotSpec) {}
cModelShaderLightVolumeSpotShadow::cModelShaderLightVolumeSpotShadow() : cModelShaderLightVolume(kSpotShadow) {}
cModelShaderLightVolumeCylinder::cModelShaderLightVolumeCylinder() : cModelShaderLightVolume(kCylinder) {}
cModelShaderLightVolumeCylinderSpec::cModelShaderLightVolumeCylinderSpec() : cModelShaderLightVolume(kCylinderSpec) {}

cModelShaderLightVolume::cModelShaderLightVolume() : layout_(&kPoint) { resetHandles(); }
cModelShaderLightVolume::~cModelShaderLightVolume() { resetHandles(); }

void cModelShaderLightVolume::resetHandles()
{
    for (Hw::SamplerHandle& s : samplers_) s = kResetSampler;
    for (Hw::ShaderConstantHandle& c : constants_) c = kResetConstant;
}

bool cModelShaderLightVolume::bindSampler(int slot)
{
    Hw::SamplerHandle& h = samplers_[slot];
    if (!findSampler(&h, kSamplerNames[slot])) return false;
    h.state = pointState(h.state, kAddressClamp);
    if (slot == 0 || slot == 4) h.state &= ~kSrgbBit;
    return true;
}

bool cModelShaderLightVolume::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    if (!vertex || !pixel || !Hw::cShader::create(*vertex, *pixel)) return false;
    for (int slot : {0, 1, 5})
        if (!bindSampler(slot)) return false;
    int k = 0;
    for (; k < kConstantSlots && layout_->constants[k]; ++k)
        if (!findConstant(&constants_[k], layout_->constants[k])) return false;
    if (layout_->specular) {
        if (!bindSampler(2) || !bindSampler(4)) return false;
        if (layout_->specularConstant && !findConstant(&constants_[k], layout_->specularConstant)) return false;
    }
    return !layout_->shadow || bindSampler(6);
}

void cModelShaderLightVolume::release()
{
    Hw::clearCurrentShader();
    resetHandles();
    Hw::cShader::release();
}

const char* lightVolumePixelName(int index)
{
    return index >= 0 && index < kLightVolumeInstances ? kPixelNames[index] : nullptr;
}

cModelShaderLightVolume* lightVolumeInstance(int index)
{
    cModelShaderLightVolume* const instances[kLightVolumeInstances] = {
        &g_LightVolume,       &g_LightVolumeLow,       &g_LightVolumeSpec,   &g_LightVolumeSpot,
        &g_LightVolumeSimpleSpot, &g_LightVolumeSpotLow, &g_LightVolumeSpotSpec, &g_LightVolumeCylinder,
        &g_LightVolumeCylinderLow, &g_LightVolumeCylinderSpec,
    };
    return index >= 0 && index < kLightVolumeInstances ? instances[index] : nullptr;
}

int selectLightVolume(int32_t kind, bool specular, bool fullQuality, bool simple)
{
    if (kind == 0) return specular ? 2 : fullQuality ? 0 : 1;
    if (kind == 1) return specular ? 6 : !fullQuality ? 5 : simple ? 4 : 3;
    return specular ? 9 : fullQuality ? 7 : 8;
}

// ---- Stencil mask ----

bool cModelShaderStencilMask::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    return vertex && pixel && Hw::cShader::create(*vertex, *pixel);
}

void cModelShaderStencilMask::release()
{
    Hw::clearCurrentShader();
    Hw::cShader::release();
}

// ---- Shadow receiver ----

const char* shadowReceiverPixelName(int index, bool depthTextures)
{
    switch (index) {
    case 0: return depthTextures ? "ModelShaderNewShadowReceiver2" : "ModelShaderNewShadowReceiver";
    case 1: return depthTextures ? "ModelShaderNewShadowReceiverFar2" : "ModelShaderNewShadowReceiverFar";
    case 2: return "ModelShaderNewShadowReceiver3";
    case 3: return "ModelShaderShadowReceiverEv";
    default: return nullptr;
    }
}

cModelShaderShadowReceiver::~cModelShaderShadowReceiver() { depth_ = shadow_ = kResetSampler; }

bool cModelShaderShadowReceiver::create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    share(vertexSource ? &vertexSource->vertexShader() : nullptr, pixelSource ? &pixelSource->pixelShader() : nullptr);
    if (!findSampler(&depth_, "g_Z_sampler")) return false;
    depth_.state = pointState(depth_.state, kAddressBorder);
    if (!findSampler(&shadow_, "Shadow_Tex_sampler")) return false;
    shadow_.sampler = kShadowStage;
    shadow_.state = withField(shadow_.state, kAddressUShift, kAddressBorder);
    shadow_.state = withField(shadow_.state, kAddressVShift, kAddressBorder);
    shadow_.state = withField(shadow_.state, kAddressWShift, kAddressBorder) & ~kSrgbBit;
    return true;
}

void cModelShaderShadowReceiver::release()
{
    Hw::clearCurrentShader();
    depth_ = shadow_ = kResetSampler;
    Hw::cShader::release();
}

bool cModelShaderShadowReceiver::setShadowTexture(const Hw::cTexture* set, uint32_t index)
{
    uint32_t s = withField(shadow_.state, kAnisotropyShift, 1, kAnisotropyMask);
    s = withField(s, kMinShift, kFilterPoint);
    s = withField(s, kMipShift, kFilterPoint);
    shadow_.state = withField(s, kMagShift, kFilterPoint) & ~kSrgbBit;
    const Hw::cTextureInstance* entry = set ? set->getEntry(index) : nullptr;
    return entry && Hw::setSamplerTexture(&shadow_, entry->texture);
}

bool cModelShaderShadowReceiver::setDepthTexture(const Hw::cTexture* set, uint32_t index) const
{
    const Hw::cTextureInstance* entry = set ? set->getEntry(index) : nullptr;
    return entry && Hw::setSamplerTexture(&depth_, entry->texture);
}
