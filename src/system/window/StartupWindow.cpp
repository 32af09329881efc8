#include "system/window/StartupWindow.h"

#include "platform/splash.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fnmatch.h>
#include <memory>
#include <vector>

namespace HW {

namespace {
struct State {
    bool shown = false;
    std::unique_ptr<platform::SplashWindow> window;
    uint32_t opened = 0;
};
State& state()
{
    static State s;
    return s;
}
}  // namespace

uint64_t StartupWindow::uptimeMs()
{
    timespec t{};
    if (clock_gettime(CLOCK_BOOTTIME, &t) != 0) clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u;
}

std::string StartupWindow::choosePicture(const std::string& folder, const std::string& mask, uint64_t uptime)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (name == "." || name == ".." || fnmatch(mask.c_str(), name.c_str(), 0) != 0) continue;
        names.push_back(name);
    }
    if (names.empty()) return std::string();
    std::sort(names.begin(), names.end());
    const std::string& chosen = names[(uptime / 15000u) % names.size()];
    return (std::filesystem::path(folder) / chosen).string();
}

bool StartupWindow::show(const char* folder, const char* mask)
{
    State& s = state();
    if (s.shown || !folder || !mask) return true;
    s.shown = true;
    const std::string picture = choosePicture(folder, mask, uptimeMs());
    if (picture.empty()) return true;
    auto window = std::make_unique<platform::SplashWindow>();
    if (window->open(picture, kTitle)) {
        s.window = std::move(window);
        ++s.opened;
    }
    return true;
}

void StartupWindow::pump()
{
    if (state().window) state().window->pump();
}

void StartupWindow::close()
{
    State& s = state();
    if (!s.shown) return;
    s.window.reset();
    s.shown = false;
}

bool StartupWindow::isShown() { return state().shown; }
const platform::SplashWindow* StartupWindow::window() { return state().window.get(); }
uint32_t StartupWindow::windowsOpened() { return state().opened; }

}  // namespace HW
