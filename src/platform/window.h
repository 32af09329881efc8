#pragma once
// The program's one OS window over SDL: creation, the event pump, size and
// full-screen switching, the mouse cursor.
#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;

namespace platform {

struct WindowDesc {
    std::string title;
    int clientWidth = 1280;
    int clientHeight = 720;
    bool fullscreen = false;  // desktop full screen
    bool opengl = false;      // the window will carry a GL context
};

struct WindowEvent {
    enum Kind {
        None,
        Close,        // the user asked to close the window
        Quit,         // the application was asked to quit (signal, session end)
        Resized,      // new client size in width/height
        Minimized,
        Maximized,
        Restored,
        FocusGained,
        FocusLost,
        Text,         // one typed character in `character` (UTF-32)
    };
    Kind kind = None;
    int width = 0;
    int height = 0;
    uint32_t character = 0;
};

// Starts and stops SDL's video subsystem (reference-counted).
bool videoStart();
void videoStop();
// Name of SDL's video driver in use ("x11", "offscreen", "dummy", ...), or "".
std::string videoDriverName();

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool create(const WindowDesc& desc);
    void destroy();
    bool isOpen() const { return window_ != nullptr; }

    // Takes the next pending event; false when none is left.
    bool pollEvent(WindowEvent& out);

    void show();
    void raise();
    void setTitle(const std::string& title);
    void setClientSize(int width, int height);
    void clientSize(int& width, int& height) const;
    void setFullscreen(bool fullscreen);
    bool isFullscreen() const;
    void position(int& x, int& y) const;
    // Size of the display the window is on.
    void screenSize(int& width, int& height) const;

    void showCursor(bool show);
    // Mouse position in window client coordinates.
    void mousePosition(int& x, int& y) const;
    void warpMouse(int x, int y);

    SDL_Window* native() const { return window_; }

    // Called once just before the window goes away (a GL context on it
    // must be released first).
    void setBeforeDestroy(std::function<void()> hook) { beforeDestroy_ = std::move(hook); }

private:
    std::function<void()> beforeDestroy_;
    SDL_Window* window_ = nullptr;
};

}  // namespace platform
