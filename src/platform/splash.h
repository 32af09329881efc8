#pragma once
// A borderless picture window over SDL, centred on the desktop at the
// picture's size: the start-up splash. It lives on the thread that owns the
// windows (the main thread): opened, pumped and closed there.
#include <cstdint>
#include <string>

namespace platform {

// True when SDL's video driver shows windows on a display (not the
// "dummy" or "offscreen" drivers). Starts and stops video to ask.
bool videoHasDisplay();

class SplashWindow {
public:
    SplashWindow() = default;
    ~SplashWindow() { close(); }
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    // Loads the BMP picture and shows it. False (nothing open) without a
    // display, or when the picture cannot be read or the window made.
    bool open(const std::string& picturePath, const std::string& title);
    // Handles the window system's pending work and draws the picture again.
    void pump();
    void close();
    bool isOpen() const { return window_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Where the window stands on the desktop.
    void position(int& x, int& y) const;
    // The window's pixel at (x, y) as last drawn, RGB; 0 when closed.
    uint32_t pixel(int x, int y) const;

private:
    void draw();
    void* window_ = nullptr;   // SDL_Window
    void* picture_ = nullptr;  // SDL_Surface
    int width_ = 0, height_ = 0;
    bool video_ = false;
};

}  // namespace platform
