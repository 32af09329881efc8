#include "system/window/OsWindow.h"

#include "platform/env.h"
#include "platform/gfx.h"
#include "platform/instance_lock.h"
#include "platform/window.h"
#include "system/flags/GameFlags.h"
#include "system/input/InputDevice.h"
#include "system/input/InputRecords.h"
#include "system/input/KeyCodes.h"
#include "system/os/OsHelpers.h"
#include "system/timer/Timer.h"

#include <cstdio>

namespace HW {

namespace {

struct State {
    std::string title;
    platform::Window window;
    platform::InstanceLock instanceLock;
    bool videoStarted = false;
    bool initialized = false;
    uint32_t clientWidth = 1280, clientHeight = 720;
    uint32_t screenWidth = 0, screenHeight = 0;
    uint32_t windowedFlag = 1, windowedState = 1;
    bool savedRectValid = false;
    uint32_t savedWidth = 0, savedHeight = 0;
    uint32_t sizeInProgress = 0, restorePending = 0, ignoreSize = 0;
    uint32_t active = 0;
    uint32_t lastCharacter = 0;
    int32_t exitCode = 0;
    bool cursorShownValid = false;
    bool cursorShown = true;
    int32_t cursorX = 0, cursorY = 0;
    int32_t pendingX = -1, pendingY = -1;
    uint32_t anotherInstance = 0;
    uint32_t shownOnce = 0;
    uint32_t frameCount = 0;
    bool quit = false;
    int64_t frameLimit = -1;
    // The window's own keyboard record, for the Alt+Enter test.
    Hw::KeyboardRecord keyboard;
};

State& state()
{
    static State s;
    return s;
}

void takeSize(int width, int height)
{
    if (width > 0 && height > 0) {
        state().clientWidth = static_cast<uint32_t>(width);
        state().clientHeight = static_cast<uint32_t>(height);
    }
}

void showFirstTime()
{
    State& s = state();
    s.window.show();
    s.window.raise();
    s.shownOnce = 1;
}

// The size message of the window procedure.
void onSize(const platform::WindowEvent& e)
{
    State& s = state();
    int w = e.width, h = e.height;
    if (s.ignoreSize) {
        takeSize(w, h);
    } else if (e.kind == platform::WindowEvent::Minimized || e.kind == platform::WindowEvent::Maximized) {
        s.restorePending = 1;
        if (e.kind == platform::WindowEvent::Maximized) {
            s.window.clientSize(w, h);
            takeSize(w, h);
        }
    } else if (s.sizeInProgress) {
        takeSize(w, h);
    } else if (s.windowedState && !s.restorePending) {
        // A user resize: put the window back to the game's client size.
        s.sizeInProgress = 1;
        s.window.setClientSize(static_cast<int>(s.clientWidth), static_cast<int>(s.clientHeight));
        w = static_cast<int>(s.clientWidth);
        h = static_cast<int>(s.clientHeight);
    } else {
        // Restoring after minimise or maximise.
        if (!s.windowedState) {
            w = static_cast<int>(s.screenWidth);
            h = static_cast<int>(s.screenHeight);
        } else if (w <= 0 || h <= 0) {
            s.window.clientSize(w, h);
        }
        s.restorePending = 0;
        OsWindow::setClientSize(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    }
    takeSize(w, h);
    s.sizeInProgress = 0;
}

}  // namespace

bool OsWindow::initialize()
{
    State& s = state();
    Hw::Timer::initialize();
    if (!create()) return false;
    Hw::resetPlatformSettings();
    s.frameCount = 0;
    s.frameLimit = platform::envInt(platform::env::kFrameLimit, -1);
    s.initialized = true;
    return true;
}

bool OsWindow::checkAnotherInstance()
{
    State& s = state();
    if (s.instanceLock.held()) return true;
    // Asked afresh at every start (a second start-up in one process, as in
    // tests, must not inherit an earlier answer).
    s.anotherInstance = 0;
    if (!s.instanceLock.acquire(kInstanceLockName) && s.instanceLock.anotherInstance()) s.anotherInstance = 1;
    return true;
}

bool OsWindow::create()
{
    State& s = state();
    if (s.window.isOpen()) return true;
    checkAnotherInstance();
    if (s.anotherInstance) return false;
    if (!s.instanceLock.held()) {
        std::fprintf(stderr, "qtx: cannot take the instance lock in %s\n", kInstanceLockName);
        return false;
    }
    if (!s.videoStarted) {
        if (!platform::videoStart()) {
            std::fprintf(stderr, "qtx: [HW::OsWindow] ウィンドウクラスの登録に失敗しました\n");
            s.instanceLock.release();
            return false;
        }
        s.videoStarted = true;
    }
    platform::WindowDesc desc;
    desc.title = s.title;
    desc.fullscreen = s.windowedFlag == 0;
    desc.opengl = platform::graphicsKindFromEnvironment() == platform::GraphicsKind::OpenGL;
    desc.clientWidth = static_cast<int>(s.clientWidth);
    desc.clientHeight = static_cast<int>(s.clientHeight);
    bool ok = s.window.create(desc);
    if (!ok && desc.opengl) {
        // No GL on this display: the device falls back to drawing nothing.
        desc.opengl = false;
        ok = s.window.create(desc);
    }
    if (!ok) {
        std::fprintf(stderr, "qtx: [HW::OsWindow] ウィンドウの作成に失敗しました\n");
        return false;
    }
    int sw = 0, sh = 0;
    s.window.screenSize(sw, sh);
    s.screenWidth = static_cast<uint32_t>(sw);
    s.screenHeight = static_cast<uint32_t>(sh);
    if (desc.fullscreen) {
        s.clientWidth = s.screenWidth;
        s.clientHeight = s.screenHeight;
    }
    s.windowedState = s.windowedFlag;
    s.quit = false;
    s.keyboard = Hw::KeyboardRecord{};
    return true;
}

void OsWindow::destroyWindow()
{
    state().window.destroy();
}

void OsWindow::destroy()
{
    State& s = state();
    destroyWindow();
    if (s.videoStarted) {
        platform::WindowEvent e;
        while (s.window.pollEvent(e)) {
        }
        platform::videoStop();
        s.videoStarted = false;
    }
    s.instanceLock.release();
}

void OsWindow::terminate()
{
    destroy();
    Hw::Timer::terminate();
    state().initialized = false;
}

bool OsWindow::pumpMessages()
{
    State& s = state();
    if (s.anotherInstance) return false;
    if (!s.window.isOpen()) return false;
    if (!s.shownOnce) showFirstTime();
    s.lastCharacter = 0;
    platform::WindowEvent e;
    while (!s.quit && s.window.pollEvent(e)) {
        switch (e.kind) {
        case platform::WindowEvent::Close:
        case platform::WindowEvent::Quit:
            s.quit = true;
            s.exitCode = 0;
            break;
        case platform::WindowEvent::Resized:
        case platform::WindowEvent::Minimized:
        case platform::WindowEvent::Maximized:
        case platform::WindowEvent::Restored: onSize(e); break;
        case platform::WindowEvent::FocusGained: s.active = 1; break;
        case platform::WindowEvent::FocusLost: s.active = 0; break;
        case platform::WindowEvent::Text: s.lastCharacter = e.character; break;
        default: break;
        }
    }
    return !s.quit;
}

bool OsWindow::update()
{
    State& s = state();
    bool alive = pumpMessages();
    updateCursor();
    Hw::Keyboard::update(s.keyboard);
    if (isAltEnter()) setGameFlagA(kToggleWindowModeFlagA);
    ++s.frameCount;
    if (s.frameLimit >= 0 && static_cast<int64_t>(s.frameCount) >= s.frameLimit) {
        s.quit = true;
        alive = false;
    }
    return alive;
}

void OsWindow::updateCursor()
{
    State& s = state();
    if (!s.window.isOpen()) return;
    if (s.pendingX >= 0 || s.pendingY >= 0) {
        s.window.warpMouse(s.pendingX, s.pendingY);
        // SDL reports the new position only once the warp's event arrives:
        // the cursor is where it was put.
        s.cursorX = s.pendingX;
        s.cursorY = s.pendingY;
        s.pendingX = s.pendingY = -1;
        return;
    }
    int x = 0, y = 0;
    s.window.mousePosition(x, y);
    s.cursorX = x;
    s.cursorY = y;
}

bool OsWindow::setClientSize(uint32_t width, uint32_t height)
{
    State& s = state();
    s.clientWidth = width;
    s.clientHeight = height;
    if (s.window.isOpen() && s.windowedState) {
        s.sizeInProgress = 1;
        s.window.setClientSize(static_cast<int>(width), static_cast<int>(height));
        s.sizeInProgress = 0;
    }
    return true;
}

void OsWindow::toggleFullscreen()
{
    State& s = state();
    uint32_t toWindowed = s.windowedState ? 0 : 1;
    s.sizeInProgress = 1;
    if (!toWindowed) {
        s.savedRectValid = true;
        s.savedWidth = s.clientWidth;
        s.savedHeight = s.clientHeight;
        s.clientWidth = s.screenWidth;
        s.clientHeight = s.screenHeight;
        s.window.setFullscreen(true);
    } else {
        s.clientWidth = s.savedRectValid ? s.savedWidth : 1280;
        s.clientHeight = s.savedRectValid ? s.savedHeight : 720;
        s.window.setFullscreen(false);
    }
    s.sizeInProgress = 0;
    s.windowedState = toWindowed;
    s.windowedFlag = toWindowed;
    showCursor(toWindowed != 0);
}

void OsWindow::showCursor(bool show)
{
    State& s = state();
    if (s.cursorShownValid && s.cursorShown == show) return;
    s.cursorShownValid = true;
    s.cursorShown = show;
    if (s.videoStarted) s.window.showCursor(show);
}

void OsWindow::setClassNameAndTitle(const char* text)
{
    State& s = state();
    s.title = text ? std::string(text).substr(0, 259) : std::string();
    s.window.setTitle(s.title);
}

const std::string& OsWindow::title() { return state().title; }
uint32_t OsWindow::clientWidth() { return state().clientWidth; }
uint32_t OsWindow::clientHeight() { return state().clientHeight; }
uint32_t OsWindow::screenWidth() { return state().screenWidth; }
uint32_t OsWindow::screenHeight() { return state().screenHeight; }
uint32_t OsWindow::isWindowed() { return state().windowedState; }
uint32_t OsWindow::windowedFlag() { return state().windowedFlag; }
void OsWindow::setWindowedFlag(uint32_t windowed) { state().windowedFlag = windowed ? 1 : 0; }
uint32_t OsWindow::isModeChangePending() { return state().windowedState != state().windowedFlag ? 1 : 0; }
uint32_t OsWindow::isActive() { return state().active; }
int32_t OsWindow::cursorX() { return state().cursorX; }
int32_t OsWindow::cursorY() { return state().cursorY; }
void OsWindow::setPendingCursorMove(int32_t x, int32_t y)
{
    state().pendingX = x;
    state().pendingY = y;
}
uint32_t OsWindow::lastCharacter() { return state().lastCharacter; }
int32_t OsWindow::exitCode() { return state().exitCode; }
uint32_t OsWindow::isAnotherInstance() { return state().anotherInstance; }
uint32_t OsWindow::frameCount() { return state().frameCount; }
void OsWindow::setIgnoreSize(uint32_t ignore) { state().ignoreSize = ignore; }
bool OsWindow::isCreated() { return state().window.isOpen(); }
platform::Window* OsWindow::platformWindow() { return state().window.isOpen() ? &state().window : nullptr; }

bool OsWindow::isAltEnter()
{
    const Hw::KeyboardRecord& k = state().keyboard;
    return (Hw::testBitMsb(k, Hw::Key::kLeftAlt) || Hw::testBitMsb(k, Hw::Key::kRightAlt)) &&
           Hw::testFlagBitMsbFirst(k, Hw::Key::kEnter);
}

bool OsWindow::createSimpleWindow(const char* className, const char* title, uint32_t clientWidth,
                                  uint32_t clientHeight, platform::Window& window)
{
    (void)className;
    if (!platform::videoStart()) {
        std::fprintf(stderr, "qtx: [HW::OsWindow] ウィンドウクラスの登録に失敗しました\n");
        return false;
    }
    platform::WindowDesc desc;
    desc.title = title ? title : "";
    desc.clientWidth = static_cast<int>(clientWidth);
    desc.clientHeight = static_cast<int>(clientHeight);
    desc.opengl = platform::graphicsKindFromEnvironment() == platform::GraphicsKind::OpenGL;
    bool ok = window.create(desc);
    if (!ok && desc.opengl) {
        desc.opengl = false;
        ok = window.create(desc);
    }
    if (!ok) {
        std::fprintf(stderr, "qtx: [HW::OsWindow] ウィンドウの作成に失敗しました\n");
        platform::videoStop();
        return false;
    }
    window.show();
    window.raise();
    return true;
}

void OsWindow::destroySimpleWindow(platform::Window& window)
{
    if (!window.isOpen()) return;
    window.destroy();
    platform::videoStop();
}

void OsWindow::resetForTests()
{
    terminate();
    State& s = state();
    s.title.clear();
    s.clientWidth = 1280;
    s.clientHeight = 720;
    s.screenWidth = s.screenHeight = 0;
    s.windowedFlag = s.windowedState = 1;
    s.savedRectValid = false;
    s.sizeInProgress = s.restorePending = s.ignoreSize = 0;
    s.active = 0;
    s.lastCharacter = 0;
    s.exitCode = 0;
    s.cursorShownValid = false;
    s.pendingX = s.pendingY = -1;
    s.anotherInstance = 0;
    s.shownOnce = 0;
    s.frameCount = 0;
    s.quit = false;
    s.frameLimit = -1;
    s.keyboard = Hw::KeyboardRecord{};
}

}  // namespace HW
