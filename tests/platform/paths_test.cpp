#include "platform/paths.h"
#include "support/odd_files.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(Paths, DocumentsFolderFollowsXdgThenUserDirsThenHome)
{
    TempDir home;
    ScopedEnv h("HOME", home.path());
    ScopedEnv cfg("XDG_CONFIG_HOME", std::nullopt);
    {
        ScopedEnv docs("XDG_DOCUMENTS_DIR", home.path() + "/MyDocs/");
        EXPECT_EQ(platform::documentsFolder(), home.path() + "/MyDocs");
    }
    ScopedEnv docs("XDG_DOCUMENTS_DIR", std::nullopt);
    EXPECT_EQ(platform::documentsFolder(), home.path() + "/Documents");
    ASSERT_TRUE(platform::makeDirectories(home.path() + "/.config"));
    ASSERT_TRUE(testsupport::writeFile(home.file(".config/user-dirs.dirs"),
                                       "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    EXPECT_EQ(platform::documentsFolder(), home.path() + "/Dokumente");
}

TEST(Paths, MakeDirectoriesCreatesEveryLevel)
{
    TempDir dir;
    std::string deep = dir.path() + "/a/b/c/";
    EXPECT_TRUE(platform::makeDirectories(deep));
    EXPECT_TRUE(platform::isDirectory(dir.path() + "/a/b/c"));
    EXPECT_TRUE(platform::makeDirectories(deep));  // already there
    ASSERT_TRUE(testsupport::writeFile(dir.file("plain"), "x"));
    EXPECT_FALSE(platform::makeDirectories(dir.path() + "/plain/sub"));
}

TEST(Paths, AtomicWriteReplacesWholeFileAndLeavesNoTemporary)
{
    TempDir dir;
    std::string path = dir.file("data.bin");
    ASSERT_TRUE(testsupport::writeFile(path, "old contents"));
    ASSERT_TRUE(platform::writeFileAtomic(path, "new", 3));
    EXPECT_EQ(testsupport::readFile(path).value(), "new");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(Paths, AtomicWriteIntoMissingFolderFailsAndReportsIt)
{
    TempDir dir;
    EXPECT_FALSE(platform::writeFileAtomic(dir.path() + "/missing/data.bin", "x", 1));
}

TEST(Paths, OnlyRegularFilesAreReadAndNothingBlocks)
{
    TempDir dir;
    const std::string path = dir.file("file");
    std::string why, bytes;
    EXPECT_EQ(platform::inspectFile(path, &why), platform::FileState::Missing);
    EXPECT_FALSE(platform::readWholeFile(path, bytes, &why));
    ASSERT_TRUE(testsupport::writeFile(path, "twelve bytes"));
    EXPECT_EQ(platform::inspectFile(path), platform::FileState::Regular);
    ASSERT_TRUE(platform::readWholeFile(path, bytes, &why)) << why;
    EXPECT_EQ(bytes, "twelve bytes");
    EXPECT_FALSE(platform::readWholeFile(path, bytes, &why, 11));
    EXPECT_EQ(why, "too large (12 bytes)");
    // A link to a regular file is that file.
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(platform::inspectFile(dir.file("link")), platform::FileState::Regular);
    std::filesystem::remove(path);

    const struct {
        testsupport::OddFile kind;
        platform::FileState state;
        const char* why;
    } cases[] = {
        {testsupport::OddFile::Folder, platform::FileState::NotRegular, "a folder"},
        {testsupport::OddFile::Fifo, platform::FileState::NotRegular, "a FIFO"},
        {testsupport::OddFile::DanglingLink, platform::FileState::NotRegular, "a symbolic link to nowhere"},
        {testsupport::OddFile::Unreadable, platform::FileState::Unreadable, "Permission denied"},
    };
    const std::vector<testsupport::OddFile> kinds = testsupport::oddFileKinds();
    for (const auto& c : cases) {
        if (std::find(kinds.begin(), kinds.end(), c.kind) == kinds.end()) continue;
        SCOPED_TRACE(testsupport::oddFileName(c.kind));
        ASSERT_TRUE(testsupport::makeOddFile(path, c.kind));
        EXPECT_EQ(platform::inspectFile(path, &why), c.state);
        EXPECT_EQ(why, c.why);
        why.clear();
        EXPECT_FALSE(platform::readWholeFile(path, bytes, &why));  // at once, even for a FIFO
        EXPECT_EQ(why, c.why);
        testsupport::removeOddFile(path);
    }
}

TEST(Paths, RenameAsideNeverReplaces)
{
    TempDir dir;
    const std::string path = dir.file("QTX.sav");
    std::string renamed;
    for (const char* content : {"first", "second", "third"}) {
        ASSERT_TRUE(testsupport::writeFile(path, content));
        ASSERT_TRUE(platform::renameAside(path, ".bad-x", &renamed));
        EXPECT_EQ(testsupport::readFile(renamed).value(), content);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(renamed, path + ".bad-x-2");
    EXPECT_EQ(testsupport::readFile(path + ".bad-x").value(), "first");
    EXPECT_FALSE(platform::renameAside(dir.file("none"), ".bad"));
}
