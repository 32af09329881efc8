#include "platform/instance_lock.h"
#include "system/window/OsWindow.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

class OsWindowTest : public ::testing::Test {
protected:
    TempDir runtime;
    ScopedEnv rt{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("dummy")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    void TearDown() override { HW::OsWindow::resetForTests(); }
};

}  // namespace

TEST_F(OsWindowTest, CreatesTheWindowWithCaptionAndClientSize)
{
    HW::OsWindow::setClassNameAndTitle("CAPTION");
    HW::OsWindow::setClientSize(1024, 768);
    HW::OsWindow::setWindowedFlag(1);
    ASSERT_TRUE(HW::OsWindow::initialize());
    EXPECT_TRUE(HW::OsWindow::isCreated());
    EXPECT_EQ(HW::OsWindow::title(), "CAPTION");
    EXPECT_EQ(HW::OsWindow::clientWidth(), 1024u);
    EXPECT_EQ(HW::OsWindow::clientHeight(), 768u);
    EXPECT_EQ(HW::OsWindow::isWindowed(), 1u);
    EXPECT_EQ(HW::OsWindow::isModeChangePending(), 0u);
    EXPECT_TRUE(HW::OsWindow::update());
    EXPECT_EQ(HW::OsWindow::frameCount(), 1u);
}

TEST_F(OsWindowTest, FrameLimitEndsTheLoopAsIfClosed)
{
    ScopedEnv limit("QTX_FRAME_LIMIT", std::string("3"));
    ASSERT_TRUE(HW::OsWindow::initialize());
    EXPECT_TRUE(HW::OsWindow::update());
    EXPECT_TRUE(HW::OsWindow::update());
    EXPECT_FALSE(HW::OsWindow::update());
    EXPECT_FALSE(HW::OsWindow::pumpMessages());
    EXPECT_EQ(HW::OsWindow::exitCode(), 0);
}

TEST_F(OsWindowTest, SecondInstanceIsDetectedAndCreatesNoWindow)
{
    platform::InstanceLock other;
    ASSERT_TRUE(other.acquire(HW::OsWindow::kInstanceLockName));
    EXPECT_FALSE(HW::OsWindow::initialize());
    EXPECT_EQ(HW::OsWindow::isAnotherInstance(), 1u);
    EXPECT_FALSE(HW::OsWindow::isCreated());
    EXPECT_FALSE(HW::OsWindow::pumpMessages());
}

TEST_F(OsWindowTest, ToggleFullscreenRemembersTheWindowedSize)
{
    HW::OsWindow::setClientSize(800, 600);
    ASSERT_TRUE(HW::OsWindow::initialize());
    HW::OsWindow::toggleFullscreen();
    EXPECT_EQ(HW::OsWindow::isWindowed(), 0u);
    EXPECT_EQ(HW::OsWindow::clientWidth(), HW::OsWindow::screenWidth());
    HW::OsWindow::toggleFullscreen();
    EXPECT_EQ(HW::OsWindow::isWindowed(), 1u);
    EXPECT_EQ(HW::OsWindow::clientWidth(), 800u);
    EXPECT_EQ(HW::OsWindow::clientHeight(), 600u);
}

TEST_F(OsWindowTest, ModeChangePendingFollowsTheRequestedFlag)
{
    ASSERT_TRUE(HW::OsWindow::initialize());
    HW::OsWindow::setWindowedFlag(0);
    EXPECT_EQ(HW::OsWindow::isModeChangePending(), 1u);
    HW::OsWindow::setWindowedFlag(1);
    EXPECT_EQ(HW::OsWindow::isModeChangePending(), 0u);
}
