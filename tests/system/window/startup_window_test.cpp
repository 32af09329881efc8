// The start-up splash: the picture chosen by uptime, nothing without a
// display, and under a real display (Xvfb) a borderless window of the
// picture's size, centred, drawn with the picture.
#include "lib/qtxtools/GameDataWriter.h"
#include "platform/leak_ignore.h"
#include "platform/splash.h"
#include "platform/window.h"
#include "support/temp_dir.h"
#include "system/window/StartupWindow.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

void put(const TempDir& dir, const std::string& name, const std::string& bytes = "x")
{
    ASSERT_TRUE(testsupport::writeFile(dir.file(name), bytes)) << name;
}

}  // namespace

TEST(StartupWindow, ThePictureChangesEveryFifteenSecondsOfUptimeInNameOrder)
{
    TempDir dir;
    for (const char* name : {"e.bmp", "b.bmp", "d.bmp", "a.bmp", "c.bmp", "notes.txt"}) put(dir, name);
    std::filesystem::create_directories(dir.file("z.bmp"));  // a folder is skipped
    auto chosen = [&](uint64_t ms) {
        return std::filesystem::path(HW::StartupWindow::choosePicture(dir.path(), "*.bmp", ms)).filename().string();
    };
    EXPECT_EQ(chosen(0), "a.bmp");
    EXPECT_EQ(chosen(14999), "a.bmp") << "the same picture within one 15-second window";
    EXPECT_EQ(chosen(15000), "b.bmp");
    EXPECT_EQ(chosen(4 * 15000 + 7), "e.bmp");
    EXPECT_EQ(chosen(5 * 15000), "a.bmp") << "five pictures: round again";
    EXPECT_EQ(HW::StartupWindow::choosePicture(dir.path(), "*.png", 0), "");
    EXPECT_EQ(HW::StartupWindow::choosePicture(dir.file("missing"), "*.bmp", 0), "");
}

TEST(StartupWindow, WithoutADisplayThereIsNoWindow)
{
    ScopedEnv video("SDL_VIDEODRIVER", std::string("dummy"));
    TempDir dir;
    put(dir, "startup.bmp", qtxtools::makeStartupBmp());
    const uint32_t opened = HW::StartupWindow::windowsOpened();
    EXPECT_TRUE(HW::StartupWindow::show(dir.path().c_str(), "*.bmp"));
    EXPECT_TRUE(HW::StartupWindow::isShown());
    EXPECT_EQ(HW::StartupWindow::window(), nullptr);
    HW::StartupWindow::pump();
    HW::StartupWindow::close();
    EXPECT_FALSE(HW::StartupWindow::isShown());
    EXPECT_EQ(HW::StartupWindow::windowsOpened(), opened);
    // A null argument is taken as done.
    EXPECT_TRUE(HW::StartupWindow::show(nullptr, "*.bmp"));
    EXPECT_FALSE(HW::StartupWindow::isShown());
}

TEST(StartupWindow, OnADisplayTheGeneratedPictureShowsCentredAndBorderless)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs under Xvfb)";
    ScopedEnv video("SDL_VIDEODRIVER", std::string("x11"));
    TempDir dir;
    put(dir, "startup.bmp", qtxtools::makeStartupBmp());
    put(dir, "broken.txt", "not a picture");
    ASSERT_TRUE(HW::StartupWindow::show(dir.path().c_str(), "*.bmp"));
    const platform::SplashWindow* w = HW::StartupWindow::window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->width(), int(qtxtools::kStartupPictureWidth));
    EXPECT_EQ(w->height(), int(qtxtools::kStartupPictureHeight));
    for (int i = 0; i < 5; ++i) HW::StartupWindow::pump();
    EXPECT_EQ(w->pixel(2, 2), qtxtools::kStartupBackground);
    EXPECT_NE(w->pixel(int(qtxtools::kStartupPictureWidth) / 2, int(qtxtools::kStartupPictureHeight) / 2),
              qtxtools::kStartupBackground)
        << "the panel in the middle";
    // Centred on the desktop.
    ASSERT_TRUE(platform::videoStart());
    platform::Window probe;
    platform::WindowDesc desc;
    ASSERT_TRUE(probe.create(desc));
    int sw = 0, sh = 0, x = 0, y = 0;
    probe.screenSize(sw, sh);
    probe.destroy();
    platform::videoStop();
    w->position(x, y);
    EXPECT_NEAR(x, (sw - w->width()) / 2, 2);
    EXPECT_NEAR(y, (sh - w->height()) / 2, 2);

    HW::StartupWindow::close();
    EXPECT_EQ(HW::StartupWindow::window(), nullptr);
    EXPECT_FALSE(HW::StartupWindow::isShown());
}

TEST(StartupWindow, AnUnreadablePictureGivesNoWindow)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs under Xvfb)";
    ScopedEnv video("SDL_VIDEODRIVER", std::string("x11"));
    TempDir dir;
    put(dir, "bad.bmp", "BM but not really a picture");
    EXPECT_TRUE(HW::StartupWindow::show(dir.path().c_str(), "*.bmp"));
    EXPECT_EQ(HW::StartupWindow::window(), nullptr);
    HW::StartupWindow::close();
}

TEST(StartupWindow, DrawingThePictureLeavesTheGraphicsContextCurrent)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs under Xvfb)";
    ScopedEnv video("SDL_VIDEODRIVER", std::string("x11"));
    TempDir dir;
    put(dir, "startup.bmp", qtxtools::makeStartupBmp());
    ASSERT_TRUE(platform::videoStart());
    // The GL driver keeps allocations of its own past the context's end.
    platform::ScopedDriverAllocations driver;
    SDL_Window* main = SDL_CreateWindow("main", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(main, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(main);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(main, context), 0);
    // The splash shows between start-up steps, after the device has made
    // its context current on this thread.
    ASSERT_TRUE(HW::StartupWindow::show(dir.path().c_str(), "*.bmp"));
    for (int i = 0; i < 3; ++i) HW::StartupWindow::pump();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    HW::StartupWindow::close();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    SDL_GL_MakeCurrent(main, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(main);
    platform::videoStop();
}
