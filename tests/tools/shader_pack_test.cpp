// The shader packer: declaration lines become tables and accessors, one
// source gives several files, and bad sources are refused with the file
// and line.
#include "lib/qtxtools/ShaderPackWriter.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/file/FilePackage.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

const char* kSource = R"(//! vertex a.vso
//! pixel a.pso
//! pixel a_tex.pso TEXTURED LEVEL=3
//! constant vertex float4x4 g_M c4
//! constant both float4 g_C[2] c10
//! sampler pixel sampler2D g_T[2] s1 when TEXTURED
void main() {}
)";

const qtxtools::ShaderPackWriter::Output* find(const qtxtools::ShaderPackWriter& w, const std::string& name)
{
    for (const auto& o : w.outputs())
        if (o.fileName == name) return &o;
    return nullptr;
}

}  // namespace

TEST(ShaderPack, DeclarationsBecomeTablesAndAccessors)
{
    qtxtools::ShaderPackWriter w;
    std::string error;
    ASSERT_TRUE(w.addSource("a.glsl", kSource, &error)) << error;
    ASSERT_EQ(w.outputs().size(), 3u);
    const auto* vs = find(w, "a.vso");
    const auto* ps = find(w, "a.pso");
    const auto* tex = find(w, "a_tex.pso");
    ASSERT_TRUE(vs && ps && tex);
    ASSERT_EQ(vs->table.size(), 2u);
    EXPECT_EQ(vs->table[0].name, "g_M");
    EXPECT_EQ(vs->table[0].registerIndex, 4);
    EXPECT_EQ(vs->table[0].registerCount, 4);
    EXPECT_EQ(vs->table[0].parameterClass, 3);
    EXPECT_EQ(vs->table[1].registerCount, 2);
    EXPECT_EQ(vs->table[1].elements, 2);
    EXPECT_EQ(ps->table.size(), 1u) << "the sampler only where TEXTURED is set";
    ASSERT_EQ(tex->table.size(), 2u);
    EXPECT_EQ(tex->table[1].registerSet, 3);
    EXPECT_EQ(tex->table[1].parameterType, 12);

    EXPECT_NE(vs->glsl.find("#define g_M mat4(qtx_C[4], qtx_C[4 + 1]"), std::string::npos);
    EXPECT_NE(vs->glsl.find("#define g_C(i) (qtx_C[(10 + 1 * (i))])"), std::string::npos);
    EXPECT_NE(vs->glsl.find("#define QTX_IN_TEXCOORD0 8"), std::string::npos);
    EXPECT_NE(tex->glsl.find("layout(binding = 1) uniform sampler2D g_T[2];"), std::string::npos);
    EXPECT_NE(tex->glsl.find("#define LEVEL 3"), std::string::npos);
    EXPECT_NE(ps->glsl.find("qtx_alphaPasses"), std::string::npos) << "pixel programs get the alpha epilogue";
    EXPECT_EQ(vs->glsl.find("qtx_alphaPasses"), std::string::npos);
    EXPECT_EQ(vs->bytes.substr(0, 4), "QSHD");

    std::string package;
    ASSERT_TRUE(w.buildPackage(package, &error)) << error;
    EXPECT_EQ(package.substr(0, 4), std::string("DAT\0", 4));
}

TEST(ShaderPack, BadSourcesAreRefusedWithFileAndLine)
{
    struct Case {
        const char* what;
        const char* source;
        const char* where;
    };
    const Case cases[] = {
        {"no output", "//! constant vertex float4 g_A c0\n", "x.glsl:"},
        {"wrong extension", "//! vertex a.pso\n", "x.glsl:1:"},
        {"unknown declaration", "//! vertex a.vso\n//! uniform vertex float4 g_A c0\n", "x.glsl:2:"},
        {"unknown type", "//! vertex a.vso\n//! constant vertex half g_A c0\n", "x.glsl:2:"},
        {"sampler as constant", "//! vertex a.vso\n//! constant vertex sampler2D g_A c0\n", "x.glsl:2:"},
        {"bad stage", "//! vertex a.vso\n//! constant geometry float4 g_A c0\n", "x.glsl:2:"},
        {"bad register", "//! vertex a.vso\n//! constant vertex float4 g_A s0\n", "x.glsl:2:"},
        {"past 224 pixel registers", "//! pixel a.pso\n//! constant pixel float4x4 g_A c222\n", "x.glsl:2:"},
        {"past 4 vertex samplers", "//! vertex a.vso\n//! sampler vertex sampler2D g_A[2] s3\n", "x.glsl:2:"},
        {"twice", "//! vertex a.vso\n//! constant vertex float4 g_A c0\n//! constant vertex float4 g_A c1\n", "x.glsl:3:"},
        {"bad array", "//! vertex a.vso\n//! constant vertex float4 g_A[0] c0\n", "x.glsl:2:"},
    };
    for (const Case& c : cases) {
        qtxtools::ShaderPackWriter w;
        std::string error;
        EXPECT_FALSE(w.addSource("x.glsl", c.source, &error)) << c.what;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.what << ": " << error;
    }
    qtxtools::ShaderPackWriter w;
    ASSERT_TRUE(w.addSource("a.glsl", kSource));
    std::string error;
    EXPECT_FALSE(w.addSource("b.glsl", kSource, &error)) << "a file name made twice";
}

TEST(ShaderPack, TheDefaultSourcesPack)
{
    qtxtools::ShaderPackWriter w;
    std::string error;
    ASSERT_TRUE(w.addFolder(qtxtools::defaultShaderFolder(), &error)) << error;
    EXPECT_NE(find(w, "basic.vso"), nullptr);
    EXPECT_NE(find(w, "basic_tex.pso"), nullptr);
    EXPECT_FALSE(w.addFolder("/nonexistent/shaders", &error));
}

TEST(ShaderPack, TheToolWritesThePackageAndTheFiles)
{
    const char* bin = std::getenv("QTX_TEST_BIN_DIR");
    const std::string tool = std::string(bin ? bin : ".") + "/qtx_shaderpack";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "qtx_shaderpack not built";
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("files"));
    auto run = [&](const std::string& args) { return std::system((tool + " " + args + " > /dev/null 2>&1").c_str()); };
    ASSERT_EQ(run("-d " + dir.file("files") + " " + qtxtools::defaultShaderFolder() + " " + dir.file("shader.dat")), 0);
    qtxtools::ShaderPackWriter w;
    ASSERT_TRUE(w.addFolder(qtxtools::defaultShaderFolder()));
    auto dat = testsupport::readFile(dir.file("shader.dat"));
    ASSERT_TRUE(dat);
    Hw::cFilePackage package;
    ASSERT_TRUE(package.setArchive(0, dat->data(), dat->size()));
    for (const auto& o : w.outputs()) {
        const void* found = package.findFileDataAny(o.fileName.c_str());
        ASSERT_NE(found, nullptr) << o.fileName;
        EXPECT_EQ(std::memcmp(found, o.bytes.data(), o.bytes.size()), 0) << o.fileName;
        EXPECT_EQ(testsupport::readFile(dir.file("files/" + o.fileName)).value_or(""), o.bytes) << o.fileName;
    }
    // A source that does not pack fails the tool.
    std::filesystem::create_directories(dir.file("bad"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("bad/x.glsl"), "//! vertex x.pso\n"));
    EXPECT_NE(run(dir.file("bad") + " " + dir.file("bad.dat")), 0);
}
