#include "platform/window.h"

#include "platform/leak_ignore.h"

#include <SDL.h>
#include <atomic>
#include <mutex>

namespace platform {

namespace {
std::mutex gVideoLock;
int gVideoRefs = 0;
}  // namespace

bool videoStart()
{
    std::lock_guard<std::mutex> lock(gVideoLock);
    ScopedDriverAllocations driver;
    if (gVideoRefs == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    }
    ++gVideoRefs;
    return true;
}

void videoStop()
{
    std::lock_guard<std::mutex> lock(gVideoLock);
    ScopedDriverAllocations driver;
    if (gVideoRefs == 0) return;
    if (--gVideoRefs == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string videoDriverName()
{
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "";
}

Window::~Window() { destroy(); }

bool Window::create(const WindowDesc& desc)
{
    if (window_) return false;
    ScopedDriverAllocations driver;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (desc.opengl) flags |= SDL_WINDOW_OPENGL;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               desc.clientWidth, desc.clientHeight, flags);
    return window_ != nullptr;
}

void Window::destroy()
{
    if (!window_) return;
    if (beforeDestroy_) {
        auto hook = std::move(beforeDestroy_);
        beforeDestroy_ = nullptr;
        hook();
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
}

bool Window::pollEvent(WindowEvent& out)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        out = WindowEvent{};
        switch (e.type) {
        case SDL_QUIT:
            out.kind = WindowEvent::Quit;
            return true;
        case SDL_TEXTINPUT: {
            // First code point of the UTF-8 text.
            const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
            uint32_t c = s[0];
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (extra) c &= (0x3F >> extra);
            for (int i = 1; i <= extra && s[i]; ++i) c = (c << 6) | (s[i] & 0x3F);
            out.kind = WindowEvent::Text;
            out.character = c;
            return true;
        }
        case SDL_WINDOWEVENT:
            if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) continue;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: out.kind = WindowEvent::Close; return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.kind = WindowEvent::Resized;
                out.width = e.window.data1;
                out.height = e.window.data2;
                return true;
            case SDL_WINDOWEVENT_MINIMIZED: out.kind = WindowEvent::Minimized; return true;
            case SDL_WINDOWEVENT_MAXIMIZED: out.kind = WindowEvent::Maximized; return true;
            case SDL_WINDOWEVENT_RESTORED: out.kind = WindowEvent::Restored; return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = WindowEvent::FocusGained; return true;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = WindowEvent::FocusLost; return true;
            default: continue;
            }
        default:
            continue;
        }
    }
    return false;
}

void Window::show()
{
    if (window_) SDL_ShowWindow(window_);
}

void Window::raise()
{
    if (window_) SDL_RaiseWindow(window_);
}

void Window::setTitle(const std::string& title)
{
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void Window::setClientSize(int width, int height)
{
    if (window_) SDL_SetWindowSize(window_, width, height);
}

void Window::clientSize(int& width, int& height) const
{
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
}

void Window::setFullscreen(bool fullscreen)
{
    if (window_) SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool Window::isFullscreen() const
{
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::position(int& x, int& y) const
{
    x = y = 0;
    if (window_) SDL_GetWindowPosition(window_, &x, &y);
}

void Window::screenSize(int& width, int& height) const
{
    width = 1280;
    height = 720;
    int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (index < 0) index = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(index, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        width = mode.w;
        height = mode.h;
    }
}

void Window::showCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void Window::mousePosition(int& x, int& y) const
{
    x = y = 0;
    SDL_GetMouseState(&x, &y);
}

void Window::warpMouse(int x, int y)
{
    if (window_) SDL_WarpMouseInWindow(window_, x, y);
}

}  // namespace platform
