#include "lib/qtxtools/PackageWriter.h"

#include "support/temp_dir.h"
#include "system/file/FilePackage.h"
#include "system/hash/NameHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qtxtools::PackageWriter;

uint32_t rd32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(PackageWriter, HeaderAndTables)
{
    PackageWriter writer;
    ASSERT_TRUE(writer.add("em0010.wmb", "abc"));
    ASSERT_TRUE(writer.add("a_long_name.bxm", "defgh"));
    std::vector<uint8_t> out;
    ASSERT_TRUE(writer.build(out));
    ASSERT_GE(out.size(), 28u);
    EXPECT_EQ(std::memcmp(out.data(), "DAT\0", 4), 0);
    EXPECT_EQ(rd32(out, 4), 2u);
    const uint32_t data = rd32(out, 8), ext = rd32(out, 12), names = rd32(out, 16), sizes = rd32(out, 20);
    EXPECT_NE(rd32(out, 24), 0u);
    // Data offsets are aligned to 16 bytes and point at the bytes.
    EXPECT_EQ(rd32(out, data) % 16, 0u);
    EXPECT_EQ(std::memcmp(out.data() + rd32(out, data + 4), "defgh", 5), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + ext), "wmb");
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + ext + 4), "bxm");
    // Record width: the longest name with its NUL, rounded up to 4.
    EXPECT_EQ(rd32(out, names), 16u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + names + 4 + 16), "a_long_name.bxm");
    EXPECT_EQ(rd32(out, sizes), 3u);
    EXPECT_EQ(rd32(out, sizes + 4), 5u);
}

TEST(PackageWriter, RefusesBadEntries)
{
    PackageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.add("Name.bin", "x"));
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"", ""},                  // empty name
        {"NAME.BIN", "bin"},       // duplicate without regard to case
        {"x.json", nullptr},       // extension over 3 characters
        {"y", "four"},
    };
    for (const auto& c : cases) {
        error.clear();
        const bool ok = c.extension ? writer.addWithExtension(c.name, c.extension, "d", &error)
                                    : writer.add(c.name, "d", &error);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_FALSE(writer.add(std::string(128, 'n'), "d", &error));
    EXPECT_TRUE(writer.add(std::string(127, 'n'), "d", &error)) << error;
    EXPECT_EQ(writer.fileCount(), 2u);
}

TEST(PackageWriter, EveryNameIsFoundThroughTheHashMap)
{
    // Enough names that buckets hold several hashes and some stay empty.
    for (int count : {1, 2, 3, 100, 2000}) {
        PackageWriter writer;
        for (int i = 0; i < count; ++i) {
            const std::string name = "file" + std::to_string(i) + ".bin";
            ASSERT_TRUE(writer.add(name, "data" + std::to_string(i)));
        }
        std::vector<uint8_t> out;
        ASSERT_TRUE(writer.build(out));
        Hw::cFilePackage package;
        std::string why;
        ASSERT_TRUE(package.setArchive(0, out.data(), out.size(), &why)) << why;
        for (int i = 0; i < count; ++i) {
            const std::string name = "FILE" + std::to_string(i) + ".BIN";
            const uint32_t index = package.findFileIndexByHash(NameHash(name.c_str()));
            ASSERT_EQ(index, uint32_t(i)) << name;
            const std::string expect = "data" + std::to_string(i);
            ASSERT_EQ(std::string(static_cast<const char*>(package.findFileDataByName(name.c_str())),
                                  package.getFileSize(index)),
                      expect);
        }
    }
}

TEST(PackageWriter, WritesFiles)
{
    testsupport::TempDir dir;
    PackageWriter writer;
    ASSERT_TRUE(writer.add("a.bin", "1"));
    std::string error;
    ASSERT_TRUE(writer.writeFile(dir.file("out.dat"), &error)) << error;
    auto bytes = testsupport::readFile(dir.file("out.dat"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->compare(0, 4, std::string("DAT\0", 4)), 0);
    EXPECT_FALSE(writer.writeFile(dir.file("missing/out.dat"), &error));
}

}  // namespace
