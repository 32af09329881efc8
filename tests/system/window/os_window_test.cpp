#include "platform/instance_lock.h"
#include "platform/window.h"
#include "system/input/input_fakes.h"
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

namespace {

// The window over the input layer's fakes: Alt+Enter by key positions.
class AltEnterTest : public inputtest::InputFixture {
protected:
    TempDir runtime;
    ScopedEnv rt{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("dummy")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    void SetUp() override
    {
        inputtest::InputFixture::SetUp();
        ASSERT_TRUE(HW::OsWindow::initialize());
    }
    void TearDown() override
    {
        HW::OsWindow::resetForTests();
        inputtest::InputFixture::TearDown();
    }
    // One frame: the input layer reads the keys, the window pumps. Whether
    // the frame saw Alt+Enter (and raised the toggle request).
    bool frame()
    {
        clearGameFlagA(HW::OsWindow::kToggleWindowModeFlagA);
        Hw::Input::poll();
        EXPECT_TRUE(HW::OsWindow::update());
        EXPECT_EQ(HW::OsWindow::isAltEnter(), testGameFlagA(HW::OsWindow::kToggleWindowModeFlagA));
        return HW::OsWindow::isAltEnter();
    }
    static constexpr int kReturn = 40, kLeftAlt = 226, kRightAlt = 230;
};

}  // namespace

TEST_F(AltEnterTest, EnterPressedWhileAltIsHeldRaisesTheToggleOnce)
{
    for (int alt : {kLeftAlt, kRightAlt}) {
        backend.key(alt, true);
        EXPECT_FALSE(frame()) << "Alt alone";
        backend.key(kReturn, true);
        EXPECT_TRUE(frame()) << "Enter pressed under Alt " << alt;
        EXPECT_FALSE(frame()) << "Enter held: no second toggle";
        backend.key(kReturn, false);
        backend.key(alt, false);
        EXPECT_FALSE(frame());
    }
    // Enter alone, and Alt pressed after Enter is held, do nothing.
    backend.key(kReturn, true);
    EXPECT_FALSE(frame());
    backend.key(kLeftAlt, true);
    EXPECT_FALSE(frame());
}

TEST_F(OsWindowTest, ASimpleWindowIsShownAtItsClientSizeAndClosed)
{
    platform::Window window;
    ASSERT_TRUE(HW::OsWindow::createSimpleWindow("HW_SIMPLE", "simple", 320, 200, window));
    EXPECT_TRUE(window.isOpen());
    int w = 0, h = 0;
    window.clientSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_FALSE(window.isFullscreen());
    HW::OsWindow::destroySimpleWindow(window);
    EXPECT_FALSE(window.isOpen());
    HW::OsWindow::destroySimpleWindow(window);  // twice is harmless
}
