// The start-up builders of the screen-space shaders: every instance from the
// generated programs, and the order and naming of the failures logged when
// programs are missing (the start-up goes on, the failed shaders keep
// unresolved handles and their setters send nothing).
#include <gtest/gtest.h>

#include "hw/device/Device.h"
#include "hw/shader/FilterShader.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/PostPassShader.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "render/ScreenShaderBuild.h"
#include "support/null_device.h"
#include "support/package_fixture.h"
#include "support/shader_fixture.h"
#include "system/file/ErrorLog.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class ScreenShaderBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        Hw::cErrorLog::instance().clear();
    }
    void TearDown() override
    {
        SceneRenderer::releaseScreenShaders();
        g_ModelShaderPackage.clear();
        Hw::finalize();
    }
    // The texts of the error log, oldest first.
    static std::vector<std::string> logged()
    {
        std::vector<std::string> out;
        for (int i = Hw::cErrorLog::kRecordCount - 1; i >= 0; --i)
            if (const auto* r = Hw::cErrorLog::instance().newestRecord(i)) out.push_back(r->text);
        return out;
    }
    std::string package;
};

}  // namespace

TEST_F(ScreenShaderBuild, EveryShaderIsMadeFromTheGeneratedPrograms)
{
    qtxtools::ShaderPackWriter pack;
    std::string error;
    ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(package, &error)) << error;
    ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, package.data(), package.size()));
    EXPECT_EQ(SceneRenderer::createPostPassShaders(), 0u);
    EXPECT_EQ(SceneRenderer::createFilterShaders(), 0u);
    EXPECT_EQ(SceneRenderer::createScreenShotShaders(), 0u);
    EXPECT_TRUE(logged().empty());
    EXPECT_TRUE(g_FilterShaderKuwahara[3].pixelShader().valid());
    EXPECT_EQ(g_FilterShaderOilPaint.samplerHandle(1).state, 0x01333101u);
    SceneRenderer::releaseScreenShaders();
    EXPECT_FALSE(g_FilterShaderKuwahara[3].pixelShader().valid());
    EXPECT_EQ(g_FilterScrShot2.constantHandle(3).stage, -1);
}

TEST_F(ScreenShaderBuild, FailuresAreLoggedByNameInCreationOrderAndTheRestIsMade)
{
    // Only the blur vertex program and the first Kuwahara program are there.
    const std::string vs = testsupport::shaderFile(0, {});
    const std::string ps = testsupport::shaderFile(1, {testsupport::samplerConstant("g_Sampler0", 0)});
    package = testsupport::packageString({{"ModelShaderBlur.vso", vs}, {"FilterShaderKuwahara.pso", ps}});
    ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, package.data(), package.size()));
    EXPECT_EQ(SceneRenderer::createFilterShaders(), 7u);
    EXPECT_TRUE(g_FilterShaderKuwahara[0].pixelShader().valid());
    const std::vector<std::string> log = logged();
    const char* const order[] = {"FilterShaderEdgeDetection.pso", "FilterShaderKuwahara_x2.pso",
                                 "FilterShaderKuwahara_x3.pso",   "FilterShaderKuwahara_x4.pso",
                                 "FilterShaderOilPaint.pso",      "FilterShaderWatercolor.pso",
                                 "filtershaderspotshadow.pso"};
    ASSERT_EQ(log.size(), 7u);
    for (size_t i = 0; i < log.size(); ++i) EXPECT_NE(log[i].find(order[i]), std::string::npos) << log[i];
    // A failed filter keeps unresolved handles: its setter sends nothing.
    EXPECT_EQ(g_FilterShaderEdgeDetection.samplerHandle(0).stage, -1);
    EXPECT_FALSE(g_FilterShaderEdgeDetection.setTexture(nullptr));
    Hw::cErrorLog::instance().clear();
    EXPECT_EQ(SceneRenderer::createPostPassShaders(), 4u);
    EXPECT_EQ(SceneRenderer::createScreenShotShaders(), 4u);
    EXPECT_EQ(logged().size(), 8u);
}
