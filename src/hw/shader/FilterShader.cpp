#include "hw/shader/FilterShader.h"

#include "hw/device/Texture.h"
#include "hw/shader/ModelShader.h"
#include "platform/gfx.h"

#include <algorithm>
#include <iterator>

cFilterScrShot g_FilterScrShot;
cFilterScrShot2 g_FilterScrShot2;
cFilterScrShot3 g_FilterScrShot3;
cFilterScrShot4 g_FilterScrShot4;
cFilterShaderOilPaint g_FilterShaderOilPaint;
cFilterShaderWatercolor g_FilterShaderWatercolor;
cFilterShaderEdgeDetection g_FilterShaderEdgeDetection;
cFilterShaderKuwahara g_FilterShaderKuwahara[kKuwaharaInstances];
cFilterShaderSpotShadow g_FilterShaderSpotShadow;

const char* const kKuwaharaPixelFiles[kKuwaharaInstances] = {
    "FilterShaderKuwahara.pso", "FilterShaderKuwahara_x2.pso", "FilterShaderKuwahara_x3.pso",
    "FilterShaderKuwahara_x4.pso"};

namespace {

using namespace ModelSamplerState;
constexpr ScreenSampler kSmooth = ScreenSampler::SmoothClamp;
constexpr ScreenSampler kPoint = ScreenSampler::PointClamp;

const ScreenShaderSpec kScrShot{"FilterScrShot.vso", "FilterScrShot.pso", {"g_Sampler0", "g_Sampler1"},
                                {kSmooth, kSmooth}, 2, 2, {}, 0, false};
const ScreenShaderSpec kScrShot2{"FilterScrShot2.vso",
                                 "FilterScrShot2.pso",
                                 {"g_Sampler0"},
                                 {kSmooth},
                                 1,
                                 1,
                                 {"g_add_alpha", "g_color_saido", "g_tone_st", "g_tone_ed"},
                                 4,
                                 false};
const ScreenShaderSpec kScrShot3{"FilterScrShot3.vso",
                                 "FilterScrShot3.pso",
                                 {"g_Sampler0", "g_Sampler1", "g_Sampler2", "g_Sampler3"},
                                 {kSmooth, kSmooth, kSmooth, kSmooth},
                                 4,
                                 4,
                                 {"g_MatrialColor", "g_constant_range", "g_eff_range", "g_dv_range"},
                                 4,
                                 false};
const ScreenShaderSpec kScrShot4{"FilterScrShot4.vso", "FilterScrShot4.pso", {"g_Sampler0"}, {kSmooth}, 1, 1,
                                 {"g_add_alpha"},      1,                    false};
const ScreenShaderSpec kOilPaint{nullptr, nullptr, {"g_SceneSampler"}, {kPoint, kPoint}, 2, 1, {}, 0, false};
const ScreenShaderSpec kWatercolor{nullptr, nullptr, {"g_SceneSampler"}, {kPoint}, 1, 1, {}, 0, false};
const ScreenShaderSpec kKuwahara{nullptr, nullptr, {"g_Sampler0"}, {kPoint}, 1, 1, {}, 0, false};
const ScreenShaderSpec kEdgeDetection{kBlurVertexFile, "FilterShaderEdgeDetection.pso", {"g_Sampler0"}, {kSmooth}, 1, 1,
                                      {},              0,                               false};
const ScreenShaderSpec kSpotShadow{"filtershaderspotshadow.vso", "filtershaderspotshadow.pso", {"g_Z_sampler"}, {kSmooth},
                                   1, 1, {}, 0, false};

uint32_t clamped(uint32_t state)
{
    state = withField(state, kAddressUShift, platform::kAddressClamp);
    state = withField(state, kAddressVShift, platform::kAddressClamp);
    return withField(state, kAddressWShift, platform::kAddressClamp);
}

}  // namespace

uint32_t screenSamplerState(uint32_t state, ScreenSampler kind)
{
    if (kind == ScreenSampler::SmoothClamp) return clamped(filtered(state));
    state = withField(state, kAnisotropyShift, 1, kAnisotropyMask);
    state = withField(state, kMinShift, platform::kFilterPoint);
    state = withField(state, kMipShift, platform::kFilterNone);
    state = withField(state, kMagShift, platform::kFilterPoint);
    return clamped(state);
}

// ---- Base ----

cScreenShaderBase::cScreenShaderBase(const ScreenShaderSpec& spec) : spec_(spec) { resetHandles(); }

cScreenShaderBase::~cScreenShaderBase() { resetHandles(); }

void cScreenShaderBase::resetHandles()
{
    std::fill(std::begin(samplers_), std::end(samplers_), kResetSampler);
    std::fill(std::begin(constants_), std::end(constants_), kResetConstant);
}

void cScreenShaderBase::release()
{
    resetHandles();
    Hw::cShader::release();
}

bool cScreenShaderBase::createFrom(const Hw::ShaderCode& vertex, const Hw::ShaderCode& pixel)
{
    if (!Hw::cShader::create(vertex, pixel)) return false;
    for (int i = 0; i < spec_.lookedUpSamplers; ++i) {
        if (!findSampler(&samplers_[i], spec_.samplers[i])) return false;
        if (spec_.stateAsFound) samplers_[i].state = screenSamplerState(samplers_[i].state, spec_.states[i]);
    }
    for (int i = 0; i < spec_.constantCount; ++i)
        if (!findConstant(&constants_[i], spec_.constants[i])) return false;
    if (!spec_.stateAsFound)
        for (int i = 0; i < spec_.samplerSlots; ++i)
            samplers_[i].state = screenSamplerState(samplers_[i].state, spec_.states[i]);
    return true;
}

bool cScreenShaderBase::createFromPackage()
{
    return createFrom(findModelShaderCode(spec_.vertexFile), findModelShaderCode(spec_.pixelFile));
}

bool cScreenShaderBase::bindEntry0(int slot, const Hw::cTexture* texture) const
{
    const Hw::cTextureInstance* entry = texture ? texture->getEntry(0) : nullptr;
    return entry && Hw::setSamplerTexture(&samplers_[slot], entry->texture);
}

bool cScreenShaderBase::writeScalar(int index, float value) const
{
    return Hw::setShaderConstantF(&constants_[index], &value, 1);
}

// ---- Classes ----

cFilterScrShot::cFilterScrShot() : cScreenShaderBase(kScrShot) {}
cFilterScrShot2::cFilterScrShot2() : cScreenShaderBase(kScrShot2) {}
cFilterScrShot3::cFilterScrShot3() : cScreenShaderBase(kScrShot3) {}
cFilterScrShot4::cFilterScrShot4() : cScreenShaderBase(kScrShot4) {}
cFilterShaderOilPaint::cFilterShaderOilPaint() : cFilterShaderGiven(kOilPaint) {}
cFilterShaderWatercolor::cFilterShaderWatercolor() : cFilterShaderGiven(kWatercolor) {}
cFilterShaderKuwahara::cFilterShaderKuwahara() : cFilterShaderGiven(kKuwahara) {}
cFilterShaderEdgeDetection::cFilterShaderEdgeDetection() : cScreenShaderBase(kEdgeDetection) {}
cFilterShaderSpotShadow::cFilterShaderSpotShadow() : cScreenShaderBase(kSpotShadow) {}

bool cFilterScrShot::setTextures(const Hw::cTexture* first, const Hw::cTexture* second) const
{
    const bool a = bindEntry0(0, first);
    const bool b = bindEntry0(1, second);
    return a && b;
}

bool cFilterScrShot2::setParameters(float addAlpha, float saturation, float toneStart, float toneEnd) const
{
    const bool a = writeScalar(0, addAlpha);
    const bool b = writeScalar(1, saturation);
    const bool c = writeScalar(2, toneStart);
    const bool d = writeScalar(3, toneEnd);
    return a && b && c && d;
}

bool cFilterScrShot3::setTextures(const Hw::cTexture* const textures[4]) const
{
    bool ok = true;
    for (int i = 0; i < 4; ++i) ok = bindEntry0(i, textures ? textures[i] : nullptr) && ok;
    return ok;
}

bool cFilterScrShot3::setColor(const float colour[4]) const { return Hw::setShaderConstantF(&constants_[0], colour, 4); }

bool cFilterScrShot3::setRanges(float constantRange, float effectRange, float dvRange) const
{
    const bool a = writeScalar(1, constantRange);
    const bool b = writeScalar(2, effectRange);
    const bool c = writeScalar(3, dvRange);
    return a && b && c;
}

bool setFilterPixelParam(float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    const Hw::ShaderConstantHandle h{1, kFilterPixelParamRegister, 1};
    return Hw::setShaderConstantF(&h, v, 4);
}
