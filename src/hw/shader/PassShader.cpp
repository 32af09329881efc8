#include "hw/shader/PassShader.h"

#include "hw/device/DeviceState.h"
#include "hw/device/Texture.h"
#include "platform/gfx.h"

cModelShaderZMap g_ModelShaderZMap[kZMapInstances];
cModelShaderZMapNki g_ModelShaderZMapNki[kZMapNkiInstances];
cModelShaderShadowCaster g_ModelShaderShadowCaster[kShadowCasterInstances];
cModelShaderShadowCasterNki g_ModelShaderShadowCasterNki[kShadowCasterNkiInstances];
cModelShaderVelocityMap g_ModelShaderVelocityMap[kVelocityMapInstances];
cModelShaderVelocityMapNki g_ModelShaderVelocityMapNki[kVelocityMapInstances];
cModelShaderDirectionVelocityMap g_ModelShaderDirectionVelocityMap;
cModelShaderStealth g_ModelShaderStealthWeight, g_ModelShaderStealth;
cModelShaderVelvet g_ModelShaderVelvetWeight, g_ModelShaderVelvet;
cPassShader g_ModelShaderNoTexture[kNoTextureInstances];

namespace {

using namespace ModelSamplerState;
using platform::kAddressClamp;
using platform::kAddressWrap;
using platform::kFilterAnisotropic;

uint32_t addressed(uint32_t state, uint32_t mode)
{
    state = withField(state, kAddressUShift, mode);
    state = withField(state, kAddressVShift, mode);
    return withField(state, kAddressWShift, mode);
}

}  // namespace

bool shareShaderParts(Hw::cShader& shader, const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    shader.share(vertexSource ? &vertexSource->vertexShader() : nullptr,
                 pixelSource ? &pixelSource->pixelShader() : nullptr);
    return shader.vertexShader().valid() && shader.pixelShader().valid();
}

// ---- Cut-out handles ----

bool CutoutHandles::bind(const Hw::cShader& shader)
{
    anisotropy = -1;
    return shader.findSampler(&sampler, "g_Sampler0") && shader.findConstant(&uvOffset, "g_uvOffset");
}

bool CutoutHandles::applyAnisotropy(int32_t level)
{
    if (level == anisotropy) return false;
    anisotropy = level;
    uint32_t s = withField(sampler.state, kAnisotropyShift, uint32_t(level), kAnisotropyMask);
    if (level != 1) {
        s = withField(s, kMinShift, kFilterAnisotropic);
        s = withField(s, kMagShift, kFilterAnisotropic);
    }
    sampler.state = s;
    return true;
}

// ---- Pass shaders ----

bool cPassShader::create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    return shareShaderParts(*this, vertexSource, pixelSource);
}

void cPassShader::release()
{
    Hw::clearCurrentShader();
    Hw::cShader::release();
}

void setCutoutSampler(CutoutHandles& handles, bool filter)
{
    handles.sampler.state = addressed(filter ? filtered(handles.sampler.state) : handles.sampler.state, kAddressWrap);
}

// ---- Direction velocity ----

cModelShaderDirectionVelocityMap::~cModelShaderDirectionVelocityMap()
{
    sampler_ = kResetSampler;
    vecRate_ = maskStart_ = maskEnd_ = kResetConstant;
}

bool cModelShaderDirectionVelocityMap::create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    shareShaderParts(*this, vertexSource, pixelSource);
    if (!findSampler(&sampler_, "g_Sampler0")) return false;
    sampler_.state = filtered(sampler_.state);
    return findConstant(&vecRate_, "g_VecRate") && findConstant(&maskStart_, "g_maskStart") &&
           findConstant(&maskEnd_, "g_maskEnd");
}

void cModelShaderDirectionVelocityMap::release()
{
    Hw::clearCurrentShader();
    sampler_ = kResetSampler;
    vecRate_ = maskStart_ = maskEnd_ = kResetConstant;
    Hw::cShader::release();
}

bool cModelShaderDirectionVelocityMap::setTexture(const Hw::cTexture* set, uint32_t index) const
{
    const Hw::cTextureInstance* entry = set ? set->getEntry(index) : nullptr;
    return entry && Hw::setSamplerTexture(&sampler_, entry->texture);
}

void cModelShaderDirectionVelocityMap::setFirstVector(const float v[4])
{
    for (int i = 0; i < 4; ++i) first_[i] = v[i];
}
void cModelShaderDirectionVelocityMap::setSecondVector(const float v[4])
{
    for (int i = 0; i < 4; ++i) second_[i] = v[i];
}
void cModelShaderDirectionVelocityMap::setScalars(float first, float second)
{
    firstScalar_ = first;
    secondScalar_ = second;
}

bool cModelShaderDirectionVelocityMap::uploadVectors()
{
    float product[4];
    for (int i = 0; i < 4; ++i) product[i] = first_[i] * second_[i];
    const Hw::ShaderConstantHandle p{1, kProductRegister, 1}, a{1, kFirstScalarRegister, 1},
        b{1, kSecondScalarRegister, 1};
    const bool ok = Hw::setShaderConstantF(&p, product, 4) & Hw::setShaderConstantF(&a, &firstScalar_, 1) &
                    Hw::setShaderConstantF(&b, &secondScalar_, 1);
    for (int i = 0; i < 4; ++i) first_[i] = second_[i] = 0.0f;
    firstScalar_ = secondScalar_ = 0.0f;
    return ok;
}

// ---- Stealth and velvet ----

cModelShaderStealth::~cModelShaderStealth() { sampler_ = kResetSampler; }

bool cModelShaderStealth::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    if (!vertex || !pixel || !Hw::cShader::create(*vertex, *pixel)) return false;
    if (!findSampler(&sampler_, "Color_1_sampler")) return false;
    sampler_.state = addressed(filtered(sampler_.state), kAddressClamp);
    return true;
}

void cModelShaderStealth::release()
{
    sampler_ = kResetSampler;
    Hw::cShader::release();
}

cModelShaderVelvet::~cModelShaderVelvet() { sampler_ = kResetSampler; }

bool cModelShaderVelvet::create(const Hw::ShaderCode* vertex, const Hw::ShaderCode* pixel)
{
    return vertex && pixel && Hw::cShader::create(*vertex, *pixel);
}

void cModelShaderVelvet::release()
{
    sampler_ = kResetSampler;
    Hw::cShader::release();
}
