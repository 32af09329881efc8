#include "lib/qtxtools/ZipWriter.h"

#include "lib/qtxtools/ByteOut.h"

#include "platform/archive.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qtxtools::ZipWriter;

class ArchiveSystem : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::archiveSystemStart()); }
    void TearDown() override { platform::archiveSystemStop(); }
    testsupport::TempDir dir;
};

TEST(ZipWriter, EntryNames)
{
    EXPECT_EQ(qtxtools::zipEntryName("sound\\stream.cpk"), "sound/stream.cpk");
    for (const char* bad : {"", "/abs", "a//b", "a/./b", "../up", "c:x", "dir/"})
        EXPECT_EQ(qtxtools::zipEntryName(bad), "") << bad;

    ZipWriter writer;
    std::string error;
    ASSERT_TRUE(writer.add("Data/One.bin", "1"));
    EXPECT_FALSE(writer.add("data\\ONE.BIN", "2", &error));  // same name folded
    EXPECT_FALSE(writer.add("data/one.bin/inner", "3", &error));  // file used as a folder
    EXPECT_FALSE(writer.add("data", "4", &error));  // folder used as a file
    EXPECT_TRUE(writer.add("data/two.bin", "5"));
    EXPECT_EQ(writer.entryCount(), 2u);
}

TEST(ZipWriter, ImageLayout)
{
    ZipWriter writer;
    ASSERT_TRUE(writer.add("a.txt", "hello"));
    std::vector<uint8_t> out;
    ASSERT_TRUE(writer.build(out));
    // Local header, name, stored data; then the directory and the end record.
    ASSERT_GE(out.size(), 30u + 5 + 5 + 46 + 5 + 22);
    EXPECT_EQ(std::memcmp(out.data(), "PK\3\4", 4), 0);
    EXPECT_EQ(std::memcmp(out.data() + 30, "a.txt", 5), 0);
    EXPECT_EQ(std::memcmp(out.data() + 35, "hello", 5), 0);
    EXPECT_EQ(std::memcmp(out.data() + 40, "PK\1\2", 4), 0);
    EXPECT_EQ(std::memcmp(out.data() + out.size() - 22, "PK\5\6", 4), 0);
    uint32_t crc;
    std::memcpy(&crc, out.data() + 14, 4);
    EXPECT_EQ(crc, 0x3610A686u);  // CRC-32 of "hello"
    std::string why;
    EXPECT_TRUE(platform::archiveCheckImage(out.data(), out.size(), &why)) << why;
}

TEST_F(ArchiveSystem, WrittenArchiveMountsAndReads)
{
    ZipWriter writer;
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    ASSERT_TRUE(writer.add("first.bin", "one"));
    ASSERT_TRUE(writer.add("Folder\\Second.BIN", big));
    ASSERT_TRUE(writer.add("empty.bin", ""));
    std::string error;
    ASSERT_TRUE(writer.writeFile(dir.file("data000.cpk"), &error)) << error;

    const platform::ArchiveId id = platform::archiveMount(dir.file("data000.cpk"), &error);
    ASSERT_NE(id, 0u) << error;
    EXPECT_EQ(platform::archiveFileCount(id), 3u);
    platform::ArchiveFile info;
    ASSERT_TRUE(platform::archiveFind(id, "FOLDER/second.bin", &info));
    EXPECT_EQ(info.size, big.size());
    EXPECT_EQ(info.index, 1u);
    ASSERT_TRUE(platform::archiveFind(id, "folder\\second.bin", &info));
    EXPECT_FALSE(platform::archiveFind(id, "second.bin", &info));

    std::string got(big.size(), '\0');
    EXPECT_EQ(platform::archiveRead(id, "folder\\second.bin", 0, got.data(), got.size()),
              platform::ReadResult::Complete);
    EXPECT_EQ(got, big);
    std::string part(10, '\0');
    EXPECT_EQ(platform::archiveRead(id, "folder/second.bin", 26, part.data(), 10), platform::ReadResult::Complete);
    EXPECT_EQ(part, "abcdefghij");
    EXPECT_EQ(platform::archiveRead(id, "folder/second.bin", big.size() - 5, part.data(), 10),
              platform::ReadResult::Failed);
    std::atomic<bool> stop{true};
    EXPECT_EQ(platform::archiveRead(id, "folder/second.bin", 0, got.data(), got.size(), &stop),
              platform::ReadResult::Stopped);
    platform::archiveUnmount(id);
    EXPECT_FALSE(platform::archiveFind(id, "first.bin", &info));
}

TEST_F(ArchiveSystem, TheSameFileMountsTwiceAndNested)
{
    ZipWriter inner;
    ASSERT_TRUE(inner.add("voice/line.wem", "voice data"));
    std::vector<uint8_t> innerBytes;
    ASSERT_TRUE(inner.build(innerBytes));
    ZipWriter outer;
    ASSERT_TRUE(outer.add("sound/stream.cpk", std::string(innerBytes.begin(), innerBytes.end())));
    ASSERT_TRUE(outer.writeFile(dir.file("outer.cpk")));

    std::string error;
    const auto a = platform::archiveMount(dir.file("outer.cpk"), &error);
    const auto b = platform::archiveMount(dir.file("outer.cpk"), &error);
    ASSERT_NE(a, 0u) << error;
    ASSERT_NE(b, 0u) << error;
    EXPECT_NE(a, b);
    const auto nested = platform::archiveMountNested(a, "SOUND\\stream.cpk", &error);
    ASSERT_NE(nested, 0u) << error;
    EXPECT_EQ(platform::archiveMountNested(a, "sound/none.cpk", &error), 0u);
    // The outer archive may go first: the inner one keeps it underneath.
    platform::archiveUnmount(a);
    std::string text(10, '\0');
    EXPECT_EQ(platform::archiveRead(nested, "voice\\line.wem", 0, text.data(), 10), platform::ReadResult::Complete);
    EXPECT_EQ(text, "voice data");
    platform::archiveUnmount(nested);
    platform::archiveUnmount(b);
    EXPECT_EQ(platform::archiveMountedCount(), 0u);
}

}  // namespace

namespace {

// A one-entry archive whose entry uses method 8 (deflate) with a single
// uncompressed deflate block, as another packer might write it.
std::string deflatedArchive(const std::string& name, const std::string& data)
{
    std::string stream;
    stream += char(0x01);  // final block, stored
    const uint16_t len = uint16_t(data.size()), nlen = uint16_t(~len);
    stream += char(len & 0xFF);
    stream += char(len >> 8);
    stream += char(nlen & 0xFF);
    stream += char(nlen >> 8);
    stream += data;
    const uint32_t crc = qtxtools::crc32(data.data(), data.size());
    auto u16 = [](std::string& s, uint16_t v) {
        s += char(v & 0xFF);
        s += char(v >> 8);
    };
    auto u32 = [&](std::string& s, uint32_t v) {
        u16(s, uint16_t(v));
        u16(s, uint16_t(v >> 16));
    };
    std::string zip;
    u32(zip, 0x04034b50); u16(zip, 20); u16(zip, 0); u16(zip, 8); u16(zip, 0); u16(zip, 0x21);
    u32(zip, crc); u32(zip, uint32_t(stream.size())); u32(zip, uint32_t(data.size()));
    u16(zip, uint16_t(name.size())); u16(zip, 0);
    zip += name + stream;
    const uint32_t cd = uint32_t(zip.size());
    u32(zip, 0x02014b50); u16(zip, 20); u16(zip, 20); u16(zip, 0); u16(zip, 8); u16(zip, 0); u16(zip, 0x21);
    u32(zip, crc); u32(zip, uint32_t(stream.size())); u32(zip, uint32_t(data.size()));
    u16(zip, uint16_t(name.size())); u16(zip, 0); u16(zip, 0); u16(zip, 0); u16(zip, 0); u32(zip, 0); u32(zip, 0);
    zip += name;
    const uint32_t cdSize = uint32_t(zip.size()) - cd;
    u32(zip, 0x06054b50); u16(zip, 0); u16(zip, 0); u16(zip, 1); u16(zip, 1); u32(zip, cdSize); u32(zip, cd); u16(zip, 0);
    return zip;
}

TEST_F(ArchiveSystem, CompressedEntriesReadThroughPhysicsFS)
{
    const std::string data = "deflated entry contents, read through the archive kit";
    ASSERT_TRUE(testsupport::writeFile(dir.file("deflate.cpk"), deflatedArchive("docs/Readme.txt", data)));
    std::string error;
    const auto id = platform::archiveMount(dir.file("deflate.cpk"), &error);
    ASSERT_NE(id, 0u) << error;
    platform::ArchiveFile info;
    ASSERT_TRUE(platform::archiveFind(id, "DOCS\\readme.TXT", &info));
    EXPECT_EQ(info.size, data.size());
    std::string got(data.size(), '\0');
    EXPECT_EQ(platform::archiveRead(id, "docs/readme.txt", 0, got.data(), got.size()), platform::ReadResult::Complete);
    EXPECT_EQ(got, data);
    std::string tail(7, '\0');
    EXPECT_EQ(platform::archiveRead(id, "docs/readme.txt", data.size() - 7, tail.data(), 7),
              platform::ReadResult::Complete);
    EXPECT_EQ(tail, data.substr(data.size() - 7));
    platform::archiveUnmount(id);
}

}  // namespace
