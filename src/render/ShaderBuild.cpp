#include "render/ShaderBuild.h"

#include "render/Rendering.h"
#include "render/ShaderStore.h"
#include "hw/device/Device.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/LightVolumeShader.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/ScenerySetting.h"
#include "hw/shader/ShaderLibrary.h"
#include "system/file/ErrorLog.h"

namespace SceneRenderer {

uint32_t countFailure(bool made, const char* vertex, const char* pixel)
{
    if (made) return 0;
    Hw::cErrorLog::instance().error("start-up shaders: \"%s\" with \"%s\" cannot be made", vertex, pixel);
    return 1;
}

namespace {

// A sharing create with the two library names.
template <typename Shader>
uint32_t fromLibrary(Shader& shader, const char* vertex, const char* pixel)
{
    return countFailure(shader.create(g_ShaderLibrary.findVertexShader(vertex), g_ShaderLibrary.findPixelShader(pixel)),
                  vertex, pixel);
}

// A create from two files of the shader package.
template <typename Shader>
uint32_t fromFiles(Shader& shader, const char* vertex, const char* pixel)
{
    const Hw::ShaderCode v = findShaderProgram(shaderPackage(), vertex);
    const Hw::ShaderCode p = findShaderProgram(shaderPackage(), pixel);
    return countFailure(shader.create(&v, &p), vertex, pixel);
}

}  // namespace

uint32_t createSpecialModelShaders()
{
    return fromFiles(g_ModelShaderVelvetWeight, "vs_vw.vso", "ModelShaderVelvet.pso") +
           fromFiles(g_ModelShaderVelvet, "vs_v.vso", "ModelShaderVelvet.pso") +
           fromFiles(g_ModelShaderStealthWeight, "vs_s1wp.vso", "ModelShaderStealth.pso") +
           fromFiles(g_ModelShaderStealth, "vs_s1p.vso", "ModelShaderStealth.pso");
}

uint32_t buildZMapShaders()
{
    static constexpr const char* kPlain[] = {"ModelShaderZMap", "ModelShaderZMapScr", "ModelShaderZMapScr_I",
                                             "ModelShaderZMapEff"};
    static constexpr const char* kCutout[] = {"ModelShaderZMapNki", "ModelShaderZMapScrNki",
                                              "ModelShaderZMapScrNki_I"};
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n += fromLibrary(g_ModelShaderZMap[i], kPlain[i], "ModelShaderZMapScr");
    for (int i = 0; i < 3; ++i) n += fromLibrary(g_ModelShaderZMapNki[i], kCutout[i], "ModelShaderZMapScrNki");
    // The objects that pass settings make current without a builder row
    // take the programs of the rows before them, so none draws empty.
    for (int i = 4; i < kZMapInstances; ++i) n += fromLibrary(g_ModelShaderZMap[i], kPlain[i - 4], "ModelShaderZMapScr");
    for (int i = 3; i < kZMapNkiInstances; ++i)
        n += fromLibrary(g_ModelShaderZMapNki[i], kCutout[i - 3], "ModelShaderZMapScrNki");
    return n;
}

uint32_t buildVelocityMapShaders()
{
    static constexpr const char* kPlain[] = {"ModelShaderVelocityMap", "ModelShaderVelocityMapScr",
                                             "ModelShaderVelocityMapScr_I"};
    static constexpr const char* kCutout[] = {"ModelShaderVelocityMapNki", "ModelShaderVelocityMapScrNki",
                                              "ModelShaderVelocityMapScrNki_I"};
    uint32_t n = 0;
    for (int i = 0; i < kVelocityMapInstances; ++i) {
        n += fromLibrary(g_ModelShaderVelocityMap[i], kPlain[i], "ModelShaderVelocityMapScr");
        n += fromLibrary(g_ModelShaderVelocityMapNki[i], kCutout[i], "ModelShaderVelocityMapScrNki");
    }
    n += fromLibrary(g_ModelShaderDirectionVelocityMap, "ModelShaderDirectionVelocityMap",
                     "ModelShaderDirectionVelocityMap");
    // The model pass without texture: skinned, rigid and instanced forms of
    // our own programs (format order of the settings: NW1, N1, NVW1, NV1,
    // then the instanced and a second skinned object).
    static constexpr const char* kNoTexture[] = {"ModelShaderNoTexture.vso",    "ModelShaderNoTextureScr.vso",
                                                 "ModelShaderNoTexture.vso",    "ModelShaderNoTextureScr.vso",
                                                 "ModelShaderNoTextureScr_I.vso", "ModelShaderNoTexture.vso"};
    for (int i = 0; i < kNoTextureInstances; ++i) {
        const Hw::ShaderCode v = findShaderProgram(shaderPackage(), kNoTexture[i]);
        const Hw::ShaderCode p = findShaderProgram(shaderPackage(), "ModelShaderNoTexture.pso");
        n += countFailure(g_ModelShaderNoTexture[i].Hw::cShader::create(v, p), kNoTexture[i],
                          "ModelShaderNoTexture.pso");
    }
    return n;
}

uint32_t buildGBufferShaders()
{
    uint32_t n = 0;
    n += fromLibrary(g_ModelShaderGBuffer[0], "gbuffer_xbxxx", "gbuffer_xxxxx");
    n += fromLibrary(g_ModelShaderGBuffer[1], "gbuffer_xxxxx", "gbuffer_xxxxx");
    n += fromLibrary(g_ModelShaderGBuffer[2], "gbuffer_xxxxx_i", "gbuffer_xxxxx");
    n += countFailure(g_ModelShaderGBufferBlend.create(g_ShaderLibrary.findVertexShader("gbuffer_xbxxb"),
                                                 g_ShaderLibrary.findPixelShader("gbufferblend_xxxxx"),
                                                 GBufferFeature::kBlendMask),
                "gbuffer_xbxxb", "gbufferblend_xxxxx");
    n += fromLibrary(g_ModelShaderGBufferEye[0], "gbuffereye_xbxxx", "gbuffereye_xbxxx");
    n += fromLibrary(g_ModelShaderGBufferEye[1], "gbuffer_xxxxx", "gbuffereye_xbxxx");
    n += fromLibrary(g_ModelShaderGBufferDv, "gbufferdv_sxxxx", "gbufferdv_sxxxx");
    n += fromLibrary(g_ModelShaderGBufferDv2, "gbufferdv2_sxxxx", "gbufferdv2_sxxxx");
    n += fromLibrary(g_ModelShaderGBufferSkin, "gbufferskin_xbxdx", "gbufferskin_xbxdx");
    n += fromLibrary(g_ModelShaderGBufferSkin2, "gbuffer_xbxxx", "gbufferskin2_xxxxx");
    n += fromLibrary(g_ModelShaderGBufferFa, "gbuffer_xbxxx", "gbufferfa_xxxxx");
    n += fromLibrary(g_ModelShaderGBufferFai, "gbuffer_xbxxx", "gbufferfai_xxxxx");
    n += fromLibrary(g_ModelShaderGBufferFaa, "gbuffer_xbxxx", "gbufferfaa_xxxxx");
    n += fromLibrary(g_ModelShaderGBufferCnsMask[0], "gbuffer_sbxxx", "gbuffercnsmask_sxxxx");
    n += fromLibrary(g_ModelShaderGBufferCnsMask[1], "gbuffercnsmask_sxxxx", "gbuffercnsmask_sxxxx");
    n += fromLibrary(g_ModelShaderGBufferCnsMask[2], "gbuffercnsmask_sxxxx_i", "gbuffercnsmask_sxxxx");
    n += fromLibrary(g_ModelShaderGBufferEvCube[0], "gbuffer_xbcxx", "gbufferevcube");
    n += fromLibrary(g_ModelShaderGBufferEvCube[1], "gbuffer_xxcxx", "gbufferevcube");
    n += fromLibrary(g_ModelShaderGBufferEvCubeFa, "gbuffer_xbcxx", "gbufferevcubefa");
    n += fromLibrary(g_ModelShaderGBufferEvCubeFaa, "gbuffer_xbcxx", "gbufferevcubefaa");
    n += countFailure(g_ModelShaderGBufferScreenNormal.create(g_ShaderLibrary.findVertexShader("gbuffer_xbcxx"),
                                                        g_ShaderLibrary.findPixelShader("gbuffersn_xxcdx"),
                                                        GBufferFeature::kScreenNormalMask),
                "gbuffer_xbcxx", "gbuffersn_xxcdx");
    // Objects that settings select without a builder row: the materials of
    // the built-in "Scr" and "Scr_I" settings and the two normal-to-cube
    // objects (skinned first).
    uint32_t plainMask = 0;
    GBufferFeature::maskOfVariant("gbuffer_xxxxx", &plainMask);
    n += countFailure(g_ModelShaderGBufferScr.create(g_ShaderLibrary.findVertexShader("gbuffer_xxxxx"),
                                               g_ShaderLibrary.findPixelShader("gbuffer_xxxxx"), plainMask),
                "gbuffer_xxxxx", "gbuffer_xxxxx");
    n += countFailure(g_ModelShaderGBufferScr_I.create(g_ShaderLibrary.findVertexShader("gbuffer_xxxxx_i"),
                                                 g_ShaderLibrary.findPixelShader("gbuffer_xxxxx"), plainMask),
                "gbuffer_xxxxx_i", "gbuffer_xxxxx");
    n += fromLibrary(g_ModelShaderGBufferNormal2Cube[0], "gbuffer_xbcxx", "gbuffer_xxcdx");
    n += fromLibrary(g_ModelShaderGBufferNormal2Cube[1], "gbuffer_xxcxx", "gbuffer_xxcdx");
    return n;
}

uint32_t buildGBufferVariants()
{
    uint32_t n = 0;
    for (int i = 0; i < GBufferVariants::kCount; ++i) {
        char vertex[24], pixel[24];
        GBufferVariants::vertexName(i, vertex);
        GBufferVariants::pixelName(i, pixel);
        uint32_t mask = 0;
        GBufferFeature::maskOfVariant(pixel, &mask);
        n += countFailure(GBufferVariants::shaders[i].create(g_ShaderLibrary.findVertexShader(vertex),
                                                             g_ShaderLibrary.findPixelShader(pixel), mask),
                          vertex, pixel);
        cGBufferPassSetting& pass = GBufferVariants::pass(i);
        pass.setShader(&GBufferVariants::shaders[i]);
        pass.initialize();
    }
    return n;
}

uint32_t createLightVolumeShaders()
{
    uint32_t n = 0;
    for (int i = 0; i < kLightVolumeInstances; ++i)
        n += fromFiles(*lightVolumeInstance(i), kLightVolumeVertexName, lightVolumePixelName(i));
    return n + fromFiles(g_ModelShaderStencilMask, kLightVolumeVertexName, "ModelShaderZMapScr.pso");
}

uint32_t buildShadowShaders()
{
    uint32_t n = 0;
    n += fromLibrary(g_ModelShaderShadowCaster[0], "ModelShaderShadowCaster", "ModelShaderShadowCasterScr");
    n += fromLibrary(g_ModelShaderShadowCaster[1], "ModelShaderShadowCasterScr", "ModelShaderShadowCasterScr");
    n += fromLibrary(g_ModelShaderShadowCasterNki[0], "ModelShaderShadowCasterNki", "ModelShaderShadowCasterScrNki");
    n += fromLibrary(g_ModelShaderShadowCasterNki[1], "ModelShaderShadowCasterScrNki",
                     "ModelShaderShadowCasterScrNki");
    // The casters without a builder row: the instanced forms first, then the
    // rows again.
    static constexpr const char* kCaster[] = {"ModelShaderShadowCasterScr_I", "ModelShaderShadowCaster",
                                              "ModelShaderShadowCasterScr"};
    static constexpr const char* kCutout[] = {"ModelShaderShadowCasterScrNki_I", "ModelShaderShadowCasterNki",
                                              "ModelShaderShadowCasterScrNki"};
    for (int i = 2; i < kShadowCasterInstances; ++i)
        n += fromLibrary(g_ModelShaderShadowCaster[i], kCaster[(i - 2) % 3], "ModelShaderShadowCasterScr");
    for (int i = 2; i < kShadowCasterNkiInstances; ++i)
        n += fromLibrary(g_ModelShaderShadowCasterNki[i], kCutout[(i - 2) % 3], "ModelShaderShadowCasterScrNki");
    const bool depthTextures = Hw::getDeviceInfo().depthTexture != 0;
    for (int i = 0; i < kShadowReceiverInstances; ++i)
        n += fromLibrary(g_ModelShaderShadowReceiver[i], kShadowReceiverVertexName,
                         shadowReceiverPixelName(i, depthTextures));
    return n;
}

void releasePassShaders()
{
    for (auto& s : g_ModelShaderNoTexture) s.release();
    for (auto& s : g_ModelShaderShadowReceiver) s.release();
    for (auto& s : g_ModelShaderShadowCasterNki) s.release();
    for (auto& s : g_ModelShaderShadowCaster) s.release();
    g_ModelShaderStencilMask.release();
    for (int i = 0; i < kLightVolumeInstances; ++i) lightVolumeInstance(i)->release();
    for (auto& s : g_ModelShaderGBuffer) s.release();
    for (auto& s : GBufferVariants::shaders) s.release();
    forgetShaderAnisotropyLevel();
    for (cModelShaderGBufferFeature* s : {&g_ModelShaderGBufferBlend, &g_ModelShaderGBufferScreenNormal,
                                         &g_ModelShaderGBufferScr, &g_ModelShaderGBufferScr_I})
        s->release();
    for (auto& s : g_ModelShaderGBufferEye) s.release();
    for (auto& s : g_ModelShaderGBufferNormal2Cube) s.release();
    for (auto& s : g_ModelShaderGBufferCnsMask) s.release();
    for (auto& s : g_ModelShaderGBufferEvCube) s.release();
    for (cModelShaderGBuffer* s :
         std::initializer_list<cModelShaderGBuffer*>{&g_ModelShaderGBufferDv, &g_ModelShaderGBufferDv2,
                                                     &g_ModelShaderGBufferSkin, &g_ModelShaderGBufferSkin2,
                                                     &g_ModelShaderGBufferFa, &g_ModelShaderGBufferFai,
                                                     &g_ModelShaderGBufferFaa, &g_ModelShaderGBufferEvCubeFa,
                                                     &g_ModelShaderGBufferEvCubeFaa})
        s->release();
    g_ModelShaderDirectionVelocityMap.release();
    for (auto& s : g_ModelShaderVelocityMapNki) s.release();
    for (auto& s : g_ModelShaderVelocityMap) s.release();
    for (auto& s : g_ModelShaderZMapNki) s.release();
    for (auto& s : g_ModelShaderZMap) s.release();
    for (cModelShaderStealth* s : {&g_ModelShaderStealthWeight, &g_ModelShaderStealth}) s->release();
    for (cModelShaderVelvet* s : {&g_ModelShaderVelvetWeight, &g_ModelShaderVelvet}) s->release();
}

}  // namespace SceneRenderer
