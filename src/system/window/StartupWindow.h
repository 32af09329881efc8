#pragma once
// The start-up splash: a borderless window, centred on the desktop at the
// picture's size, showing a picture chosen from a folder while the game
// starts. Windows belong to the main thread here, so the splash is opened,
// pumped between the start-up steps and closed there, before the main window
// shows. Without a display (or without a picture) there is no window and
// start-up goes on unchanged.
#include <cstdint>
#include <string>

namespace platform {
class SplashWindow;
}

namespace HW {

class StartupWindow {
public:
    // Picks the picture of `folder` whose name matches `mask` (a shell
    // pattern such as "*.bmp") and shows it. True at once when the splash is
    // already shown or an argument is null; otherwise true, with or without
    // a window (no display, no picture, an unreadable picture: none).
    static bool show(const char* folder, const char* mask);
    // Handles pending window work and redraws the picture.
    static void pump();
    // Closes the window; nothing when not shown.
    static void close();
    static bool isShown();
    // The window, while one is open, and how many windows were opened
    // (tests).
    static const platform::SplashWindow* window();
    static uint32_t windowsOpened();

    // The picture shown for that folder and mask at `uptimeMs` milliseconds
    // of system uptime: of the n matching files in name order (directories
    // skipped), number (uptimeMs / 15000) mod n, so the picture changes
    // every 15 seconds between runs. Empty when none matches.
    static std::string choosePicture(const std::string& folder, const std::string& mask, uint64_t uptimeMs);
    // Milliseconds since the system started.
    static uint64_t uptimeMs();

    static constexpr const char* kTitle = "HW_STARTUP_WINDOW";
};

}  // namespace HW
