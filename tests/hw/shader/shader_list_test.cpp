// The shader list read from "shadersetting.bxm" images built in code, the
// shader library, and the registration that joins them.
#include "hw/device/Device.h"
#include "hw/shader/ShaderLibrary.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/GameDataWriter.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/xml/XmlTree.h"
#include "support/null_device.h"
#include "support/package_fixture.h"
#include "support/shader_fixture.h"
#include "system/file/ErrorLog.h"
#include "system/file/FilePackage.h"
#include "system/mem/HeapVariable.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::vector<uint8_t> listImage(const std::vector<Fields>& entries)
{
    cXmlTree tree;
    tree.setNodeName(0, "ShaderSetting");
    for (const Fields& fields : entries) {
        const int32_t node = tree.addChild(0, "Shader");
        for (const auto& [key, value] : fields) tree.setNodeValue(tree.addChild(node, key.c_str()), value.c_str());
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(tree.writeBinary(bytes));
    return bytes;
}

bool readList(const std::vector<uint8_t>& image)
{
    return cShaderSetting::readScrShaderList(image.data(), uint32_t(image.size()));
}

Hw::cHeap* libraryHeap()
{
    static Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    static Hw::cHeapVariable heap;
    if (!heap.isCreated()) {
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(64) << 20, "ALL RESOURCE");
        heap.create(std::size_t(16) << 20, &global, "SHADER LIBRARY TEST");
    }
    return &heap;
}

class ShaderListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        vs = testsupport::shaderFile(0, {testsupport::floatConstant("g_WorldViewProj", 16, 4)});
        ps = testsupport::shaderFile(1, {testsupport::samplerConstant("g_Sampler0", 0)});
        ASSERT_TRUE(library.initialize(libraryHeap()));
    }
    void TearDown() override
    {
        library.release();
        resetShaderList();
        Hw::finalize();
    }
    Hw::ShaderCode vsCode() const { return {vs.data(), vs.size(), "t.vso"}; }
    Hw::ShaderCode psCode() const { return {ps.data(), ps.size(), "t.pso"}; }

    std::string vs, ps;
    cShaderLibrary library;
};

}  // namespace

TEST_F(ShaderListTest, BuiltinsOnlyForARootWithoutChildren)
{
    ASSERT_TRUE(readList(listImage({})));
    EXPECT_EQ(shaderListCount(), 3u);
    EXPECT_STREQ(shaderList()[0].shader_name, "Scr");
    EXPECT_STREQ(shaderList()[1].use_psoname, "Scr_I");
    EXPECT_EQ(shaderList()[2].setting, &g_ShaderSettingObj);
    EXPECT_EQ(shaderList()[3].setting, nullptr);
    EXPECT_EQ(findShaderSettingIndex("obj"), 2u);
}

TEST_F(ShaderListTest, FieldsAreReadCutAndLookedUp)
{
    ASSERT_TRUE(readList(listImage({
        {{"shader_name", "XBCXX_long_name_of_more_than_15"}, {"shader_vso", "a.vso"}, {"unknown", "x"}},
        {{"shader_name", "First"}, {"shader_pso", "p1.pso"}, {"shader_pso", "p2.pso"}, {"rain_shader", "Rain"}},
    })));
    ASSERT_EQ(shaderListCount(), 5u);
    const ShaderListEntry& a = shaderList()[3];
    EXPECT_STREQ(a.shader_name, "XBCXX_long_name");  // 15 characters
    EXPECT_STREQ(a.shader_vso, "a.vso");
    EXPECT_EQ(a.setting, &g_ShaderSettingScr);
    EXPECT_STREQ(shaderList()[4].shader_pso, "p2.pso");  // the last value
    EXPECT_STREQ(shaderList()[4].rain_shader, "Rain");
    EXPECT_EQ(shaderList()[5].setting, nullptr);
    EXPECT_EQ(findShaderSettingIndex("FIRST"), 4u);
    EXPECT_EQ(findShaderSettingIndex("abcdefghB"), 1u);
}

TEST_F(ShaderListTest, ReadingStopsAtTheCapacityWithALogLine)
{
    std::vector<Fields> entries(kShaderListFileEntries + 1);
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = {{"shader_name", "S" + std::to_string(i)}};
    ASSERT_TRUE(readList(listImage(entries)));
    EXPECT_EQ(shaderListCount(), kShaderListBuiltins + kShaderListFileEntries);
    EXPECT_EQ(shaderListCount(), kShaderListCapacity - 1);
    EXPECT_EQ(shaderList()[kShaderListCapacity - 1].setting, nullptr);
    const Hw::cErrorLog::Record* r = Hw::cErrorLog::instance().newestRecord(0);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(std::strstr(r->text, "shader list"), nullptr) << r->text;
}

TEST_F(ShaderListTest, GarbledImagesAreRefusedOrReadWithinBounds)
{
    const std::vector<uint8_t> good = listImage({{{"shader_name", "Abc"}, {"shader_vso", "abc.vso"}},
                                                 {{"shader_name", "Def"}, {"use_psoname_ev", "ev"}}});
    EXPECT_FALSE(cShaderSetting::readScrShaderList(nullptr, 0));
    EXPECT_EQ(shaderListCount(), 3u);
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        std::vector<uint8_t> part(good.begin(), good.begin() + long(cut));
        EXPECT_FALSE(readList(part)) << cut;
        EXPECT_EQ(shaderListCount(), 3u);
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = good;
        for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = uint8_t(rng());
        readList(bad);
        ASSERT_LE(shaderListCount(), kShaderListCapacity - 1);
        for (uint32_t i = 0; i < shaderListCount(); ++i)
            ASSERT_LT(strnlen(shaderList()[i].shader_name, 16), 16u);
    }
}

TEST_F(ShaderListTest, LibraryFindsExactNamesAndItsRecordsShareTheirParts)
{
    ASSERT_TRUE(library.addShaderPair("Name", vsCode(), psCode()));
    EXPECT_EQ(library.findVertexShader("name"), nullptr);
    cShaderLibraryEntry* v = library.findVertexShader("Name");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data(), vs.data());
    Hw::cShader user;
    user.share(&v->vertexShader(), &library.findPixelShader("Name")->pixelShader());
    EXPECT_EQ(user.vertexShader().program(), v->vertexShader().program());
    EXPECT_FALSE(user.vertexShader().owned());

    const std::string longName(80, 'n');
    ASSERT_TRUE(library.addVertexShader(longName.c_str(), vsCode()));
    EXPECT_EQ(library.findVertexShader(longName.c_str()), nullptr);
    EXPECT_NE(library.findVertexShader(longName.substr(0, 59).c_str()), nullptr);

    EXPECT_FALSE(library.addPixelShader("Null", Hw::ShaderCode{}));
    const std::string junk = "not a shader";
    EXPECT_FALSE(library.addPixelShader("Junk", {junk.data(), junk.size(), "junk.pso"}));
    EXPECT_EQ(library.findPixelShader("Junk"), nullptr);
    EXPECT_EQ(library.pixelCount(), 1u);
}

TEST_F(ShaderListTest, AFullPoolAddsNothing)
{
    for (uint32_t i = 0; i < cShaderLibrary::kPoolNodes; ++i)
        ASSERT_TRUE(library.addPixelShader(("P" + std::to_string(i)).c_str(), psCode())) << i;
    EXPECT_FALSE(library.addPixelShader("Over", psCode()));
    EXPECT_EQ(library.findPixelShader("Over"), nullptr);
    EXPECT_EQ(library.pixelCount(), cShaderLibrary::kPoolNodes);
}

TEST_F(ShaderListTest, RegistrationAddsTheListedFiles)
{
    const std::string package = testsupport::packageString({{"only.pso", ps}, {"pair.vso", vs}, {"pair.pso", ps},
                                                            {"ev.pso", ps}});
    Hw::cFilePackage files;
    ASSERT_TRUE(files.setArchive(0, package.data(), package.size()));
    ASSERT_TRUE(readList(listImage({
        {{"shader_name", "OnlyPixel"}, {"shader_pso", "only.pso"}},
        {{"shader_name", "Twice"}, {"shader_vso", "pair.vso"}, {"shader_pso", "pair.pso"},
         {"shader_pso_ev", "ev.pso"}, {"use_psoname_ev", "TwiceEv"}},
        {{"shader_name", "Twice"}, {"shader_vso", "pair.vso"}, {"shader_pso", "only.pso"}},
        {{"shader_name", "Missing"}, {"shader_vso", "absent.vso"}, {"shader_pso_ev", "absent.pso"}},
    })));
    EXPECT_EQ(registerListedShaders(library, files), 6u);
    EXPECT_EQ(library.findVertexShader("OnlyPixel"), nullptr);
    EXPECT_NE(library.findPixelShader("OnlyPixel"), nullptr);
    EXPECT_NE(library.findPixelShader("TwiceEv"), nullptr);
    EXPECT_EQ(library.vertexCount(), 2u);
    // Both "Twice" entries registered; the lookup finds the first.
    const cShaderLibraryEntry* twice = library.findPixelShader("Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->data(), files.findFileDataAny("pair.pso"));
    EXPECT_EQ(library.findVertexShader("Missing"), nullptr);
}

TEST_F(ShaderListTest, TheGeneratedListRegistersFromTheDefaultShaders)
{
    const std::string image = qtxtools::makeShaderSettingBxm();
    ASSERT_TRUE(cShaderSetting::readScrShaderList(image.data(), uint32_t(image.size())));
    ASSERT_EQ(shaderListCount(), 8u);
    EXPECT_STREQ(shaderList()[3].shader_name, "Scn00_00X");
    EXPECT_STREQ(shaderList()[6].shader_name, "Xyz00_00B");
    EXPECT_EQ(findShaderSettingIndex("xyz00_00x"), 7u);

    qtxtools::ShaderPackWriter pack;
    std::string package, error;
    ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(package, &error)) << error;
    Hw::cFilePackage files;
    ASSERT_TRUE(files.setArchive(0, package.data(), package.size()));
    EXPECT_EQ(registerListedShaders(library, files), 12u);
    EXPECT_NE(library.findVertexShader("Xyz00_00B"), nullptr);
    EXPECT_NE(library.findPixelShader("Scn00_01X_ev"), nullptr);
    EXPECT_NE(library.findVertexShader("Scn00_02B"), nullptr);
    EXPECT_NE(library.findPixelShader("Xyz00_00B_ev"), nullptr);
    EXPECT_NE(library.findPixelShader("Xyz00_00X"), nullptr);
}
