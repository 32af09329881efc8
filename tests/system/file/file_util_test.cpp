#include "system/file/FileUtil.h"

#include "support/temp_dir.h"
#include "system/file/FileMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

namespace FileUtil = Hw::FileUtil;
using testsupport::TempDir;

TEST(FileUtil, ReadWholeFile)
{
    TempDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.file("a.bin"), "abcdef"));
    ASSERT_TRUE(testsupport::writeFile(dir.file("empty.bin"), ""));
    void* buffer = nullptr;
    size_t size = 99;
    ASSERT_TRUE(FileUtil::readWholeFile(dir.file("a.bin").c_str(), nullptr, 4096, &buffer, &size));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 4096, 0u);
    EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "abcdef");
    Hw::FileMemory::release(buffer);

    // An empty file: success, null buffer, size 0.
    EXPECT_TRUE(FileUtil::readWholeFile(dir.file("empty.bin").c_str(), nullptr, 16, &buffer, &size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(FileUtil::readWholeFile(dir.file("none.bin").c_str(), nullptr, 16, &buffer, &size));
    EXPECT_FALSE(FileUtil::readWholeFile(dir.path().c_str(), nullptr, 16, &buffer, &size));  // a folder
}

TEST(FileUtil, ReadIntoBuffer)
{
    TempDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.file("a.bin"), "abcdef"));
    char buf[6];
    size_t size = 0;
    EXPECT_TRUE(FileUtil::readIntoBuffer(dir.file("a.bin").c_str(), buf, 6, &size));
    EXPECT_EQ(std::string(buf, size), "abcdef");
    EXPECT_FALSE(FileUtil::readIntoBuffer(dir.file("a.bin").c_str(), buf, 5, &size));
    EXPECT_EQ(size, 0u);
}

TEST(FileUtil, WriteCopyDeleteAndFolders)
{
    TempDir dir;
    const std::string nested = dir.path() + "\\x\\y";  // the program's separators
    ASSERT_TRUE(FileUtil::makeDirectories(nested.c_str()));
    const std::string file = nested + "\\f.txt";
    EXPECT_TRUE(FileUtil::writeWholeFile(file.c_str(), "hello", 5));
    EXPECT_TRUE(FileUtil::exists(file.c_str()));
    EXPECT_EQ(testsupport::readFile(dir.file("x/y/f.txt")), std::optional<std::string>("hello"));
    EXPECT_FALSE(FileUtil::writeWholeFile((dir.path() + "/none/f.txt").c_str(), "x", 1));

    ASSERT_TRUE(testsupport::writeFile(dir.file("target.txt"), "old contents"));
    EXPECT_TRUE(FileUtil::copyFile(file.c_str(), dir.file("target.txt").c_str()));
    EXPECT_EQ(testsupport::readFile(dir.file("target.txt")), std::optional<std::string>("hello"));
    EXPECT_FALSE(FileUtil::copyFile(dir.file("none").c_str(), dir.file("t2").c_str()));

    EXPECT_FALSE(FileUtil::deletePath(dir.file("x").c_str()));  // not empty
    EXPECT_TRUE(FileUtil::deletePath(file.c_str()));
    EXPECT_FALSE(FileUtil::exists(file.c_str()));
    EXPECT_TRUE(FileUtil::deletePath(nested.c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x/y")));
}

TEST(FileUtil, CreationTimeIsRecent)
{
    TempDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.file("t.txt"), "t"));
    FileUtil::FileTime t{};
    ASSERT_TRUE(FileUtil::getCreationTime(dir.file("t.txt").c_str(), &t));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(t.year, local.tm_year + 1900);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_LT(t.milliseconds, 1000);
    EXPECT_FALSE(FileUtil::getCreationTime(dir.file("none").c_str(), &t));
}

TEST(FileUtil, LogFolderFiles)
{
    TempDir dir;
    FileUtil::setLogFolder(dir.path().c_str());
    EXPECT_EQ(FileUtil::logFolder(), dir.path() + "/");
    std::FILE* f = FileUtil::createLogFile("log.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileUtil::printToFile(f, "%s-%d", "a", 5), 3);
    const std::string big(5000, 'q');
    EXPECT_EQ(FileUtil::printToFile(f, "%s", big.c_str()), 4096);
    std::fclose(f);
    auto text = testsupport::readFile(dir.file("log.txt"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 3u + 4096u);
    FileUtil::setLogFolder("");
}

}  // namespace
