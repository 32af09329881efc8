// Start-up registration into the shader library: the lists of
// "graphic.bxm" and the fixed table of model shaders.
#include <gtest/gtest.h>

#include "hw/device/Device.h"
#include "hw/shader/ShaderLibrary.h"
#include "lib/qtxtools/GameDataWriter.h"
#include "lib/xml/XmlTree.h"
#include "render/ShaderStore.h"
#include "support/null_device.h"
#include "support/package_fixture.h"
#include "support/shader_fixture.h"
#include "system/file/FilePackage.h"

#include <string>
#include <vector>

namespace {

class ShaderStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        ASSERT_TRUE(library.initialize(nullptr));
        vs = testsupport::shaderFile(0, {});
        ps = testsupport::shaderFile(1, {});
    }
    void TearDown() override
    {
        library.release();
        Hw::finalize();
    }
    Hw::cFilePackage packageOf(const testsupport::PackageFiles& files)
    {
        bytes = testsupport::packageString(files);
        Hw::cFilePackage p;
        EXPECT_TRUE(p.setArchive(0, bytes.data(), bytes.size()));
        return p;
    }
    std::string vs, ps, bytes;
    cShaderLibrary library;
};

std::string graphic(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists)
{
    cXmlTree tree;
    tree.setNodeName(0, "Graphic");
    for (const auto& [list, names] : lists) {
        const int32_t node = tree.addChild(0, list.c_str());
        for (const std::string& n : names) tree.setNodeValue(tree.addChild(node, "Shader"), n.c_str());
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(tree.writeBinary(out));
    return std::string(out.begin(), out.end());
}

}  // namespace

TEST_F(ShaderStore, GraphicListsRegisterVertexShadersAndPairs)
{
    const Hw::cFilePackage files =
        packageOf({{"auto.vso", vs}, {"ev.vso", vs}, {"ev.pso", ps}, {"half.vso", vs}, {"other.vso", vs}});
    const std::string image = graphic({{"autoVertexShader", {"auto"}},
                                       {"skipped", {"other"}},
                                       {"eventShader", {"ev", "half"}},
                                       {"autoVertexShader", {}}});
    EXPECT_EQ(SceneRenderer::autoShaderDataSet(library, files, image.data(), uint32_t(image.size())), 4u);
    EXPECT_NE(library.findVertexShader("auto"), nullptr);
    EXPECT_EQ(library.findPixelShader("auto"), nullptr);
    EXPECT_NE(library.findPixelShader("ev"), nullptr);
    // A pair whose ".pso" is missing keeps its vertex half.
    EXPECT_NE(library.findVertexShader("half"), nullptr);
    EXPECT_EQ(library.findPixelShader("half"), nullptr);
    EXPECT_EQ(library.findVertexShader("other"), nullptr);

    const std::string empty = graphic({});
    EXPECT_EQ(SceneRenderer::autoShaderDataSet(library, files, empty.data(), uint32_t(empty.size())), 0u);
    EXPECT_EQ(SceneRenderer::autoShaderDataSet(library, files, image.data(), 10), 0u);
}

TEST_F(ShaderStore, TheFixedTableRegistersTheFilesThePackageHas)
{
    // The 16 G-buffer vertex names, the first and last of the pixel series,
    // one of the pass pairs; every other name of the table finds nothing.
    testsupport::PackageFiles all;
    for (char e : {'x', 'b'})
        for (char a : {'x', 's'})
            for (char c : {'x', 'c'})
                for (char b : {'x', 'b'}) all.push_back({std::string("gbuffer_") + a + b + c + 'x' + e + ".vso", vs});
    all.push_back({"modelshaderfixed.pso", ps});
    all.push_back({"gbuffer_xxxdx.pso", ps});
    all.push_back({"gbufferacc_wxdxb.pso", ps});
    all.push_back({"ModelShaderZMapScrNki.vso", vs});
    all.push_back({"ModelShaderZMapScrNki.pso", ps});
    all.push_back({"gbufferev_xxxxx.pso", ps});
    const Hw::cFilePackage files = packageOf(all);
    // 16 vertex names (two of them a second time: "gbuffer_xxxxx" and
    // "gbuffer_xbxxx" of the G-buffer set), three pixel files, one pair.
    EXPECT_EQ(SceneRenderer::StartupShaderDataSet2(library, files), 16u + 2u + 4u + 2u);
    EXPECT_NE(library.findPixelShader("ModelShaderTest00"), nullptr);
    EXPECT_NE(library.findPixelShader("gbuffer_xxxdx"), nullptr);
    EXPECT_NE(library.findPixelShader("gbufferacc_wxdxb"), nullptr);
    EXPECT_NE(library.findVertexShader("gbuffer_sbcxb"), nullptr);
    EXPECT_NE(library.findPixelShader("ModelShaderZMapScrNki"), nullptr);
    EXPECT_EQ(library.vertexCount(), 16u + 2u + 1u);
}
