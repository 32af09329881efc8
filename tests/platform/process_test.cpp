#include "platform/instance_lock.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

TEST(Process, RunAndWaitWaitsForTheChildAndGivesItsStatus)
{
    TempDir dir;
    std::string marker = dir.file("done");
    EXPECT_EQ(platform::runAndWait({"sh", "-c", "sleep 0.05; echo x > \"$0\"", marker}), 0);
    EXPECT_TRUE(testsupport::readFile(marker).has_value());
    EXPECT_EQ(platform::runAndWait({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(platform::runAndWait({"/nonexistent/program"}), -1);
    EXPECT_EQ(platform::runAndWait({}), -1);
}

TEST(Process, ArgumentsReachTheChildUninterpreted)
{
    TempDir dir;
    // A shell metacharacter in an argument is passed on as text.
    std::string out = dir.file("out");
    EXPECT_EQ(platform::runAndWait({"sh", "-c", "printf %s \"$1\" > \"$0\"", out, "a; rm -rf x"}), 0);
    EXPECT_EQ(testsupport::readFile(out).value(), "a; rm -rf x");
}

TEST(Process, InjectedSpawnerReplacesTheRealOne)
{
    int calls = 0;
    std::string seen;
    platform::setProcessSpawner([&](const std::string& path, const std::vector<std::string>& args) {
        ++calls;
        seen = path;
        return args.empty();
    });
    EXPECT_TRUE(platform::spawnDetached("/some/exe", {}));
    platform::setProcessSpawner(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "/some/exe");
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases)
{
    TempDir dir;
    ScopedEnv rt("XDG_RUNTIME_DIR", dir.path());
    platform::InstanceLock first, second;
    ASSERT_TRUE(first.acquire("test.lock"));
    EXPECT_FALSE(second.acquire("test.lock"));
    EXPECT_TRUE(second.anotherInstance());
    first.release();
    EXPECT_TRUE(second.acquire("test.lock"));
    EXPECT_FALSE(second.anotherInstance());
}
