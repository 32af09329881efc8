#include "hw/shader/UIShader.h"

#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "hw/shader/ModelShader.h"
#include "platform/gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using namespace ModelSamplerState;
using H = UIHandle;

constexpr uint32_t kTexValidAlphaOnly = 0x8000000u;

constexpr H offsets(int i) { return H(int(H::TexelOffsets0) + i); }
constexpr H weights(int i) { return H(int(H::TexelWeights0) + i); }

uint32_t addressed(uint32_t state, uint32_t mode)
{
    state = withField(state, kAddressUShift, mode);
    state = withField(state, kAddressVShift, mode);
    return withField(state, kAddressWShift, mode);
}

// Anisotropy 1, all three filters POINT, the addressing given.
uint32_t pointState(uint32_t state, uint32_t address)
{
    state = withField(state, kAnisotropyShift, 1, kAnisotropyMask);
    state = withField(state, kMinShift, platform::kFilterPoint);
    state = withField(state, kMipShift, platform::kFilterPoint);
    state = withField(state, kMagShift, platform::kFilterPoint);
    return addressed(state, address);
}

// ---- Handle lists ----

constexpr UIHandleName kFont[] = {{"g_WorldMatrix", H::WorldMatrix}, {"g_Color", H::Color},
                                  {"g_HalfPixel", H::HalfPixel},     {"g_addPos", H::AddPos},
                                  {"g_param", H::Param},             {"g_ZSortOffset", H::ZSortOffset},
                                  {"g_Sampler0", H::Sampler0},       {"g_Sampler1", H::Sampler1}};
constexpr UIHandleName kFontBlend[] = {{"g_WorldMatrix", H::WorldMatrix}, {"g_Color", H::Color},
                                       {"g_HalfPixel", H::HalfPixel},     {"g_addPos", H::AddPos},
                                       {"g_param", H::Param},             {"g_Sampler0", H::Sampler0},
                                       {"g_Sampler1", H::Sampler1},       {"g_Sampler2", H::Sampler2}};
constexpr UIHandleName kFontCustomObj[] = {
    {"g_WorldMatrix", H::WorldMatrix}, {"g_Color", H::Color},           {"g_HalfPixel", H::HalfPixel},
    {"g_addPos", H::AddPos},           {"g_param", H::Param},           {"g_ZSortOffset", H::ZSortOffset},
    {"g_RedOffset", H::RedOffset},     {"g_Grid3DOffset", H::Grid3DOffset}, {"g_GridScale", H::GridScale},
    {"g_Sampler0", H::Sampler0},       {"g_Sampler1", H::Sampler1},     {"g_Sampler2", H::Sampler2}};
constexpr UIHandleName kFontCustomObjLight[] = {
    {"g_WorldMatrix", H::WorldMatrix}, {"g_Color", H::Color},   {"g_HalfPixel", H::HalfPixel},
    {"g_addPos", H::AddPos},           {"g_param", H::Param},   {"g_ZSortOffset", H::ZSortOffset},
    {"g_RedOffset", H::RedOffset},     {"g_Sampler0", H::Sampler0}, {"g_Sampler1", H::Sampler1}};

constexpr UIHandleName kUIBase[] = {
    {"g_WorldMatrix", H::WorldMatrix},   {"g_Color", H::Color},       {"g_UVOffset", H::UVOffset},
    {"g_HalfPixel", H::HalfPixel},       {"g_TexValidRate", H::TexValidRate},
    {"g_ColorAddRate", H::ColorAddRate}, {"g_param", H::Param},       {"g_ZSortOffset", H::ZSortOffset},
    {"g_Sampler0", H::Sampler0},         {"g_Sampler1", H::Sampler1}};
constexpr UIHandleName kUIBlend[] = {
    {"g_WorldMatrix", H::WorldMatrix},   {"g_Color", H::Color},     {"g_UVOffset", H::UVOffset},
    {"g_HalfPixel", H::HalfPixel},       {"g_TexValidRate", H::TexValidRate},
    {"g_ColorAddRate", H::ColorAddRate}, {"g_param", H::Param},     {"g_Sampler0", H::Sampler0},
    {"g_Sampler1", H::Sampler1},         {"g_Sampler2", H::Sampler2}};
constexpr UIHandleName kUIBlackAlpha[] = {
    {"g_WorldMatrix", H::WorldMatrix},   {"g_Color", H::Color},         {"g_UVOffset", H::UVOffset},
    {"g_HalfPixel", H::HalfPixel},       {"g_TexValidRate", H::TexValidRate},
    {"g_ColorAddRate", H::ColorAddRate}, {"g_ZSortOffset", H::ZSortOffset}, {"g_Sampler0", H::Sampler0},
    {"g_Sampler1", H::Sampler1}};
constexpr UIHandleName kUIGauss[] = {
    {"g_WorldMatrix", H::WorldMatrix},   {"g_Color", H::Color},           {"g_TotalOffset", H::TotalOffset},
    {"g_TexelOffsets0", offsets(0)},     {"g_TexelOffsets1", offsets(1)}, {"g_TexelOffsets2", offsets(2)},
    {"g_TexelOffsets3", offsets(3)},     {"g_TexelOffsets4", offsets(4)}, {"g_TexelOffsets5", offsets(5)},
    {"g_TexelOffsets6", offsets(6)},     {"g_TexelOffsets7", offsets(7)}, {"g_TexelWeights0", weights(0)},
    {"g_TexelWeights1", weights(1)},     {"g_TexelWeights2", weights(2)}, {"g_TexelWeights3", weights(3)},
    {"g_TexelWeights4", weights(4)},     {"g_TexelWeights5", weights(5)}, {"g_TexelWeights6", weights(6)},
    {"g_TexelWeights7", weights(7)},     {"g_Sampler0", H::Sampler0}};
constexpr UIHandleName kUIPunchThrough[] = {{"g_WorldMatrix", H::WorldMatrix}, {"g_color", H::Color},
                                            {"g_halfPixel", H::HalfPixel},     {"g_Threshold", H::Threshold},
                                            {"g_sampler0", H::Sampler0},       {"g_sampler1", H::Sampler1}};
constexpr UIHandleName kUIColorSlide[] = {
    {"g_WorldMatrix", H::WorldMatrix},   {"g_Color", H::Color},         {"g_RedOffset", H::RedOffset},
    {"g_GreenOffset", H::GreenOffset},   {"g_BlueOffset", H::BlueOffset}, {"g_HalfPixel", H::HalfPixel},
    {"g_TexValidRate", H::TexValidRate}, {"g_ColorAddRate", H::ColorAddRate}, {"g_Sampler0", H::Sampler0},
    {"g_Sampler1", H::Sampler1}};
constexpr UIHandleName kUICustomObj[] = {
    {"g_WorldMatrix", H::WorldMatrix},   {"g_Color", H::Color},           {"g_UVOffset", H::UVOffset},
    {"g_HalfPixel", H::HalfPixel},       {"g_TexValidRate", H::TexValidRate},
    {"g_ColorAddRate", H::ColorAddRate}, {"g_param", H::Param},           {"g_ZSortOffset", H::ZSortOffset},
    {"g_RedOffset", H::RedOffset},       {"g_Grid3DOffset", H::Grid3DOffset}, {"g_GridScale", H::GridScale},
    {"g_Sampler0", H::Sampler0},         {"g_Sampler1", H::Sampler1},     {"g_Sampler2", H::Sampler2}};
constexpr UIHandleName kUICustomObjLight[] = {
    {"g_WorldMatrix", H::WorldMatrix},   {"g_Color", H::Color},           {"g_UVOffset", H::UVOffset},
    {"g_HalfPixel", H::HalfPixel},       {"g_TexValidRate", H::TexValidRate},
    {"g_ColorAddRate", H::ColorAddRate}, {"g_param", H::Param},           {"g_ZSortOffset", H::ZSortOffset},
    {"g_RedOffset", H::RedOffset},       {"g_Sampler0", H::Sampler0},     {"g_Sampler1", H::Sampler1}};
constexpr UIHandleName kUICustomObjModelRadio[] = {
    {"g_WorldMatrix", H::WorldMatrix}, {"g_UVOffset", H::UVOffset},   {"g_HalfPixel", H::HalfPixel},
    {"g_ZSortOffset", H::ZSortOffset}, {"g_RedOffset", H::RedOffset}, {"g_LineRate", H::LineRate},
    {"g_Sampler0", H::Sampler0},       {"g_Sampler1", H::Sampler1},   {"g_Sampler2", H::Sampler2},
    {"g_Color", H::Color},             {"g_OverlayPower", H::OverlayPower}};

template <size_t N>
constexpr int countOf(const UIHandleName (&)[N])
{
    return int(N);
}

}  // namespace

#define UI_NAMES(list) list, countOf(list)

const char* const kFontShaderPrograms[kFontShaderCount] = {
    "fontshader",          "fontoverlayshader",   "fontdodgeshader",
    "fontscreenshader",    "fontcustomobjshader", "fontcustomobjlightshader"};
const char* const kUIShaderPrograms[kUIShaderCount] = {"uibaseshader",
                                                       "uioverlayshader",
                                                       "uidodgeshader",
                                                       "uiscreenshader",
                                                       "uiblackalphashader",
                                                       "uigaussshader",
                                                       "uipunchthrough",
                                                       "uicolorslideshader",
                                                       "uicustomobjshader",
                                                       "uicustomobjblackalphashader",
                                                       "uicustomobjlightshader",
                                                       "uicustomobjlightblackalphashader",
                                                       "uicustomobjmodelradioshader"};

uint32_t uiFilterState(uint32_t state, uint32_t mode)
{
    if (mode != kUIFilterKeep) {
        if (mode == kUIFilterPoint) state = withField(state, kAnisotropyShift, 1, kAnisotropyMask);
        const uint32_t minMag =
            field(state, kAnisotropyShift, kAnisotropyMask) != 1 ? platform::kFilterAnisotropic : mode;
        state = withField(state, kMinShift, minMag);
        state = withField(state, kMagShift, minMag);
        state = withField(state, kMipShift, mode);
    }
    state = addressed(state, platform::kAddressWrap);
    return withField(state, kAnisotropyShift, 1, kAnisotropyMask);
}

// ---- The shared machinery ----

cUIShaderBase::cUIShaderBase(const UIHandleName* names, int count, bool alwaysWriteWorld)
    : names_(names), nameCount_(count), alwaysWriteWorld_(alwaysWriteWorld)
{
    resetHandles();
}

cUIShaderBase::~cUIShaderBase() { resetHandles(); }

void cUIShaderBase::resetHandles()
{
    std::fill(std::begin(constants_), std::end(constants_), kResetConstant);
    std::fill(std::begin(samplers_), std::end(samplers_), kResetSampler);
}

bool cUIShaderBase::create(const Hw::ShaderCode& vertex, const Hw::ShaderCode& pixel)
{
    if (!Hw::cShader::create(vertex, pixel)) return false;
    for (int i = 0; i < nameCount_; ++i) {
        const UIHandleName& n = names_[i];
        const bool found = n.role >= H::Sampler0
                               ? findSampler(&samplers_[int(n.role) - kUIConstantHandles], n.name)
                               : findConstant(&constants_[int(n.role)], n.name);
        if (!found) return false;
    }
    return true;
}

void cUIShaderBase::release()
{
    Hw::cShader::release();
    resetHandles();
}

bool cUIShaderBase::setWorld(const Hw::cMatrix& matrix) const
{
    const Hw::ShaderConstantHandle* h = &constants_[int(H::WorldMatrix)];
    return alwaysWriteWorld_ ? Hw::setShaderMatrixAlways(h, matrix) : Hw::setShaderMatrix(h, matrix);
}

bool cUIShaderBase::setGridScale(int32_t a, int32_t b) const
{
    const float v[2] = {float(Hw::getRenderTargetWidth()) / float(a), float(Hw::getRenderTargetHeight()) / float(b)};
    return write(H::GridScale, v, 2);
}

bool cUIShaderBase::setFontChannel(int32_t channel) const
{
    float v[3] = {0, 0, 0};
    if (channel >= 0 && channel <= 2) v[2 - channel] = 1.0f;
    return write(H::Param, v, 3);
}

bool cUIShaderBase::setUIChannel(int32_t channel) const
{
    float v[4] = {0, 0, 0, 0};
    v[channel == 1 || channel == 2 ? channel : 0] = 1.0f;
    return write(H::Param, v, 4);
}

bool cUIShaderBase::bind(int index, const Hw::cTextureInstance* texture) const
{
    return Hw::setSamplerTexture(&samplers_[index], texture ? texture->texture : nullptr);
}

bool cUIShaderBase::setTextureFiltered(int index, const Hw::cTextureInstance* texture, uint32_t mode)
{
    if (index < 0 || index >= kUISamplerHandles) return false;
    samplers_[index].state = uiFilterState(samplers_[index].state, mode);
    return bind(index, texture);
}

bool cUIShaderBase::setTextureValid(const Hw::cTextureInstance* texture, uint32_t mode, bool opaque)
{
    samplers_[0].state = uiFilterState(samplers_[0].state, mode);
    static constexpr float kOpaque[2][4] = {{1, 1, 1, 0}, {0, 0, 0, 1}};
    static constexpr float kAlphaOnly[2][4] = {{0, 0, 0, 1}, {1, 1, 1, 0}};
    static constexpr float kPlain[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    const uint32_t flags = texture ? texture->flags : 0;
    const float(*rates)[4] = opaque ? kOpaque : (flags & kTexValidAlphaOnly) ? kAlphaOnly : kPlain;
    const bool valid = write(H::TexValidRate, rates[0], 4);
    const bool add = write(H::ColorAddRate, rates[1], 4);
    return bind(0, texture) && valid && add;
}

bool cUIShaderBase::setTexturePlain(const Hw::cTextureInstance* texture)
{
    samplers_[2].state = pointState(samplers_[2].state, platform::kAddressWrap);
    return bind(2, texture);
}

bool cUIShaderBase::setTextureClamped(const Hw::cTextureInstance* texture)
{
    samplers_[2].state = pointState(samplers_[2].state, platform::kAddressClamp);
    return bind(2, texture);
}

// ---- Classes ----

cFontShader::cFontShader() : cUIShaderBase(UI_NAMES(kFont), false) {}
cFontOverlayShader::cFontOverlayShader() : cFontBlendShader(UI_NAMES(kFontBlend), false) {}
cFontDodgeShader::cFontDodgeShader() : cFontBlendShader(UI_NAMES(kFontBlend), false) {}
cFontScreenShader::cFontScreenShader() : cFontBlendShader(UI_NAMES(kFontBlend), false) {}
cFontCustomObjShader::cFontCustomObjShader() : cUIShaderBase(UI_NAMES(kFontCustomObj), false) {}
cFontCustomObjLightShader::cFontCustomObjLightShader() : cUIShaderBase(UI_NAMES(kFontCustomObjLight), false) {}

cUIBaseShader::cUIBaseShader() : cUIShaderBase(UI_NAMES(kUIBase), true) {}
cUIOverlayShader::cUIOverlayShader() : cUIBlendShader(UI_NAMES(kUIBlend), false) {}
cUIDodgeShader::cUIDodgeShader() : cUIBlendShader(UI_NAMES(kUIBlend), false) {}
cUIScreenShader::cUIScreenShader() : cUIBlendShader(UI_NAMES(kUIBlend), false) {}
cUIBlackAlphaShader::cUIBlackAlphaShader() : cUIShaderBase(UI_NAMES(kUIBlackAlpha), false) {}
cUIGaussShader::cUIGaussShader() : cUIShaderBase(UI_NAMES(kUIGauss), false) {}
cUIPunchThroughShader::cUIPunchThroughShader() : cUIShaderBase(UI_NAMES(kUIPunchThrough), true) {}
cUIColorSlideShader::cUIColorSlideShader() : cUIShaderBase(UI_NAMES(kUIColorSlide), false) {}
cUICustomObjShader::cUICustomObjShader() : cUICustomObjShaderBase(UI_NAMES(kUICustomObj), true) {}
cUICustomObjBlackAlphaShader::cUICustomObjBlackAlphaShader() : cUICustomObjShaderBase(UI_NAMES(kUICustomObj), true)
{
}
cUICustomObjLightShader::cUICustomObjLightShader() : cUICustomObjLightShaderBase(UI_NAMES(kUICustomObjLight), true)
{
}
cUICustomObjLightBlackAlphaShader::cUICustomObjLightBlackAlphaShader()
    : cUICustomObjLightShaderBase(UI_NAMES(kUICustomObjLight), true)
{
}
cUICustomObjModelRadioShader::cUICustomObjModelRadioShader()
    : cUIShaderBase(UI_NAMES(kUICustomObjModelRadio), true)
{
}

#undef UI_NAMES

// ---- Gaussian blur ----

GaussTaps computeGaussTaps(const Hw::cTextureInstance* texture, float sigma, bool vertical)
{
    GaussTaps t{};
    const float texelW = texture && texture->width > 0 ? 1.0f / float(texture->width) : 0.0f;
    const float texelH = texture && texture->height > 0 ? 1.0f / float(texture->height) : 0.0f;
    const float s2 = sigma * sigma;
    float sum = 0.0f;
    for (int i = 0; i < cUIGaussShader::kTaps; ++i) {
        const float x = float(2 * i + 1);
        t.offsets[i][0] = vertical ? 0.0f : -x * texelW;
        t.offsets[i][1] = vertical ? -x * texelH : 0.0f;
        t.weights[i] = s2 > 0.0f ? std::exp(-(x * x) / (2.0f * s2)) : 1.0f;
        sum += t.weights[i];
    }
    sum *= 2.0f;
    t.total[0] = vertical ? 0.0f : 16.0f * texelW;
    t.total[1] = vertical ? 16.0f * texelH : 0.0f;
    for (float& w : t.weights) w = sum > 0.0f ? w / sum : 0.0f;
    return t;
}

bool cUIGaussShader::setBlur(const Hw::cTextureInstance* texture, float sigma, bool vertical)
{
    const GaussTaps t = computeGaussTaps(texture, sigma, vertical);
    if (!write(H::TotalOffset, t.total, 2)) return false;
    for (int i = 0; i < kTaps; ++i)
        if (!write(offsets(i), t.offsets[i], 2) || !write(weights(i), &t.weights[i], 1)) return false;
    Hw::SamplerHandle& s = samplerHandle(0);
    const uint32_t minMag =
        field(s.state, kAnisotropyShift, kAnisotropyMask) != 1 ? platform::kFilterAnisotropic : platform::kFilterLinear;
    uint32_t state = withField(s.state, kMinShift, minMag);
    state = withField(state, kMagShift, minMag);
    state = withField(state, kMipShift, platform::kFilterLinear);
    state = addressed(state, platform::kAddressWrap);
    s.state = withField(state, kAnisotropyShift, 1, kAnisotropyMask);
    return bind(0, texture);
}

// ---- Matrix palette ----

bool uploadMatrixPalette(const Hw::cMatrix* matrices, uint32_t count)
{
    count = std::min(count, kMatrixPaletteMax);
    if (count == 0) return true;
    if (!matrices) return false;
    float staging[kMatrixPaletteMax * 12];
    for (uint32_t k = 0; k < count; ++k)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) staging[k * 12 + r * 4 + c] = matrices[k].m[c][r];
    const uint32_t floats = count * 12;
    if (Hw::isVertexConstantCached(kMatrixPaletteRegister, staging, floats)) return true;
    float* shadow = Hw::vertexConstantShadow() + kMatrixPaletteRegister * 4;
    std::memcpy(shadow, staging, floats * sizeof(float));
    return Hw::setVertexShaderConstantF(kMatrixPaletteRegister, shadow, floats);
}
