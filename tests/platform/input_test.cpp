#include "platform/input.h"
#include "platform/window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using testsupport::ScopedEnv;

TEST(PlatformInput, DownwardYAxesTurnUpOnce)
{
    struct Case {
        int16_t sdl, expected;
    };
    const Case cases[] = {{-32768, 32767}, {32767, -32767}, {0, 0}, {-1, 1}, {100, -100}};
    for (const Case& c : cases) EXPECT_EQ(platform::axisUpFromDown(c.sdl), c.expected) << c.sdl;
}

TEST(PlatformInput, TriggersBecomeBytes)
{
    struct Case {
        int16_t sdl;
        uint8_t expected;
    };
    const Case cases[] = {{0, 0}, {-5, 0}, {32767, 255}, {16384, 127}, {129, 1}, {128, 0}};
    for (const Case& c : cases) EXPECT_EQ(platform::triggerByte(c.sdl), c.expected) << c.sdl;
}

TEST(PlatformInput, SdlBackendFollowsTheEventStream)
{
    ScopedEnv video("SDL_VIDEODRIVER", std::string("dummy"));
    auto input = platform::createSdlInput();
    ASSERT_TRUE(input->start());
    EXPECT_FALSE(input->openKeyboard());  // no video yet: no keyboard
    ASSERT_TRUE(platform::videoStart());
    {
        platform::Window window;
        platform::WindowDesc desc;
        desc.title = "input test";
        ASSERT_TRUE(window.create(desc));
        ASSERT_TRUE(input->openKeyboard());
        ASSERT_TRUE(input->openMouse());
        input->update();

        platform::KeyboardState keys;
        platform::pushSyntheticKey(26, true);  // W
        platform::pushSyntheticKey(95, true);  // numeric pad 7
        platform::pushSyntheticKey(95, false);
        ASSERT_TRUE(input->readKeyboard(keys));
        EXPECT_EQ(keys.down[26], 1);
        EXPECT_EQ(keys.down[95], 0);

        platform::MouseState mouse;
        platform::pushSyntheticMouseButton(platform::kMouseRight, true);
        platform::pushSyntheticMouseButton(platform::kMouseMiddle, true);
        platform::pushSyntheticMouseButton(platform::kMouseMiddle, false);
        platform::pushSyntheticWheel(1.5f);
        platform::pushSyntheticWheel(1.0f);
        ASSERT_TRUE(input->readMouse(mouse));
        EXPECT_EQ(mouse.buttons, platform::kMouseRight);
        EXPECT_EQ(mouse.wheel, 300);  // 2.5 notches of 120
        platform::pushSyntheticWheel(-0.25f);
        ASSERT_TRUE(input->readMouse(mouse));
        EXPECT_EQ(mouse.wheel, -30);
        ASSERT_TRUE(input->readMouse(mouse));
        EXPECT_EQ(mouse.wheel, 0);  // handed over once

        // Losing the focus lets go of everything.
        platform::pushSyntheticFocus(&window, false);
        ASSERT_TRUE(input->readKeyboard(keys));
        ASSERT_TRUE(input->readMouse(mouse));
        EXPECT_EQ(keys.down[26], 0);
        EXPECT_EQ(mouse.buttons, 0u);

        // No pads on this machine's dummy driver are needed: reads of an
        // empty slot fail cleanly.
        platform::GamepadState pad;
        for (int i = 0; i < platform::kPadCount; ++i) {
            if (!input->readPad(i, pad)) {
                EXPECT_FALSE(input->setPadRumble(i, 1, 1));
            }
        }
        EXPECT_FALSE(input->readPad(-1, pad));
        EXPECT_FALSE(input->readPad(platform::kPadCount, pad));

        input->closeKeyboard();
        EXPECT_FALSE(input->readKeyboard(keys));
        platform::setWindowGrab(&window, true);
        platform::setWindowGrab(&window, false);
        EXPECT_FALSE(platform::isWindowMinimized(&window));
        EXPECT_FALSE(platform::isWindowMinimized(nullptr));
    }
    input->stop();
    platform::videoStop();
}
