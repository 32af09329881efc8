#include "platform/paths.h"
#include "system/os/OsHelpers.h"
#include "system/os/UserFolders.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(OsHelpers, NormalizePath)
{
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : {Case{"a/b/c", "a\\b\\c"}, Case{"\\\\server/share/x", "\\\\server\\share\\x"},
                   Case{"/", "/"}, Case{"", ""}, Case{"ab", "ab"}, Case{"//x", "\\\\x"}}) {
        char out[64];
        Hw::normalizePath(out, sizeof out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char small[4];
    Hw::normalizePath(small, sizeof small, "a/b/c/d");
    EXPECT_STREQ(small, "a\\b");  // cut to the buffer, always terminated
}

TEST(OsHelpers, MakeExePathPrefixesTheExecutableFolder)
{
    char out[1024];
    Hw::makeExePath(out, sizeof out, "GameData");
    EXPECT_EQ(std::string(out), platform::executableFolder() + "GameData");
    Hw::makeExePath(out, sizeof out, "/abs/file");
    EXPECT_STREQ(out, "/abs/file");
    Hw::makeExePath(out, sizeof out, nullptr);
    EXPECT_EQ(std::string(out), platform::executableFolder());
}

TEST(OsHelpers, SplitCommandLine)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Hw::splitCommandLine("prog a  b"), (V{"prog", "a", "b"}));
    EXPECT_EQ(Hw::splitCommandLine("\"my prog\" \"x y\" \"\""), (V{"my prog", "x y", ""}));
    EXPECT_EQ(Hw::splitCommandLine(""), V{});
    EXPECT_EQ(Hw::splitCommandLine(nullptr), V{});
}

TEST(OsHelpers, RunProcessBlocksUntilTheProgramEnds)
{
    TempDir dir;
    std::string line = "sh -c \"sleep 0.05; touch " + dir.file("ran") + "\"";
    EXPECT_TRUE(Hw::runProcess(line.c_str()));
    EXPECT_TRUE(platform::fileExists(dir.file("ran")));
    EXPECT_FALSE(Hw::runProcess("/no/such/program"));
}

TEST(OsHelpers, SystemEventsAndPlatformSettings)
{
    EXPECT_EQ(Hw::getSystemEvents(1), 0u);
    EXPECT_EQ(Hw::getSystemEvents(8), 0u);
    Hw::resetPlatformSettings();
    EXPECT_EQ(Hw::platformSettings().language, 1u);
    EXPECT_EQ(Hw::platformSettings().decideButtonSwap, 0u);
    EXPECT_EQ(Hw::platformSettings().vibrationSupported, 1u);
}

TEST(UserFolders, SaveDataFolderUnderDocumentsOrOverride)
{
    TempDir home;
    ScopedEnv docs("XDG_DOCUMENTS_DIR", home.path() + "/Docs");
    {
        ScopedEnv save("QTX_SAVE_DIR", std::nullopt);
        EXPECT_EQ(Hw::saveDataFolder(), home.path() + "/Docs/QTX/SaveData");
    }
    ScopedEnv save("QTX_SAVE_DIR", home.path() + "/saves/");
    EXPECT_EQ(Hw::saveDataFolder(), home.path() + "/saves");
}
