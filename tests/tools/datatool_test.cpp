#include "platform/archive.h"
#include "support/temp_dir.h"
#include "system/file/FilePackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string tool()
{
    const char* bin = std::getenv("QTX_TEST_BIN_DIR");
    return std::string(bin ? bin : ".") + "/qtx_datatool";
}

int run(const std::string& args) { return std::system((tool() + " " + args + " > /dev/null 2>&1").c_str()); }

TEST(DataTool, WritesPackagesAndArchives)
{
    if (!std::filesystem::exists(tool())) GTEST_SKIP() << "qtx_datatool not built";
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.file("in/sub"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("in/em0010.wmb"), "model"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("in/sub/param.bxm"), "xml"));

    ASSERT_EQ(run("dat " + dir.file("em0010.dat") + " " + dir.file("in")), 0);
    auto dat = testsupport::readFile(dir.file("em0010.dat"));
    ASSERT_TRUE(dat);
    Hw::cFilePackage package;
    ASSERT_TRUE(package.setArchive(0, dat->data(), dat->size()));
    EXPECT_EQ(std::string(static_cast<const char*>(package.findFileDataAny("EM0010.WMB")), 5), "model");
    EXPECT_EQ(std::string(static_cast<const char*>(package.findFileDataByName("sub\\param.bxm")), 3), "xml");
    EXPECT_EQ(run("list " + dir.file("em0010.dat")), 0);

    ASSERT_EQ(run("cpk " + dir.file("data000.cpk") + " " + dir.file("in")), 0);
    auto cpk = testsupport::readFile(dir.file("data000.cpk"));
    ASSERT_TRUE(cpk);
    std::string why;
    EXPECT_TRUE(platform::archiveCheckImage(cpk->data(), cpk->size(), &why)) << why;

    EXPECT_NE(run("list " + dir.file("data000.cpk")), 0);  // not a package
    EXPECT_NE(run("dat " + dir.file("x.dat") + " " + dir.file("none")), 0);
    EXPECT_NE(run("bogus"), 0);
}

}  // namespace
