#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool isHeadlessDriver(const char* name)
{
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
                    std::strcmp(name, "evdev") == 0);
}

bool nonEmptyEnv(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

int fallback(const MessageBoxDesc& desc, int defaultId)
{
    std::fprintf(stderr, "%s\n%s\n", desc.title.c_str(), desc.text.c_str());
    std::fflush(stderr);
    return defaultId;
}

}  // namespace

bool hasDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && !isHeadlessDriver(driver);
    }
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (wanted && *wanted && isHeadlessDriver(wanted)) return false;
    return nonEmptyEnv("DISPLAY") || nonEmptyEnv("WAYLAND_DISPLAY");
}

int showMessageBox(const MessageBoxDesc& desc)
{
    std::vector<MessageBoxButton> buttons = desc.buttons;
    if (buttons.empty()) buttons.push_back({desc.defaultButton, "OK"});
    if (!hasDisplay()) return fallback(desc, desc.defaultButton);

    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    for (const MessageBoxButton& b : buttons) {
        SDL_MessageBoxButtonData d{};
        d.buttonid = b.id;
        d.text = b.text.c_str();
        if (b.id == desc.defaultButton) d.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        sdlButtons.push_back(d);
    }
    SDL_MessageBoxData data{};
    switch (desc.icon) {
    case MessageBoxIcon::Information: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
    case MessageBoxIcon::Warning: data.flags = SDL_MESSAGEBOX_WARNING; break;
    case MessageBoxIcon::Error: data.flags = SDL_MESSAGEBOX_ERROR; break;
    }
    data.title = desc.title.c_str();
    data.message = desc.text.c_str();
    data.numbuttons = int(sdlButtons.size());
    data.buttons = sdlButtons.data();
    int chosen = desc.defaultButton;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) return fallback(desc, desc.defaultButton);
    // Closing the box without a button gives -1: take the default answer.
    return chosen < 0 ? desc.defaultButton : chosen;
}

}  // namespace platform
