#include "hw/device/ShaderPreset.h"

#include "hw/device/Texture.h"
#include "platform/gfx.h"

namespace Hw {

cVertexFormatP g_VertexFormatP;
cVertexFormatPV g_VertexFormatPV;
cVertexFormatPT g_VertexFormatPT;
cVertexFormatPG g_VertexFormatPG;

cShaderPF g_ShaderPF;
cShaderPF g_ShaderRotPF;
cShaderPFV g_ShaderPFV;
cShaderPFT g_ShaderPFT;
cShaderPFT g_ShaderPFTAlpha;
cShaderPFTyuv g_ShaderPFTyuv;
cShaderPFTyuva g_ShaderPFTyuva;
cShaderCharacter g_ShaderCharacter;
cShaderPG g_ShaderPG;

const PresetFiles kPresetFiles[kPresetCount] = {
    {&g_ShaderPF, "hwshaderpf.vso", "hwshaderpf.pso"},
    {&g_ShaderRotPF, "hwshaderrotpf.vso", "hwshaderpf.pso"},
    {&g_ShaderPFV, "hwshaderpfv.vso", "hwshaderpfv.pso"},
    {&g_ShaderPFT, "hwshaderpft.vso", "hwshaderpft.pso"},
    {&g_ShaderPFTAlpha, "hwshaderpft.vso", "hwshaderpftalp.pso"},
    {&g_ShaderPFTyuv, "hwshaderpftyuv.vso", "hwshaderpftyuv.pso"},
    {&g_ShaderPFTyuva, "hwshaderpftyuva.vso", "hwshaderpftyuva.pso"},
    {&g_ShaderCharacter, "hwshadercharacter.vso", "hwshadercharacter.pso"},
    {&g_ShaderPG, "hwshaderpg.vso", "hwshaderpg.pso"},
};

namespace {

using namespace platform;

constexpr VertexElement kElementsP[] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0}, kDeclEnd};
constexpr VertexElement kElementsPV[] = {{0, 0, kDeclFloat4, 0, kUsagePosition, 0}, kDeclEnd};
constexpr VertexElement kElementsPT[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0}, {1, 0, kDeclFloat2, 0, kUsageTexCoord, 0}, kDeclEnd};
constexpr VertexElement kElementsPG[] = {
    {0, 0, kDeclFloat3, 0, kUsagePosition, 0}, {1, 0, kDeclUbyte4N, 0, kUsageColor, 0}, kDeclEnd};

// Packed sampler-state fields.
constexpr uint32_t kFilterLinear = 2, kFilterAnisotropic = 3;

}  // namespace

uint32_t presetSamplerState(uint32_t state)
{
    const uint32_t anisotropy = (state >> 24) & 0x1F;
    const uint32_t filter = anisotropy != 1 ? kFilterAnisotropic : kFilterLinear;
    state &= ~0xFFFu;
    return state | filter | (kFilterLinear << 4) | (filter << 8);
}

namespace {

bool bindEntry(const SamplerHandle& handle, const cTextureInstance* entry)
{
    return setSamplerTexture(&handle, entry ? entry->texture : nullptr);
}

const cTextureInstance* entryZero(const cTexture* texture) { return texture ? texture->getEntry(0) : nullptr; }

}  // namespace

bool cVertexFormatP::create() { return cVertexFormat::create(kElementsP); }
bool cVertexFormatPV::create() { return cVertexFormat::create(kElementsPV); }
bool cVertexFormatPT::create() { return cVertexFormat::create(kElementsPT); }
bool cVertexFormatPG::create() { return cVertexFormat::create(kElementsPG); }

bool createBasicVertexFormats()
{
    return g_VertexFormatP.create() && g_VertexFormatPV.create() && g_VertexFormatPT.create() &&
           g_VertexFormatPG.create();
}

void releaseBasicVertexFormats()
{
    g_VertexFormatPG.release();
    g_VertexFormatPT.release();
    g_VertexFormatPV.release();
    g_VertexFormatP.release();
}

void argbToFloat4(uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// ---- Base ----

bool cShaderPreset::initialize(const ShaderCode* vertex, const ShaderCode* pixel)
{
    if (!vertex || !pixel) return false;
    if (!createVertexShader(*vertex) || !createPixelShader(*pixel)) return false;
    return findConstant(&viewProj_, "g_ViewProjMatrix") && findConstant(&world_, "g_WorldMatrix") &&
           findConstant(&colour_, "g_MatrialColor");
}

void cShaderPreset::release()
{
    viewProj_ = world_ = colour_ = ShaderConstantHandle{};
    cShader::release();
}

bool cShaderPreset::setColour(uint32_t argb) const
{
    float c[4];
    argbToFloat4(argb, c);
    return setShaderConstantF(&colour_, c, 4);
}

bool cShaderPreset::resolveSampler(SamplerHandle* handle, const char* name) const
{
    if (!findSampler(handle, name)) return false;
    handle->state = presetSamplerState(handle->state);
    return true;
}

// ---- Derived ----

bool cShaderPFV::initialize(const ShaderCode* vertex, const ShaderCode* pixel)
{
    return cShaderPreset::initialize(vertex, pixel) && findConstant(&outline_, "g_OutLineColor");
}

bool cShaderPFV::setOutlineColour(uint32_t argb) const
{
    float c[4];
    argbToFloat4(argb, c);
    return setShaderConstantF(&outline_, c, 4);
}

bool cShaderPFT::initialize(const ShaderCode* vertex, const ShaderCode* pixel)
{
    return cShaderPreset::initialize(vertex, pixel) && resolveSampler(&sampler_, "g_Sampler0");
}

void cShaderPFT::release()
{
    sampler_ = SamplerHandle{};
    cShaderPreset::release();
}

bool cShaderPFT::setTexture(const cTextureInstance* entry) const { return bindEntry(sampler_, entry); }

bool cShaderPFTyuv::initialize(const ShaderCode* vertex, const ShaderCode* pixel)
{
    return cShaderPreset::initialize(vertex, pixel) && resolveSampler(&samplers_[0], "g_Sampler0") &&
           resolveSampler(&samplers_[1], "g_Sampler1") && resolveSampler(&samplers_[2], "g_Sampler2");
}

void cShaderPFTyuv::release()
{
    for (SamplerHandle& s : samplers_) s = SamplerHandle{};
    cShaderPreset::release();
}

bool cShaderPFTyuv::setTextures(const cTexture* const* planes) const
{
    bool ok = planes != nullptr;
    for (int i = 0; ok && i < 3; ++i) ok = bindEntry(samplers_[i], entryZero(planes[i]));
    return ok;
}

bool cShaderPFTyuva::initialize(const ShaderCode* vertex, const ShaderCode* pixel)
{
    return cShaderPreset::initialize(vertex, pixel) && resolveSampler(&samplers_[0], "g_Sampler0") &&
           resolveSampler(&samplers_[1], "g_Sampler1") && resolveSampler(&samplers_[2], "g_Sampler2") &&
           resolveSampler(&samplers_[3], "g_Sampler3");
}

void cShaderPFTyuva::release()
{
    for (SamplerHandle& s : samplers_) s = SamplerHandle{};
    cShaderPreset::release();
}

bool cShaderPFTyuva::setTextures(const cTexture* const* planes) const
{
    bool ok = planes != nullptr;
    for (int i = 0; ok && i < 4; ++i) ok = bindEntry(samplers_[i], entryZero(planes[i]));
    return ok;
}

bool cShaderCharacter::initialize(const ShaderCode* vertex, const ShaderCode* pixel)
{
    if (!cShaderPreset::initialize(vertex, pixel) || !resolveSampler(&sampler_, "g_Sampler0")) return false;
    if (!findConstant(&uvPos_, "g_UVPos")) uvPos_ = ShaderConstantHandle{};
    return true;
}

void cShaderCharacter::release()
{
    uvPos_ = ShaderConstantHandle{};
    sampler_ = SamplerHandle{};
    cShaderPreset::release();
}

bool cShaderCharacter::setTexture(const cTexture* texture, uint32_t entry) const
{
    return bindEntry(sampler_, texture ? texture->getEntry(entry) : nullptr);
}

cMatrix pixelProjection(float width, float height)
{
    cMatrix m{};
    m.m[0][0] = width > 0 ? 2.0f / width : 0.0f;
    m.m[1][1] = height > 0 ? -2.0f / height : 0.0f;
    m.m[2][2] = 1.0f;
    m.m[3][0] = -1.0f;
    m.m[3][1] = 1.0f;
    m.m[3][3] = 1.0f;
    return m;
}

void setPresetViewProj(const cMatrix& matrix)
{
    for (const PresetFiles& p : kPresetFiles) p.preset->setViewProj(matrix);
}

void releaseShaderPresets()
{
    for (const PresetFiles& p : kPresetFiles) p.preset->release();
}

}  // namespace Hw
