// The message and UI systems' shaders: made in their set-ups from the
// set-up's shader package, a missing program failing the set-up by name,
// released in their clean-ups.
#include <gtest/gtest.h>

#include "hw/device/Device.h"
#include "hw/shader/ModelShader.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "support/null_device.h"
#include "support/package_fixture.h"
#include "system/file/ErrorLog.h"
#include "ui/UIServices.h"
#include "ui/UISystem.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class UISystemShaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error)) << error;
        Hw::cErrorLog::instance().clear();
    }
    void TearDown() override
    {
        UIShaders::release();
        g_ModelShaderPackage.clear();
        Hw::finalize();
    }
    // The generated programs, without the files named.
    void usePackage(const std::vector<std::string>& without = {})
    {
        testsupport::PackageFiles files;
        for (const auto& o : pack.outputs())
            if (std::find(without.begin(), without.end(), o.fileName) == without.end())
                files.push_back({o.fileName, o.bytes});
        package = testsupport::packageString(files);
        ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, package.data(), package.size()));
    }

    qtxtools::ShaderPackWriter pack;
    std::string error, package;
};

}  // namespace

TEST_F(UISystemShaders, SetUpsMakeEveryShaderAndCleanUpsReleaseThem)
{
    usePackage();
    EXPECT_EQ(UIFontShaders::create(), 1u);
    EXPECT_TRUE(g_MsgSystem.shadersReady());
    EXPECT_TRUE(g_UISystem.shadersReady());
    for (int i = 0; i < kFontShaderCount; ++i) EXPECT_TRUE(g_MsgSystem.shader(i)->pixelShader().valid()) << i;
    for (int i = 0; i < kUIShaderCount; ++i) EXPECT_TRUE(g_UISystem.shader(i)->vertexShader().valid()) << i;
    EXPECT_NE(g_UISystem.punchThroughShader.samplerHandle(1).stage, -1);
    EXPECT_EQ(g_MsgSystem.shader(kFontShaderCount), nullptr);
    UIShaders::release();
    EXPECT_FALSE(g_UISystem.shadersReady());
    EXPECT_FALSE(g_UISystem.customObjModelRadioShader.pixelShader().valid());
    EXPECT_EQ(g_MsgSystem.fontShader.constantHandle(UIHandle::WorldMatrix).stage, -1);
}

TEST_F(UISystemShaders, AMissingProgramFailsItsOwnersSetUpByName)
{
    usePackage({"uigaussshader.pso"});
    EXPECT_EQ(UIFontShaders::create(), 0u);
    EXPECT_TRUE(g_MsgSystem.shadersReady());
    EXPECT_FALSE(g_UISystem.shadersReady());
    // The shaders before it in the list were made, those after it not.
    EXPECT_TRUE(g_UISystem.blackAlphaShader.pixelShader().valid());
    EXPECT_FALSE(g_UISystem.punchThroughShader.pixelShader().valid());
    const auto* r = Hw::cErrorLog::instance().newestRecord(0);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(std::strstr(r->text, "uigaussshader"), nullptr) << r->text;
}
