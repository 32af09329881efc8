#include "render/ScreenShaderBuild.h"

#include "hw/shader/FilterShader.h"
#include "hw/shader/PostPassShader.h"
#include "hw/shader/ModelShader.h"
#include "render/ShaderBuild.h"

namespace SceneRenderer {

namespace {

// A shader whose class names its own two files.
template <typename Shader>
uint32_t fixed(Shader& shader)
{
    return countFailure(shader.create(), shader.spec().vertexFile, shader.spec().pixelFile);
}

// A filter whose programs the start-up gives: the blur vertex program with
// a pixel program, both from the set-up's shader package (as the classes
// with their own files use).
uint32_t given(cFilterShaderGiven& shader, const char* pixel)
{
    return countFailure(shader.create(findModelShaderCode(kBlurVertexFile), findModelShaderCode(pixel)), kBlurVertexFile,
                  pixel);
}

}  // namespace

uint32_t createPostPassShaders()
{
    return fixed(g_FilterShaderHDAO) + fixed(g_ModelShaderDownSampling) + fixed(g_ModelShaderBlurPass2) +
           fixed(g_ModelShaderBlur);
}

uint32_t createFilterShaders()
{
    uint32_t n = fixed(g_FilterShaderEdgeDetection);
    for (int i = 0; i < kKuwaharaInstances; ++i) n += given(g_FilterShaderKuwahara[i], kKuwaharaPixelFiles[i]);
    n += given(g_FilterShaderOilPaint, "FilterShaderOilPaint.pso");
    n += given(g_FilterShaderWatercolor, "FilterShaderWatercolor.pso");
    return n + fixed(g_FilterShaderSpotShadow);
}

uint32_t createScreenShotShaders()
{
    return fixed(g_FilterScrShot) + fixed(g_FilterScrShot2) + fixed(g_FilterScrShot3) + fixed(g_FilterScrShot4);
}

void releaseScreenShaders()
{
    cScreenShaderBase* const all[] = {&g_FilterScrShot4,         &g_FilterScrShot3,         &g_FilterScrShot2,
                                      &g_FilterScrShot,          &g_FilterShaderSpotShadow, &g_FilterShaderWatercolor,
                                      &g_FilterShaderOilPaint,   &g_FilterShaderKuwahara[3], &g_FilterShaderKuwahara[2],
                                      &g_FilterShaderKuwahara[1], &g_FilterShaderKuwahara[0], &g_FilterShaderEdgeDetection,
                                      &g_ModelShaderBlur,        &g_ModelShaderBlurPass2,   &g_ModelShaderDownSampling,
                                      &g_FilterShaderHDAO};
    for (cScreenShaderBase* s : all) s->release();
}

}  // namespace SceneRenderer
