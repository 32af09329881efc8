#include "platform/message_box.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScopedEnv;

TEST(MessageBox, WithoutDisplayWritesToStandardErrorAndTakesTheDefault)
{
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_FALSE(platform::hasDisplay());

    platform::MessageBoxDesc desc;
    desc.title = "Title text";
    desc.text = "Body text";
    desc.buttons = {{3, "Abort"}, {4, "Retry"}, {5, "Ignore"}};
    desc.defaultButton = 4;
    testing::internal::CaptureStderr();
    const int chosen = platform::showMessageBox(desc);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(chosen, 4);
    EXPECT_NE(err.find("Title text"), std::string::npos);
    EXPECT_NE(err.find("Body text"), std::string::npos);
}

TEST(MessageBox, HeadlessVideoDriversHaveNoDisplay)
{
    ScopedEnv display("DISPLAY", ":0");
    for (const char* driver : {"offscreen", "dummy"}) {
        ScopedEnv sdl("SDL_VIDEODRIVER", driver);
        EXPECT_FALSE(platform::hasDisplay()) << driver;
    }
    ScopedEnv sdl("SDL_VIDEODRIVER", std::nullopt);
    EXPECT_TRUE(platform::hasDisplay());
}

}  // namespace
