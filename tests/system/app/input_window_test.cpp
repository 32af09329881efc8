#include "hw/device/Device.h"
#include "platform/input.h"
#include "system/app/Application.h"
#include "system/input/Input.h"
#include "system/window/OsWindow.h"
#include "support/headless_program.h"
#include "ui/GameButtons.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// Synthetic SDL events through the started program's window, the window's
// pump and the merged update, as the frame loop runs them.
void keysAndMouseReachTheGameButtons(const char* driver)
{
    testsupport::HeadlessProgram program(driver);
    ASSERT_TRUE(Application::initialize()) << driver;

    uint32_t options[36] = {};
    GameButtons::setDefaults(options);
    Input::setGameButtonTable(reinterpret_cast<const int32_t*>(options + GameButtons::kFirstWord));
    EXPECT_EQ(Input::getGameButton(8), 159);

    auto frame = [] {
        HW::OsWindow::update();  // pumps SDL's queue
        Input::updateMerged();
    };
    platform::pushSyntheticFocus(HW::OsWindow::platformWindow(), true);
    frame();
    ASSERT_EQ(HW::OsWindow::isActive(), 1u) << driver;

    platform::pushSyntheticKey(26, true);  // W: game button 0 (up)
    platform::pushSyntheticKey(225, true);  // left shift: game button 8 (aim)
    platform::pushSyntheticMouseButton(platform::kMouseLeft, true);
    frame();
    EXPECT_TRUE(isGameButtonHeld(0)) << driver;
    EXPECT_TRUE(isGameButtonPressed(0)) << driver;
    EXPECT_TRUE(isGameButtonHeld(8)) << driver;
    EXPECT_TRUE(isGameButtonHeld(6)) << driver;  // left mouse button
    EXPECT_TRUE(isGameButtonHeld(22)) << driver;
    EXPECT_FALSE(isGameButtonHeld(7)) << driver;
    EXPECT_EQ(Input::pads[0].leftY, 1000.0f) << driver;
    EXPECT_NE(Input::pads[0].buttons & Hw::PadBit::kLeftStickUp, 0u) << driver;

    platform::pushSyntheticKey(26, false);
    platform::pushSyntheticMouseButton(platform::kMouseLeft, false);
    frame();
    EXPECT_FALSE(isGameButtonHeld(0)) << driver;
    EXPECT_FALSE(isGameButtonHeld(6)) << driver;
    EXPECT_TRUE(isGameButtonHeld(8)) << driver;
    EXPECT_NE(Input::pads[0].released & Hw::PadBit::kLeftStickUp, 0u) << driver;

    // The window losing the focus lets go of every key.
    platform::pushSyntheticFocus(HW::OsWindow::platformWindow(), false);
    frame();
    EXPECT_FALSE(isGameButtonHeld(8)) << driver;

    Input::setGameButtonTable(nullptr);
    Application::cleanup();
}

}  // namespace

TEST(InputWindow, SyntheticEventsReachTheGameButtonsUnderX)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs under Xvfb)";
    keysAndMouseReachTheGameButtons("x11");
}

TEST(InputWindow, SyntheticEventsReachTheGameButtonsHeadless)
{
    keysAndMouseReachTheGameButtons("dummy");
}
