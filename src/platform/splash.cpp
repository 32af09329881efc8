#include "platform/splash.h"

#include "platform/leak_ignore.h"
#include "platform/window.h"

#include <SDL.h>
#include <cstdio>

namespace platform {

namespace {
SDL_Window* sdlWindow(void* w) { return static_cast<SDL_Window*>(w); }
SDL_Surface* sdlSurface(void* s) { return static_cast<SDL_Surface*>(s); }

bool driverHasDisplay()
{
    const std::string name = videoDriverName();
    return !name.empty() && name != "dummy" && name != "offscreen";
}
}  // namespace

bool videoHasDisplay()
{
    if (!videoStart()) return false;
    const bool display = driverHasDisplay();
    videoStop();
    return display;
}

bool SplashWindow::open(const std::string& picturePath, const std::string& title)
{
    if (window_) return true;
    if (!videoStart()) {
        std::fprintf(stderr, "qtx: no start-up picture: the video system cannot start: %s\n", SDL_GetError());
        return false;
    }
    video_ = true;
    if (!driverHasDisplay()) {
        close();
        return false;
    }
    ScopedDriverAllocations driver;
    SDL_Surface* loaded = SDL_LoadBMP(picturePath.c_str());
    if (!loaded) {
        std::fprintf(stderr, "qtx: the start-up picture %s cannot be read: %s\n", picturePath.c_str(), SDL_GetError());
        close();
        return false;
    }
    picture_ = loaded;
    // The window's surface must stay a plain memory one: an accelerated
    // surface would make a GL context of its own current on this thread,
    // taking the place of the graphics device's context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    width_ = loaded->w;
    height_ = loaded->h;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (!window_) {
        std::fprintf(stderr, "qtx: the start-up window cannot be made: %s\n", SDL_GetError());
        close();
        return false;
    }
    SDL_ShowWindow(sdlWindow(window_));
    draw();
    return true;
}

void SplashWindow::draw()
{
    if (!window_ || !picture_) return;
    SDL_Surface* target = SDL_GetWindowSurface(sdlWindow(window_));
    if (!target) return;
    SDL_Rect all{0, 0, target->w, target->h};
    SDL_BlitScaled(sdlSurface(picture_), nullptr, target, &all);
    SDL_UpdateWindowSurface(sdlWindow(window_));
}

void SplashWindow::pump()
{
    if (!window_) return;
    // The events stay queued for the main window's own pump.
    SDL_PumpEvents();
    draw();
}

void SplashWindow::position(int& x, int& y) const
{
    x = y = 0;
    if (window_) SDL_GetWindowPosition(sdlWindow(window_), &x, &y);
}

uint32_t SplashWindow::pixel(int x, int y) const
{
    if (!window_) return 0;
    SDL_Surface* s = SDL_GetWindowSurface(sdlWindow(window_));
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch) +
                       size_t(x) * s->format->BytesPerPixel;
    Uint32 value = 0;
    switch (s->format->BytesPerPixel) {
    case 4: value = *reinterpret_cast<const Uint32*>(p); break;
    case 3: value = Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16; break;
    case 2: value = *reinterpret_cast<const Uint16*>(p); break;
    default: value = p[0]; break;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

void SplashWindow::close()
{
    {
        ScopedDriverAllocations driver;
        if (window_) SDL_DestroyWindow(sdlWindow(window_));
        if (picture_) SDL_FreeSurface(sdlSurface(picture_));
    }
    window_ = nullptr;
    picture_ = nullptr;
    width_ = height_ = 0;
    if (video_) videoStop();
    video_ = false;
}

}  // namespace platform
