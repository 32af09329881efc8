#include "platform/paths.h"
#include "support/temp_dir.h"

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
