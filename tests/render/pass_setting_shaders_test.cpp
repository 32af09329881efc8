// The six shaders of the model pass without texture are made from our own
// programs of the shader package, whatever the library holds.
#include "hw/device/Device.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "render/Rendering.h"
#include "render/ShaderBuild.h"
#include "support/null_device.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

TEST(PassSettingShaders, TheNoTextureShadersComeFromThePackage)
{
    ASSERT_TRUE(testsupport::startNullDevice(64, 64));
    qtxtools::ShaderPackWriter pack;
    std::string package, error;
    ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(package, &error))
        << error;
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/shader.dat";
    std::ofstream(path, std::ios::binary).write(package.data(), std::streamsize(package.size()));
    ASSERT_TRUE(Rendering::switchShaderPackage(path.c_str()));
    SceneRenderer::buildVelocityMapShaders();
    for (int i = 0; i < kNoTextureInstances; ++i) {
        EXPECT_TRUE(g_ModelShaderNoTexture[i].vertexShader().valid()) << i;
        EXPECT_TRUE(g_ModelShaderNoTexture[i].pixelShader().valid()) << i;
    }
    // The settings of the pass draw with them.
    EXPECT_EQ(PassSettings::noTexture[0].shader(), &g_ModelShaderNoTexture[0]);
    SceneRenderer::releasePassShaders();
    EXPECT_FALSE(g_ModelShaderNoTexture[0].vertexShader().valid());
    Hw::finalize();
}
