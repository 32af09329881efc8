#include "hw/shader/GBufferShader.h"

#include "platform/gfx.h"

#include <cstring>

namespace {

using namespace ModelSamplerState;
using platform::kAddressClamp;
using platform::kAddressWrap;
using platform::kFilterLinear;
using platform::kFilterNone;
using platform::kFilterPoint;
using K = GBufferSamplerKind;
using A = GBufferAddress;

const char* const kSamplerNames[cModelShaderGBuffer::kSamplerSlots] = {
    "g_Color_1_sampler", "g_Color_2_sampler", "g_Normalmap_sampler", "g_Normalmap2_sampler",
    "g_MaskSampler",     "g_OcclusionSampler", "g_CubeSampler",      "g_CubeSampler2",
    "g_SpePowSampler",   "g_wightmap_sampler", "g_incidence_sampler",
};
const char* const kConstantNames[cModelShaderGBuffer::kConstantSlots] = {
    "g_specParam", "g_normalmapRate", "g_ambientRate", "g_cubeParam", "g_otherParam", "g_lightDir", "g_All_Offset",
    nullptr,       nullptr,           "g_ColorEnhance", nullptr,     "g_GroundHemisphereColor", "g_SkyHemisphereColor",
};
constexpr const char* kNormalBlend = "g_NormalBlendSampler";

template <size_t S, size_t C>
constexpr GBufferLayout layoutOf(const GBufferSamplerBind (&s)[S], const int8_t (&c)[C])
{
    return {s, int(S), c, int(C)};
}
template <size_t S>
constexpr GBufferLayout layoutOf(const GBufferSamplerBind (&s)[S])
{
    return {s, int(S), nullptr, 0};
}

// Binding tables, one per class, in binding order.
constexpr GBufferSamplerBind kPlainS[] = {{0, nullptr, K::Filtered, A::Wrap}, {2, nullptr, K::Filtered, A::Wrap}};
constexpr int8_t kPlainC[] = {1, 2, 4, 5, 6, 9};
constexpr GBufferSamplerBind kEyeS[] = {{0, nullptr, K::Filtered, A::Wrap},       {2, nullptr, K::Filtered, A::Wrap},
                                        {4, nullptr, K::Filtered, A::Wrap},       {5, nullptr, K::Filtered, A::Wrap},
                                        {6, nullptr, K::FilteredNoMip, A::Clamp}, {8, nullptr, K::PointNoMip, A::Clamp}};
constexpr int8_t kEyeC[] = {0, 1, 2, 3, 4, 5, 6};
constexpr GBufferSamplerBind kDvS[] = {{6, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr int8_t kDvC[] = {3};
constexpr GBufferSamplerBind kDv2S[] = {{0, nullptr, K::Filtered, A::Wrap}};
constexpr int8_t kDv2C[] = {2};
constexpr int8_t kSkinC[] = {0, 1, 2, 5, 6};
constexpr GBufferSamplerBind kSkinS[] = {{0, nullptr, K::Filtered, A::Wrap},
                                         {2, nullptr, K::Filtered, A::Wrap},
                                         {5, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr GBufferSamplerBind kSkin2S[] = {{0, nullptr, K::Filtered, A::Wrap},
                                          {2, nullptr, K::Filtered, A::Wrap},
                                          {10, nullptr, K::Filtered, A::Wrap},
                                          {5, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr GBufferSamplerBind kFaS[] = {{0, nullptr, K::Filtered, A::Wrap}, {2, nullptr, K::Filtered, A::Wrap},
                                       {3, nullptr, K::Filtered, A::Wrap}, {9, nullptr, K::Filtered, A::Wrap},
                                       {5, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr GBufferSamplerBind kFaiS[] = {{0, nullptr, K::Filtered, A::Wrap},  {2, nullptr, K::Filtered, A::Wrap},
                                        {3, nullptr, K::Filtered, A::Wrap},  {9, nullptr, K::Filtered, A::Wrap},
                                        {10, nullptr, K::Filtered, A::Wrap}, {5, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr GBufferSamplerBind kFaaS[] = {{0, nullptr, K::Filtered, A::Wrap},       {2, nullptr, K::Filtered, A::Wrap},
                                        {3, nullptr, K::Filtered, A::Wrap},       {9, nullptr, K::Filtered, A::Wrap},
                                        {10, nullptr, K::Filtered, A::Wrap},      {6, kNormalBlend, K::Filtered, A::Wrap},
                                        {1, nullptr, K::PointTable, A::Clamp},    {5, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr GBufferSamplerBind kNormal2CubeS[] = {{0, nullptr, K::Filtered, A::Wrap},
                                                {2, nullptr, K::Filtered, A::Wrap},
                                                {3, nullptr, K::Filtered, A::Wrap},
                                                {6, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr int8_t kNormal2CubeC[] = {1, 2, 3, 4, 5, 6};
constexpr GBufferSamplerBind kCnsMaskS[] = {{0, nullptr, K::Filtered, A::Wrap}};
constexpr int8_t kCnsMaskC[] = {2, 6};
constexpr GBufferSamplerBind kEvCubeS[] = {{0, nullptr, K::Filtered, A::Wrap},
                                           {2, nullptr, K::Filtered, A::Wrap},
                                           {5, nullptr, K::FilteredNoMip, A::Clamp},
                                           {6, nullptr, K::FilteredNoMip, A::Clamp},
                                           {7, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr GBufferSamplerBind kEvCubeFaS[] = {{0, nullptr, K::Filtered, A::Wrap},       {2, nullptr, K::Filtered, A::Wrap},
                                             {3, nullptr, K::Filtered, A::Wrap},       {9, nullptr, K::Filtered, A::Wrap},
                                             {5, nullptr, K::FilteredNoMip, A::Clamp}, {6, nullptr, K::FilteredNoMip, A::Clamp},
                                             {7, nullptr, K::FilteredNoMip, A::Clamp}};
constexpr GBufferSamplerBind kEvCubeFaaS[] = {
    {0, nullptr, K::Filtered, A::Wrap},       {2, nullptr, K::Filtered, A::Wrap},
    {3, nullptr, K::Filtered, A::Wrap},       {9, nullptr, K::Filtered, A::Wrap},
    {5, nullptr, K::FilteredNoMip, A::Clamp}, {6, nullptr, K::FilteredNoMip, A::Clamp},
    {7, nullptr, K::FilteredNoMip, A::Clamp}, {1, kNormalBlend, K::Filtered, A::Wrap}};

bool bindSampler(cModelShaderGBuffer& shader, const GBufferSamplerBind& b)
{
    Hw::SamplerHandle& h = shader.samplerSlot(b.slot);
    if (!shader.findSampler(&h, b.name ? b.name : kSamplerNames[b.slot])) return false;
    h.state = gbufferSamplerState(h.state, b.kind, b.address);
    return true;
}

bool bindConstant(cModelShaderGBuffer& shader, int slot)
{
    return shader.findConstant(&shader.constantSlot(slot), kConstantNames[slot]);
}

// The bits of letter `c` at code position `position` (0-4); false for a
// letter that position does not use.
bool letterBits(int position, char c, uint32_t* bits)
{
    using namespace GBufferFeature;
    struct Letter {
        int position;
        char c;
        uint32_t bits;
    };
    static constexpr Letter kLetters[] = {
        {0, 'x', kLightDir | kNormalRate | kNormalMap}, {0, 's', 0}, {0, 'w', kNormalRate | kNormalMap},
        {1, 'x', 0},
        {2, 'x', 0}, {2, 'c', kCube}, {2, 'm', kMask}, {2, 'd', kCube | kMask},
        {3, 'd', kSpecular | kNormalRate | kOcclusion}, {3, 's', kSpecular}, {3, 'o', kNormalRate | kOcclusion},
        {3, 'x', 0},
        {4, 'x', 0}, {4, 'b', kColor2},
    };
    for (const Letter& l : kLetters)
        if (l.position == position && l.c == c) {
            *bits = l.bits;
            return true;
        }
    return false;
}

}  // namespace

namespace GBufferLayouts {
const GBufferLayout kPlain = layoutOf(kPlainS, kPlainC), kEye = layoutOf(kEyeS, kEyeC), kDv = layoutOf(kDvS, kDvC),
                    kDv2 = layoutOf(kDv2S, kDv2C), kSkin = layoutOf(kSkinS, kSkinC),
                    kSkin2 = layoutOf(kSkin2S, kSkinC), kFa = layoutOf(kFaS, kSkinC), kFai = layoutOf(kFaiS, kSkinC),
                    kFaa = layoutOf(kFaaS, kSkinC), kNormal2Cube = layoutOf(kNormal2CubeS, kNormal2CubeC),
                    kCnsMask = layoutOf(kCnsMaskS, kCnsMaskC), kEvCube = layoutOf(kEvCubeS),
                    kEvCubeFa = layoutOf(kEvCubeFaS), kEvCubeFaa = layoutOf(kEvCubeFaaS);
}  // namespace GBufferLayouts

// The static instances.
cModelShaderGBuffer g_ModelShaderGBuffer[kGBufferPlainInstances];
cModelShaderGBufferFeature g_ModelShaderGBufferBlend;
cModelShaderGBufferFeature g_ModelShaderGBufferScreenNormal;
cModelShaderGBufferFeature g_ModelShaderGBufferScr;
cModelShaderGBufferFeature g_ModelShaderGBufferScr_I;
cModelShaderGBufferEye g_ModelShaderGBufferEye[2];
cModelShaderGBufferDv g_ModelShaderGBufferDv;
cModelShaderGBufferDv2 g_ModelShaderGBufferDv2;
cModelShaderGBufferSkin g_ModelShaderGBufferSkin;
cModelShaderGBufferSkin2 g_ModelShaderGBufferSkin2;
cModelShaderGBufferFa g_ModelShaderGBufferFa;
cModelShaderGBufferFai g_ModelShaderGBufferFai;
cModelShaderGBufferFaa g_ModelShaderGBufferFaa;
cModelShaderGBufferNormal2Cube g_ModelShaderGBufferNormal2Cube[2];
cModelShaderGBufferCnsMask g_ModelShaderGBufferCnsMask[3];
cModelShaderGBufferEvCube g_ModelShaderGBufferEvCube[2];
cModelShaderGBufferEvCubeFa g_ModelShaderGBufferEvCubeFa;
cModelShaderGBufferEvCubeFaa g_ModelShaderGBufferEvCubeFaa;

const char* gbufferSamplerName(int slot)
{
    return slot >= 0 && slot < cModelShaderGBuffer::kSamplerSlots ? kSamplerNames[slot] : nullptr;
}
const char* gbufferConstantName(int slot)
{
    return slot >= 0 && slot < cModelShaderGBuffer::kConstantSlots ? kConstantNames[slot] : nullptr;
}

uint32_t gbufferSamplerState(uint32_t state, GBufferSamplerKind kind, GBufferAddress address)
{
    switch (kind) {
    case K::Filtered:
    case K::FilteredNoMip:
        state = withField(state, kMinShift, kFilterLinear);
        state = withField(state, kMagShift, kFilterLinear);
        state = withField(state, kMipShift, kind == K::Filtered ? kFilterLinear : kFilterNone);
        break;
    case K::PointTable:
    case K::PointNoMip:
        state = withField(state, kMinShift, kFilterPoint);
        state = withField(state, kMagShift, kFilterPoint);
        state = withField(state, kMipShift, kind == K::PointTable ? kFilterPoint : kFilterNone);
        state = withField(state, kAnisotropyShift, 1, kAnisotropyMask);
        break;
    }
    state = withField(state, kAddressUShift, address == A::Clamp ? kAddressClamp : kAddressWrap);
    state = withField(state, kAddressVShift, address == A::Clamp ? kAddressClamp : kAddressWrap);
    return withField(state, kAddressWShift, address == A::Wrap ? kAddressWrap : kAddressClamp);
}

bool GBufferFeature::maskOfVariant(const char* pixelName, uint32_t* mask)
{
    if (!pixelName || !mask) return false;
    const char* code = nullptr;
    if (std::strncmp(pixelName, "gbufferacc_", 11) == 0)
        code = pixelName + 11;
    else if (std::strncmp(pixelName, "gbuffer_", 8) == 0)
        code = pixelName + 8;
    if (!code || std::strlen(code) != 5) return false;
    uint32_t m = kHemisphere;
    for (int i = 0; i < 5; ++i) {
        uint32_t bits = 0;
        if (!letterBits(i, code[i], &bits)) return false;
        m |= bits;
    }
    *mask = m;
    return true;
}

bool createGBufferLayout(cModelShaderGBuffer& shader, const Hw::cShader* vertexSource,
                         const Hw::cShader* pixelSource, const GBufferLayout& layout)
{
    shader.share(vertexSource ? &vertexSource->vertexShader() : nullptr,
                 pixelSource ? &pixelSource->pixelShader() : nullptr);
    for (int i = 0; i < layout.samplerCount; ++i)
        if (!bindSampler(shader, layout.samplers[i])) return false;
    for (int i = 0; i < layout.constantCount; ++i)
        if (!bindConstant(shader, layout.constants[i])) return false;
    return true;
}

bool cModelShaderGBuffer::create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)
{
    return createGBufferLayout(*this, vertexSource, pixelSource, GBufferLayouts::kPlain);
}

bool cModelShaderGBufferFeature::create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource,
                                        uint32_t mask)
{
    using namespace GBufferFeature;
    mask_ = mask;
    share(vertexSource ? &vertexSource->vertexShader() : nullptr,
          pixelSource ? &pixelSource->pixelShader() : nullptr);
    const auto on = [mask](uint32_t bits) { return (mask & bits) != 0; };
    // Samplers in slot order: 0-5 wrap-2D, 6 clamp.
    struct Want {
        int8_t slot;
        bool bound;
    };
    const Want samplers[] = {{0, true},
                             {1, on(kColor2)},
                             {2, on(kNormalMap)},
                             {4, on(kMask) && on(kSpecular | kCube)},
                             {5, on(kOcclusion)},
                             {6, on(kCube)}};
    for (const Want& w : samplers) {
        if (!w.bound) continue;
        if (!bindSampler(*this, {w.slot, nullptr, K::Filtered, w.slot == 6 ? A::Clamp : A::Wrap2D})) return false;
        if (w.slot == 4) samplerSlot(4).state &= ~(1u << 31);  // mask values are linear
    }
    const Want constants[] = {{0, on(kSpecular)},
                              {1, on(kLightDir) && on(kNormalRate)},
                              {2, true},
                              {3, on(kCube)},
                              {4, true},
                              {5, on(kLightDir)},
                              {6, true},
                              {9, true}};
    for (const Want& w : constants)
        if (w.bound && !bindConstant(*this, w.slot)) return false;
    if (on(kHemisphere)) {
        // Optional: a program without the hemisphere colours still draws.
        bindConstant(*this, 11);
        bindConstant(*this, 12);
    }
    return true;
}

#define QTX_GBUFFER_CREATE(Name, Layout)                                                        \
    bool Name::create(const Hw::cShader* vertexSource, const Hw::cShader* pixelSource)         \
    {                                                                                           \
        return createGBufferLayout(*this, vertexSource, pixelSource, GBufferLayouts::Layout);  \
    }
QTX_GBUFFER_CREATE(cModelShaderGBufferEye, kEye)
QTX_GBUFFER_CREATE(cModelShaderGBufferDv, kDv)
QTX_GBUFFER_CREATE(cModelShaderGBufferDv2, kDv2)
QTX_GBUFFER_CREATE(cModelShaderGBufferSkin, kSkin)
QTX_GBUFFER_CREATE(cModelShaderGBufferSkin2, kSkin2)
QTX_GBUFFER_CREATE(cModelShaderGBufferFa, kFa)
QTX_GBUFFER_CREATE(cModelShaderGBufferFai, kFai)
QTX_GBUFFER_CREATE(cModelShaderGBufferFaa, kFaa)
QTX_GBUFFER_CREATE(cModelShaderGBufferNormal2Cube, kNormal2Cube)
QTX_GBUFFER_CREATE(cModelShaderGBufferCnsMask, kCnsMask)
QTX_GBUFFER_CREATE(cModelShaderGBufferEvCube, kEvCube)
QTX_GBUFFER_CREATE(cModelShaderGBufferEvCubeFa, kEvCubeFa)
QTX_GBUFFER_CREATE(cModelShaderGBufferEvCubeFaa, kEvCubeFaa)
#undef QTX_GBUFFER_CREATE
