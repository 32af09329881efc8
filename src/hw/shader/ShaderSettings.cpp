// The static model settings, the pass settings and the stencil volume
// setting: what each makes current and which registers it writes per draw.
#include "hw/device/DeviceState.h"
#include "hw/device/Device.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/RenderState.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/Texture.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/LightVolumeShader.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "platform/gfx.h"

#include <cstring>

namespace {

using namespace ModelSamplerState;

// Direct3D numbers the steps below use beyond RenderState.h's.
constexpr uint32_t kCmpEqual = 3, kCmpGreaterEqual = 7, kStencilIncr = 7, kCullCw = 2;

// Shadow-compared constant writes of `count` floats at one register.
bool writePixel(uint32_t reg, const float* v, uint32_t count = 4)
{
    const Hw::ShaderConstantHandle h{1, reg, 1};
    return Hw::setShaderConstantF(&h, v, count);
}
bool writeVertex(uint32_t reg, const float* v, uint32_t count = 4)
{
    const Hw::ShaderConstantHandle h{0, reg, 1};
    return Hw::setShaderConstantF(&h, v, count);
}

const float kZero4[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The colour scaled by the renderer's colour scale, alpha kept.
void scaledColour(const float* c, float out[4])
{
    float s[3];
    Hw::Scene::colourScale(s);
    for (int i = 0; i < 3; ++i) out[i] = s[i] * 2.0f * c[i] * 0.5f;
    out[3] = c[3];
}

const Hw::cTextureInstance* diffuseOf(const ShaderParamBlock* unit) { return unit ? unit->diffuse : nullptr; }
const Hw::cTextureInstance* alphaOf(const ShaderParamBlock* unit) { return unit ? unit->alphaTexture : nullptr; }
float stagingOf(const ShaderParamBlock* unit, int i) { return unit ? unit->stagingFloat(i) : 0.0f; }

// Texture 0 of the override set when the override is on, else the diffuse
// entry.
template <class Shader>
void bindDiffuse(Shader& shader, const ShaderParamBlock* unit)
{
    if (const Hw::cTexture* set = Hw::Scene::textureOverride()) shader.setTexture(set, 0);
    else shader.setTextureEntry(diffuseOf(unit));
}

// Pixel 185 all ones when the colour's alpha is at least 1, else zeros.
void writeAlphaGate(const float* colour)
{
    const float v = colour && colour[3] >= 1.0f ? 1.0f : 0.0f;
    const float gate[4] = {v, v, v, v};
    writePixel(185, gate);
}

bool bindSamplerEntry(const Hw::SamplerHandle& handle, const Hw::cTextureInstance* entry)
{
    return Hw::setSamplerTexture(&handle, entry ? entry->texture : nullptr);
}

}  // namespace

// ---- Base ----

cShaderSetting::~cShaderSetting() = default;

bool cShaderSetting::checkDraw(uint32_t, uint32_t) { return true; }

bool cShaderSetting::setVertexFormat() const
{
    Hw::cVertexFormat* format = g_ModelVertexFormatTable.getFormat(int(vertexFormatIndex()));
    return format && Hw::setVertexFormat(format);
}

void cShaderSetting::setFormat(uint32_t format, uint32_t passCode, bool skinned)
{
    options_[28] = format;
    options_[1] = passCode;
    options_[0] = skinned ? 1 : 0;
}

cShaderSettingModelBase::cShaderSettingModelBase()
{
    for (int32_t& w : words_) w = -1;
}
cShaderSettingModelBase::~cShaderSettingModelBase() = default;

void cShaderSettingModelBase::setShaderName(const char* name)
{
    const size_t n = name ? strnlen(name, sizeof name_ - 1) : 0;
    if (n) std::memcpy(name_, name, n);
    name_[n] = '\0';
}

// ---- Static model settings ----

cShaderSettingScr g_ShaderSettingScr;
cShaderSettingScr_I g_ShaderSettingScr_I;
cShaderSettingObj g_ShaderSettingObj;
cShaderSettingObjEvent g_ShaderSettingObjEvent;
cShaderSettingObj2 g_ShaderSettingObj2;
cShaderSettingObjVelocity g_ShaderSettingObjVelocity;
cShaderSettingScrEvent g_ShaderSettingScrEvent;
cShaderSettingScrVelocity g_ShaderSettingScrVelocity;
cShaderSettingScr_IEvent g_ShaderSettingScr_IEvent;

bool cShaderSettingScr::initialize()
{
    setFormat(1, kPassModel, false);
    setGBufferPass(&g_ModelShaderGBufferScr, &PassSettings::gbufferScr);
    return true;
}

bool cShaderSettingScr::apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit)
{
    setVertexFormat();
    float c[4];
    scaledColour(colour, c);
    g_ModelShaderFixed.setMaterialColor(c);
    Hw::setShader(&g_ModelShaderFixed);
    g_ModelShaderFixed.setTangentEnable(false);
    g_ModelShaderFixed.setNormalEnable(false);
    g_ModelShaderFixed.setColorEnable(false);
    writePixel(188, kZero4);
    bindDiffuse(g_ModelShaderFixed, unit);
    return true;
}

bool cShaderSettingScr_I::initialize()
{
    setFormat(27, kPassModel, false);
    setGBufferPass(&g_ModelShaderGBufferScr_I, &PassSettings::gbufferScr_I);
    return true;
}

bool cShaderSettingScr_I::apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit)
{
    setVertexFormat();
    float c[4];
    scaledColour(colour, c);
    g_ModelShaderFixed_I.setMaterialColor(c);
    Hw::setShader(&g_ModelShaderFixed_I);
    bindDiffuse(g_ModelShaderFixed_I, unit);
    return true;
}

bool cShaderSettingObj::initialize()
{
    setFormat(7, kPassModel, true);
    setGBufferPass(&g_ModelShaderGBufferBlend, &PassSettings::gbufferObj);
    return true;
}

bool cShaderSettingObj::apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit)
{
    setVertexFormat();
    float c[4];
    scaledColour(colour, c);
    g_ModelShaderWeight.setTangentEnable(false);
    g_ModelShaderWeight.setNormalEnable(false);
    g_ModelShaderWeight.setColorEnable(false);
    writePixel(188, kZero4);
    g_ModelShaderWeight.setMaterialColor(c);
    bindDiffuse(g_ModelShaderWeight, unit);
    Hw::setShader(&g_ModelShaderWeight);
    return true;
}

bool cShaderSettingObjEvent::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock* unit)
{
    setVertexFormat();
    g_ModelShaderWeight.setTextureEntry(diffuseOf(unit));
    Hw::setShader(&g_ModelShaderEventWeight);
    return true;
}

void computeScatteringConstants(const Hw::cVec4 sky[8], ScatteringConstants* out)
{
    auto put = [](float* d, const Hw::cVec4& v) {
        d[0] = v.x;
        d[1] = v.y;
        d[2] = v.z;
        d[3] = v.w;
    };
    // Vertex side: sun direction, Rayleigh and Mie coefficients, heights.
    for (int i = 0; i < 4; ++i) put(out->vertex[i], sky[i]);
    // Pixel side: sun colour; the summed coefficients; the phase terms with
    // the Rayleigh factor 2.0 and the Mie asymmetry g; two tints; the
    // horizon colour with the exponent 50.
    put(out->pixel183, sky[4]);
    const Hw::cVec4& r = sky[1];
    const Hw::cVec4& m = sky[2];
    out->pixel[0][0] = r.x + m.x;
    out->pixel[0][1] = r.y + m.y;
    out->pixel[0][2] = r.z + m.z;
    out->pixel[0][3] = r.w + m.w;
    const float g = sky[5].x;
    out->pixel[1][0] = 2.0f;
    out->pixel[1][1] = g;
    out->pixel[1][2] = 1.0f + g * g;
    out->pixel[1][3] = 0.0f;
    put(out->pixel[2], sky[5]);
    put(out->pixel[3], sky[6]);
    put(out->pixel[4], sky[7]);
    out->pixel[4][3] = 50.0f;
}

bool cShaderSettingObj2::apply(const ShaderDrawContext* context, const float* colour, const ShaderParamBlock* unit)
{
    cShaderSettingObj::apply(context, colour, unit);
    Hw::cVec4 sky[8];
    Hw::Scene::skyScattering(sky);
    ScatteringConstants k;
    computeScatteringConstants(sky, &k);
    for (uint32_t i = 0; i < 4; ++i) writeVertex(184 + i, k.vertex[i]);
    writePixel(183, k.pixel183);
    for (uint32_t i = 0; i < 5; ++i) writePixel(185 + i, k.pixel[i]);
    Hw::setShader(&g_ModelShaderWeight2);
    g_ModelShaderWeight2.setTextureEntry(diffuseOf(unit));
    return true;
}

bool cShaderSettingObjVelocity::initialize()
{
    setFormat(33, kPassModel, true);
    setGBufferPass(&g_ModelShaderGBufferBlend, &PassSettings::gbufferObj);
    return true;
}

bool cShaderSettingObjVelocity::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock* unit)
{
    setVertexFormat();
    Hw::setShader(&g_ModelShaderVelocityWeight);
    g_ModelShaderVelocityWeight.setTextureEntry(diffuseOf(unit));
    return true;
}

bool cShaderSettingScrEvent::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock* unit)
{
    setVertexFormat();
    g_ModelShaderFixed.setTextureEntry(diffuseOf(unit));
    Hw::setShader(&g_ModelShaderEventFixed);
    return true;
}

bool cShaderSettingScrVelocity::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*)
{
    setVertexFormat();
    Hw::setShader(&g_ModelShaderVelocityFixed);
    return true;
}

bool cShaderSettingScr_IEvent::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*)
{
    setVertexFormat();
    Hw::setShader(&g_ModelShaderEventFixed_I);
    return true;
}

// ---- Pass settings ----

bool cPassShaderSetting::initialize()
{
    setOption(29, format_);
    return true;
}

bool cPassShaderSetting::makeCurrent() const
{
    const bool format = setVertexFormat();
    const bool shader = shader_ && Hw::setShader(shader_);
    return format && shader;
}

bool cGBufferPassSetting::initialize()
{
    const uint32_t f = format();
    setFormat(f, kPassGBuffer, f == 13 || f == 14 || f == 34);
    setOption(20, option20_ ? 1 : 0);
    return true;
}

bool cGBufferPassSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*)
{
    bool ok = makeCurrent();
    if (Hw::Scene::eventCubeMode()) {
        Hw::cShader* cube = skinned() ? (option(20) ? static_cast<Hw::cShader*>(&g_ModelShaderGBufferEvCubeFa)
                                                    : &g_ModelShaderGBufferEvCube[0])
                                      : &g_ModelShaderGBufferEvCube[1];
        ok = Hw::setShader(cube) && ok;
        Hw::setAlphaBlendEnable(1);
        Hw::setBlendFunc(Hw::kBlendOne, Hw::kBlendOne, Hw::kBlendOpAdd);
    }
    return ok;
}

bool cDepthMapSetting::apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit)
{
    const bool ok = makeCurrent();
    Hw::setAlphaTestEnable(0);
    if (effect_) {
        const float s = Hw::Scene::zmapEffOffset();
        const float v190[4] = {stagingOf(unit, 168), stagingOf(unit, 169), stagingOf(unit, 170),
                               (stagingOf(unit, 171) + s) * stagingOf(unit, 167)};
        const float v191[4] = {stagingOf(unit, 172), stagingOf(unit, 173), stagingOf(unit, 174),
                               stagingOf(unit, 175)};
        writeVertex(190, v190);
        writeVertex(191, v191);
        writeAlphaGate(colour);
    }
    return ok;
}

bool cCutoutDepthMapSetting::apply(const ShaderDrawContext*, const float* colour, const ShaderParamBlock* unit)
{
    if (pixel185_) writeAlphaGate(colour);
    auto* cutoutShader = dynamic_cast<cModelShaderZMapNki*>(shader());
    if (cutoutShader) {
        CutoutHandles& h = cutoutShader->cutout();
        h.applyAnisotropy(Hw::Scene::anisotropyLevel());
        const float uv[4] = {unit ? unit->staging[51][0] : 0.0f, unit ? unit->staging[51][1] : 0.0f, 0.0f, 0.0f};
        Hw::setShaderConstantF(&h.uvOffset, uv, 4);
        bindSamplerEntry(h.sampler, alphaOf(unit));
    }
    const bool ok = makeCurrent();
    Hw::setAlphaTestEnable(0);
    return ok;
}

bool cShadowCasterSetting::initialize()
{
    setFormat(format(), kPassGBuffer, false);
    return true;
}

bool cShadowCasterSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*)
{
    const bool ok = makeCurrent();
    Hw::setAlphaTestEnable(0);
    return ok;
}

bool cCutoutShadowCasterSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock* unit)
{
    if (auto* cutoutShader = dynamic_cast<cModelShaderShadowCasterNki*>(shader())) {
        CutoutHandles& h = cutoutShader->cutout();
        const float v = unit ? unit->staging[51][0] : 0.0f;
        const float uv[4] = {v, v, 0.0f, 0.0f};
        Hw::setShaderConstantF(&h.uvOffset, uv, 4);
        uint32_t s = withField(h.sampler.state, kMinShift, platform::kFilterPoint);
        s = withField(s, kMagShift, platform::kFilterPoint);
        s = withField(s, kMipShift, platform::kFilterPoint);
        h.sampler.state = withField(s, kAnisotropyShift, 1, kAnisotropyMask);
        bindSamplerEntry(h.sampler, alphaOf(unit));
    }
    const bool ok = makeCurrent();
    Hw::setAlphaTestEnable(0);
    const float first = Hw::Scene::eventMode() == 3 ? Hw::Scene::casterEventValue() : 0.8f;
    const float v186[4] = {first, 0.0f, 0.0f, 0.0f};
    writePixel(186, v186);
    return ok;
}

bool cVelocityMapSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*)
{
    return makeCurrent();
}

bool cVelocityLightSetting::apply(const ShaderDrawContext* context, const float* colour, const ShaderParamBlock* unit)
{
    if (colour) writePixel(184, colour);
    const uint32_t kind = unit ? unit->kind : 0;
    static const float kHeavy[4] = {1.898f, 0.34312502f, 0.34312502f, 1.0f};
    static const float kLight[4] = {0.941f, 1.127375f, 1.127375f, 1.0f};
    writePixel(185, kind == 2 || kind == 8 ? kHeavy : kLight);
    const float value = context ? context->velocityValue : 0.0f;
    writePixel(186, &value, 1);
    return makeCurrent();
}

bool cVelocityTextureSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock* unit)
{
    static bool refreshed = false;
    if (!refreshed) {
        refreshed = true;
        Hw::Scene::refreshVelocityTexture();
    }
    if (auto* cutoutShader = dynamic_cast<cModelShaderVelocityMapNki*>(shader()))
        bindSamplerEntry(cutoutShader->cutout().sampler, alphaOf(unit));
    const float v184[4] = {0.0f, 0.0f, value_, 0.0f};
    writePixel(184, v184);
    Hw::setAlphaBlendEnable(0);
    Hw::setZWriteEnable(1);
    Hw::setZEnable(1);
    return makeCurrent();
}

bool cNoTextureSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*) { return makeCurrent(); }

bool cModelDepthSetting::initialize()
{
    setFormat(format(), 0, skinned_);
    return true;
}

bool cModelDepthSetting::apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*)
{
    return shader() && Hw::setShader(shader());
}

// ---- Stencil volume ----

cStencilVolumeSetting g_ShaderSettingStencilVolume;

bool cStencilVolumeSetting::initialize()
{
    setFormat(35, kPassStencil, false);
    return true;
}

bool cStencilVolumeSetting::begin()
{
    const bool ok = setVertexFormat();
    stencil = Hw::Scene::eventMode() != 3;
    Hw::clear(0, 1.0f, 0, Hw::kClearStencil);
    return ok;
}

bool cStencilVolumeSetting::mask()
{
    if (!stencil) return true;
    Hw::setZEnable(1);
    Hw::setZWriteEnable(0);
    Hw::setZFunc(Hw::kCmpLessEqual);
    Hw::setStencilMode(1);
    Hw::setStencilWriteMask(255);
    Hw::setStencilFunc(Hw::kCmpAlways, 1, 255);
    Hw::setStencilOp(Hw::kStencilKeep, kStencilIncr, Hw::kStencilKeep);
    Hw::setColorWriteRgb(0);
    Hw::setAlphaWriteEnable(0);
    Hw::setAlphaBlendEnable(0);
    Hw::setCullMode(Hw::kCullNone);
    return Hw::setShader(&g_ModelShaderStencilMask);
}

int cStencilVolumeSetting::lightVolumeIndex() const { return selectLightVolume(kind, specular, fullQuality, simple); }

bool cStencilVolumeSetting::draw()
{
    if (stencil) {
        Hw::setZEnable(0);
        Hw::setStencilFunc(kCmpEqual, 1, 255);
        Hw::setStencilOp(Hw::kStencilKeep, Hw::kStencilKeep, Hw::kStencilKeep);
    } else {
        Hw::setZEnable(1);
        Hw::setZWriteEnable(0);
        Hw::setZFunc(kCmpGreaterEqual);
        Hw::setStencilMode(0);
    }
    Hw::setColorWriteRgb(1);
    Hw::setAlphaWriteEnable(0);
    Hw::setAlphaBlendEnable(1);
    if (blend) Hw::setBlendFunc(Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, Hw::kBlendOpAdd);
    else Hw::setBlendFunc(Hw::kBlendOne, Hw::kBlendOne, Hw::kBlendOpAdd);
    Hw::setCullMode(kCullCw);
    return Hw::setShader(lightVolumeInstance(lightVolumeIndex()));
}

bool cStencilVolumeSetting::end() { return Hw::setStencilMode(0); }

// ---- The pass-setting tables ----
// Which shader of a group draws which vertex format is this program's own
// pairing: the plain forms for the rigid and skinned formats, the
// instanced forms for the formats of instanced meshes.

namespace PassSettings {

cGBufferPassSetting gbuffer[kGBuffer] = {
    {14, &g_ModelShaderGBufferFa, true},   {14, &g_ModelShaderGBufferFai, true},
    {14, &g_ModelShaderGBufferFaa, true},  {10, &g_ModelShaderGBufferEye[0]},
    {34, &g_ModelShaderGBufferSkin},       {28, &g_ModelShaderGBufferDv},
    {15, &g_ModelShaderGBufferNormal2Cube[0]}, {36, &g_ModelShaderGBufferCnsMask[0]},
    {13, &g_ModelShaderGBufferSkin2},      {41, &g_ModelShaderGBufferCnsMask[1]},
    {38, &g_ModelShaderGBufferDv2},
};
cGBufferPassSetting gbufferScr{1, &g_ModelShaderGBufferScr};
cGBufferPassSetting gbufferScr_I{27, &g_ModelShaderGBufferScr_I};
cGBufferPassSetting gbufferObj{7, &g_ModelShaderGBufferBlend};

cDepthMapSetting depthMap[kDepthMap] = {
    {40, &g_ModelShaderZMap[0]}, {35, &g_ModelShaderZMap[1]}, {6, &g_ModelShaderZMap[0]},
    {22, &g_ModelShaderZMap[3], true}, {15, &g_ModelShaderZMap[1]}, {23, &g_ModelShaderZMap[4]},
    {41, &g_ModelShaderZMap[5]}, {36, &g_ModelShaderZMap[6]}, {16, &g_ModelShaderZMap[2]},
};
cCutoutDepthMapSetting cutoutDepthMap[kCutoutDepthMap] = {
    {40, &g_ModelShaderZMapNki[0]},       {35, &g_ModelShaderZMapNki[1]},       {16, &g_ModelShaderZMapNki[2]},
    {22, &g_ModelShaderZMapNki[3], true}, {15, &g_ModelShaderZMapNki[4], true}, {23, &g_ModelShaderZMapNki[5], true},
};
cShadowCasterSetting shadowCaster[kShadowCaster] = {
    {40, &g_ModelShaderShadowCaster[0]}, {35, &g_ModelShaderShadowCaster[1]}, {22, &g_ModelShaderShadowCaster[3]},
    {15, &g_ModelShaderShadowCaster[4]}, {41, &g_ModelShaderShadowCaster[5]}, {36, &g_ModelShaderShadowCaster[1]},
    {23, &g_ModelShaderShadowCaster[0]}, {16, &g_ModelShaderShadowCaster[2]},
};
cCutoutShadowCasterSetting cutoutShadowCaster[kCutoutShadowCaster] = {
    {40, &g_ModelShaderShadowCasterNki[0]},
    {35, &g_ModelShaderShadowCasterNki[1]},
    {22, &g_ModelShaderShadowCasterNki[3]},
    {15, &g_ModelShaderShadowCasterNki[4]},
};
cVelocityMapSetting velocityMap[kVelocityMap] = {
    {6, &g_ModelShaderVelocityMap[0]},
    {0, &g_ModelShaderVelocityMap[1]},
    {7, &g_ModelShaderVelocityMap[0]},
    {1, &g_ModelShaderVelocityMap[1]},
};
cVelocityLightSetting velocityLight[kVelocityLight] = {
    {7, &g_ModelShaderVelocityMap[0]},
    {1, &g_ModelShaderVelocityMap[2]},
};
cVelocityTextureSetting velocityTexture[kVelocityTexture] = {
    {6, &g_ModelShaderVelocityMapNki[0], 1.0f},
    {0, &g_ModelShaderVelocityMapNki[1], 1.0f},
};
cNoTextureSetting noTexture[kNoTexture] = {
    {7, &g_ModelShaderNoTexture[0]},
    {1, &g_ModelShaderNoTexture[1]},
    {23, &g_ModelShaderNoTexture[2]},
    {16, &g_ModelShaderNoTexture[3]},
};
cModelDepthSetting modelDepth[kModelDepth] = {
    {45, &g_ModelShaderWeightDepth, true},
    {0, &g_ModelShaderFixedDepth, false},
};

cDepthMapSetting& zmapEff() { return depthMap[3]; }

void initializeAll()
{
    auto all = [](auto& array) {
        for (auto& s : array) s.initialize();
    };
    all(gbuffer);
    gbufferScr.initialize();
    gbufferScr_I.initialize();
    gbufferObj.initialize();
    all(depthMap);
    all(cutoutDepthMap);
    all(shadowCaster);
    all(cutoutShadowCaster);
    all(velocityMap);
    all(velocityLight);
    all(velocityTexture);
    all(noTexture);
    all(modelDepth);
    g_ShaderSettingStencilVolume.initialize();
    cShaderSetting* const models[] = {&g_ShaderSettingObjEvent,  &g_ShaderSettingObj2,
                                      &g_ShaderSettingObjVelocity, &g_ShaderSettingScrEvent,
                                      &g_ShaderSettingScrVelocity, &g_ShaderSettingScr_IEvent};
    for (cShaderSetting* s : models) s->initialize();
}

}  // namespace PassSettings
