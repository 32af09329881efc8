#include "hw/shader/PostPassShader.h"

#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/RenderTarget.h"
#include "hw/device/Texture.h"
#include "platform/gfx.h"
#include "system/math/Matrix.h"

#include <cmath>

cFilterShaderHDAO g_FilterShaderHDAO;
cModelShaderDownSampling g_ModelShaderDownSampling;
cModelShaderBlurPass2 g_ModelShaderBlurPass2;
cModelShaderBlur g_ModelShaderBlur;

namespace {

constexpr ScreenSampler kSmooth = ScreenSampler::SmoothClamp;
constexpr ScreenSampler kPoint = ScreenSampler::PointClamp;

const ScreenShaderSpec kHDAO{"FilterShaderHDAO.vso",
                             "FilterShaderHDAO.pso",
                             {"g_SamplerTexture[0]", "g_SamplerTexture[1]"},
                             {kPoint, kPoint},
                             2,
                             2,
                             {},
                             0,
                             true};
const ScreenShaderSpec kDownSampling{"ModelShaderDownSampling.vso", "ModelShaderDownSampling.pso", {"g_Sampler0"},
                                     {kSmooth}, 1, 1, {}, 0, true};
const ScreenShaderSpec kBlurPass2{"ModelShaderBlurPass2.vso", "ModelShaderBlurPass2.pso", {"g_Sampler0"}, {kSmooth}, 1,
                                  1, {}, 0, true};
const ScreenShaderSpec kBlur{"ModelShaderBlur.vso", "ModelShaderBlur.pso", {"g_Sampler0", "g_Sampler1"},
                             {kPoint, kSmooth}, 2, 2, {}, 0, true};

bool drawStrip(Hw::cShader* shader, const ScreenPassGeometry& geometry)
{
    Hw::setVertexFormat(geometry.format);
    const bool streams = Hw::setStreamSource(0, geometry.stream0) && Hw::setStreamSource(1, geometry.stream1);
    Hw::setShader(shader);
    return streams && Hw::drawPrimitiveAuto(platform::kPrimTriangleStrip);
}

}  // namespace

cFilterShaderHDAO::cFilterShaderHDAO() : cScreenShaderBase(kHDAO) {}
cModelShaderDownSampling::cModelShaderDownSampling() : cScreenShaderBase(kDownSampling) {}
cModelShaderBlurPass2::cModelShaderBlurPass2() : cScreenShaderBase(kBlurPass2) {}
cModelShaderBlur::cModelShaderBlur() : cScreenShaderBase(kBlur) {}

bool cFilterShaderHDAO::setTextures(const Hw::cTexture* first, const Hw::cTexture* second) const
{
    const bool a = bindEntry0(0, first);
    const bool b = bindEntry0(1, second);
    return a && b;
}

bool cModelShaderBlur::setSource0(const Hw::cTexture* texture, uint32_t entry, uint32_t stage)
{
    samplers_[0].sampler = stage;
    const Hw::cTextureInstance* e = texture ? texture->getEntry(entry) : nullptr;
    return e && Hw::setSamplerTexture(&samplers_[0], e->texture);
}

// ---- Screen-pass constants ----

void buildScreenPassBlock(const ScreenPassValues& v, float width, float height, float out[kScreenPassRegisters][4])
{
    const float tanHalf = std::tan(v.fieldOfView * 0.5f);
    const float degrees = 3.14159265358979f / 180.0f;
    const float x[7] = {1.0f,
                        v.sceneParams[0],
                        v.sceneParams[1] * 0.0001f,
                        v.sceneParams[2] * 0.0001f,
                        v.sceneParams[3],
                        std::cos(v.sceneParams[4] * degrees),
                        v.sceneParams[5]};
    for (int i = 0; i < 7; ++i) {
        out[i][0] = x[i];
        out[i][1] = v.cameraValue;
        out[i][2] = tanHalf;
        out[i][3] = 0.0f;
    }
    out[7][0] = width;
    out[7][1] = height;
    out[7][2] = tanHalf;
    out[7][3] = 0.0f;
}

bool setScreenPassConstants(const Hw::cMatrix& screenMatrix, const ScreenPassValues& values)
{
    const bool matrix = Hw::setVertexShaderMatrix(kScreenMatrixRegister, screenMatrix);
    float block[kScreenPassRegisters][4];
    buildScreenPassBlock(values, float(Hw::getRenderTargetWidth()), float(Hw::getRenderTargetHeight()), block);
    const Hw::ShaderConstantHandle h{1, kScreenPassFirstRegister, 1};
    return Hw::setShaderConstantF(&h, &block[0][0], kScreenPassRegisters * 4) && matrix;
}

bool drawAmbientOcclusion(const Hw::cTexture* first, const Hw::cTexture* second, const Hw::cMatrix& screenMatrix,
                          const ScreenPassValues& values, const ScreenPassGeometry& geometry)
{
    g_FilterShaderHDAO.setTextures(first, second);
    setScreenPassConstants(screenMatrix, values);
    return drawStrip(&g_FilterShaderHDAO, geometry);
}

// ---- Motion blur ----

void motionBlurOffsets(int step, float width, float height, float out[2][2])
{
    if (step < 2) {
        out[0][0] = out[1][0] = 0.5f / width;
        out[0][1] = out[1][1] = 0.5f / height;
        return;
    }
    const float w = width * 0.25f, h = height * 0.25f;
    out[0][0] = 0.5f / w;
    out[0][1] = 0.5f / h;
    out[1][0] = 1.5f / w;
    out[1][1] = 1.5f / h;
}

bool drawMotionBlurStep(int step, const Hw::cTexture* source, const ScreenPassGeometry& geometry)
{
    if (step < 0 || step >= kMotionBlurSteps) return false;
    float offsets[2][2];
    motionBlurOffsets(step, float(Hw::getCurrentTargetWidth()), float(Hw::getCurrentTargetHeight()), offsets);
    for (uint32_t i = 0; i < 2; ++i) {
        const Hw::ShaderConstantHandle h{1, kMotionBlurOffsetRegister + i, 1};
        Hw::setShaderConstantF(&h, offsets[i], 2);
    }
    g_ModelShaderDownSampling.setTexture(source);
    return drawStrip(step == 0 ? static_cast<Hw::cShader*>(&g_ModelShaderDownSampling) : &g_ModelShaderBlurPass2,
                     geometry);
}
