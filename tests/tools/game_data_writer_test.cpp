#include "lib/qtxtools/GameDataWriter.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"

#include "lib/lod/LodTable.h"
#include "platform/archive.h"
#include "support/temp_dir.h"
#include "system/file/FilePackage.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

uint32_t rd32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

}  // namespace

TEST(GameDataWriter, CoreFilesAreLoosePackagesWithTheLodTable)
{
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(qtxtools::writeDefaultGameData(dir.path() + "/GameData", &error)) << error;
    // Few loose files: the file layer lists at most 128 files in 10 folders at start-up.
    std::vector<std::string> loose;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir.path() + "/GameData"))
        loose.push_back(entry.path().filename().string());
    std::sort(loose.begin(), loose.end());
    EXPECT_EQ(loose, (std::vector<std::string>{"ShaderSign.dat", "core.dat", "core.dtt", "data000.cpk", "graphic.bxm",
                                               "shader.dat", "shader2.dat", "shadersetting.bxm", "startup",
                                               "startup.bmp"}));
    std::string sign;
    ASSERT_TRUE(qtxtools::makeShaderSignDat(sign));
    EXPECT_EQ(testsupport::readFile(dir.path() + "/GameData/ShaderSign.dat").value_or(""), sign);
    EXPECT_EQ(testsupport::readFile(dir.path() + "/GameData/shadersetting.bxm").value_or(""),
              qtxtools::makeShaderSettingBxm());
    EXPECT_EQ(testsupport::readFile(dir.path() + "/GameData/graphic.bxm").value_or(""), qtxtools::makeGraphicBxm());
    // The two shader packages hold the same files, packed from shaders/.
    qtxtools::ShaderPackWriter shaders;
    std::string package;
    ASSERT_TRUE(shaders.addFolder(qtxtools::defaultShaderFolder(), &error) && shaders.buildPackage(package, &error))
        << error;
    for (const char* name : qtxtools::kShaderPackages)
        EXPECT_EQ(testsupport::readFile(dir.path() + "/GameData/" + name).value_or(""), package) << name;

    // The start-up picture: an uncompressed 24-bit BMP, rows padded to four bytes.
    std::string bmp = testsupport::readFile(dir.path() + "/GameData/startup/startup.bmp").value_or("");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const uint32_t rowBytes = (qtxtools::kStartupPictureWidth * 3 + 3) & ~3u;
    EXPECT_EQ(rd32(bmp, 2), bmp.size());
    EXPECT_EQ(bmp.size(), 54u + rowBytes * qtxtools::kStartupPictureHeight);
    EXPECT_EQ(rd32(bmp, 18), qtxtools::kStartupPictureWidth);
    EXPECT_EQ(rd32(bmp, 22), qtxtools::kStartupPictureHeight);
    EXPECT_EQ(uint8_t(bmp[28]), 24u);

    std::string dat = testsupport::readFile(dir.path() + "/GameData/core.dat").value_or("");
    std::string dtt = testsupport::readFile(dir.path() + "/GameData/core.dtt").value_or("");
    std::string why;
    ASSERT_TRUE(Hw::cFilePackage::validate(dat.data(), dat.size(), &why)) << why;
    ASSERT_TRUE(Hw::cFilePackage::validate(dtt.data(), dtt.size(), &why)) << why;
    Hw::cFilePackage core(dat.data(), dat.size(), dtt.data(), dtt.size());
    LodTable lod;
    ASSERT_TRUE(lod.load(core.findFileDataAny("lod.bxm"), core.findFileSizeAny("lod.bxm")));
    EXPECT_EQ(lod.BG_LOD0, 60.0f);
    EXPECT_EQ(lod.OBJ_LOD3, 160.0f);
    EXPECT_EQ(lod.LOSTRATE, 0.85f);
    EXPECT_NE(core.findFileDataAny("color_table.wtb"), nullptr);
    // The rigid material (six) and preset (three) tables and the impact
    // effect table live in the core data half.
    EXPECT_EQ(core.findFileSizeInArchive(0, "RigidMaterial.brd"), 16u + 6 * 48);
    EXPECT_EQ(core.findFileSizeInArchive(0, "RigidPreset.brd"), 16u + 3 * 16);
    EXPECT_NE(core.findFileDataInArchive(0, "effectCollision.bxm"), nullptr);
    // The start-up texture's one row registers the default texture id.
    const auto* pre = static_cast<const uint8_t*>(core.findFileDataAny("pre_texture.wtb"));
    ASSERT_NE(pre, nullptr);
    auto word = [&](uint32_t at) { return uint32_t(pre[at]) | pre[at + 1] << 8 | pre[at + 2] << 16 | uint32_t(pre[at + 3]) << 24; };
    EXPECT_EQ(word(8), 1u);
    EXPECT_EQ(word(word(20)), 0x20u);
    EXPECT_EQ(word(word(24)), 0x132ED5C3u);
}

TEST(GameDataWriter, TheArchiveHoldsTheCorePackagesAndTheLogos)
{
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(qtxtools::writeDefaultGameData(dir.path(), &error)) << error;
    ASSERT_TRUE(platform::archiveSystemStart());
    platform::ArchiveId id = platform::archiveMount(dir.path() + "/data000.cpk", &error);
    ASSERT_NE(id, 0u) << error;
    for (const char* name : {"core/coreeff.dat", "core/coreeff.dtt", "core/coreui.dat", "core/coreui.dtt",
                             "core/coredlc.dat"}) {
        platform::ArchiveFile file;
        ASSERT_TRUE(platform::archiveFind(id, name, &file)) << name;
        std::string bytes(file.size, '\0');
        ASSERT_EQ(platform::archiveRead(id, name, 0, bytes.data(), file.size), platform::ReadResult::Complete);
        EXPECT_TRUE(Hw::cFilePackage::validate(bytes.data(), bytes.size())) << name;
        // The effect package is the common package objects fall back to.
        if (std::string(name) == "core/coreeff.dat") {
            Hw::cFilePackage package(bytes.data(), bytes.size());
            for (const char* common : {"dummy.wmb", "dummy.wtb", "dummy.wta", "dummy.wtp", "et1000.wmb",
                                       "et1004.wmb", "et1008.wmb"})
                EXPECT_GT(package.findFileSizeAny(common), 0u) << common;
        }
    }
    for (const char* logo : qtxtools::kLogoFiles) {
        std::string name = logo;
        std::replace(name.begin(), name.end(), '\\', '/');
        platform::ArchiveFile file;
        EXPECT_TRUE(platform::archiveFind(id, name, &file)) << name;
    }
    // The title object: its model files and its textures.
    const std::pair<const char*, std::vector<const char*>> title[] = {
        {"ba/ba0001.dat", {"ba0001.wmb", "ba0001_strip.wmb", "ba0001_param.bxm", "CutInfo.bxm", "meshPattern.bxm",
                           "ba0001.pos"}},
        {"ba/ba0001.dtt", {"ba0001.wtb"}}};
    for (const auto& [name, files] : title) {
        platform::ArchiveFile file;
        ASSERT_TRUE(platform::archiveFind(id, name, &file)) << name;
        std::string bytes(file.size, '\0');
        ASSERT_EQ(platform::archiveRead(id, name, 0, bytes.data(), file.size), platform::ReadResult::Complete);
        Hw::cFilePackage package(bytes.data(), bytes.size());
        for (const char* inner : files) EXPECT_GT(package.findFileSizeAny(inner), 0u) << inner;
    }
    EXPECT_EQ(platform::archiveFileCount(id), 7u + std::size(qtxtools::kLogoFiles));
    platform::archiveUnmount(id);
    platform::archiveSystemStop();
}

TEST(GameDataWriter, LogosAreOneImageLaidOutLikeTheGamesLogos)
{
    std::string wtb = qtxtools::makeLogoWtb(0);
    ASSERT_GE(wtb.size(), 28u);
    EXPECT_EQ(rd32(wtb, 8), 1u);  // one texture
    const uint32_t offset = rd32(wtb, rd32(wtb, 12)), size = rd32(wtb, rd32(wtb, 16));
    ASSERT_LE(size_t(offset) + size, wtb.size());
    std::string dds = wtb.substr(offset, size);
    EXPECT_EQ(dds.substr(0, 4), "DDS ");
    EXPECT_EQ(rd32(dds, 12), qtxtools::kLogoImageSize);  // height
    EXPECT_EQ(rd32(dds, 16), qtxtools::kLogoImageSize);  // width
    EXPECT_EQ(rd32(dds, 88), 32u);
    EXPECT_EQ(size, 128 + 4 * qtxtools::kLogoImageSize * qtxtools::kLogoImageSize);
    // The panel sits in the picture; the strip and the unused bottom keep the background.
    auto pixel = [&](uint32_t x, uint32_t y) { return rd32(dds, 128 + 4 * (size_t(y) * 256 + x)); };
    EXPECT_NE(pixel(128, 64), pixel(2, 2));
    EXPECT_EQ(pixel(100, 200), pixel(2, 2));
    EXPECT_EQ(pixel(250, 250), pixel(2, 2));
    EXPECT_NE(qtxtools::makeLogoWtb(1), wtb);
}

TEST(TextureWriter, DdsAndPackageLayout)
{
    EXPECT_TRUE(qtxtools::makeDdsArgb(2, 2, {1, 2, 3}).empty());
    EXPECT_TRUE(qtxtools::makeDdsArgb(0, 2, {}).empty());
    std::string a = qtxtools::makeDdsArgb(1, 1, {0xFF112233u});
    std::string b = qtxtools::makeDdsArgb(2, 1, {1, 2});
    std::string wtb = qtxtools::makeWtb({{a, 0x2, 7}, {b, 0x20, 9}});
    EXPECT_EQ(rd32(wtb, 8), 2u);
    const uint32_t offsets = rd32(wtb, 12), sizes = rd32(wtb, 16), flags = rd32(wtb, 20), ids = rd32(wtb, 24);
    EXPECT_EQ(rd32(wtb, sizes + 4), b.size());
    EXPECT_EQ(rd32(wtb, flags + 4), 0x20u);
    EXPECT_EQ(rd32(wtb, ids), 7u);
    EXPECT_EQ(rd32(wtb, offsets) % 32, 0u);
    EXPECT_EQ(wtb.substr(rd32(wtb, offsets + 4), b.size()), b);
}
