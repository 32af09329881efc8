#pragma once
// The game's one main window: creation, the per-frame message pump, the
// client size the renderer draws at, windowed and full-screen display, the
// cursor, and the facts other systems read (active, last character, frame
// count). A second running instance is detected through a lock file.
#include <cstdint>
#include <string>

namespace platform {
class Window;
}

namespace HW {

class OsWindow {
public:
    // Starts the timers, creates the window, sets the platform settings and
    // the frame count 0.
    static bool initialize();
    // Creates the window; false (and no window) when another instance runs.
    static bool create();
    // destroy, then the timers' shutdown.
    static void terminate();
    // Destroys the window, pumps once more and releases the class (the
    // instance lock).
    static void destroy();
    // Destroys the main window only.
    static void destroyWindow();

    // Handles every pending message. False after a close or quit, or when
    // another instance was found.
    static bool pumpMessages();
    // pumpMessages, updateCursor, frame count + 1. The frame loop ends when
    // this returns false. With QTX_FRAME_LIMIT=N it also ends after N frames.
    static bool update();
    static void updateCursor();

    static bool setClientSize(uint32_t width, uint32_t height);
    static void toggleFullscreen();
    static void showCursor(bool show);
    static bool checkAnotherInstance();

    // Class name and title (one text).
    static void setClassNameAndTitle(const char* text);
    static const std::string& title();

    static uint32_t clientWidth();
    static uint32_t clientHeight();
    static uint32_t screenWidth();
    static uint32_t screenHeight();
    static uint32_t isWindowed();       // the windowed state in effect
    static uint32_t windowedFlag();     // the windowed flag requested
    static void setWindowedFlag(uint32_t windowed);
    static uint32_t isModeChangePending();
    static uint32_t isActive();
    static int32_t cursorX();
    static int32_t cursorY();
    static void setPendingCursorMove(int32_t x, int32_t y);
    static uint32_t lastCharacter();
    static int32_t exitCode();
    static uint32_t isAnotherInstance();
    static uint32_t frameCount();
    static void setIgnoreSize(uint32_t ignore);
    static bool isCreated();

    static platform::Window* platformWindow();

    // True when left or right Alt is held and Enter was pressed this frame,
    // by the window's own keyboard record, which update refreshes from the
    // input layer's last read. update then raises game flag A318, the
    // request that the end of the frame carries out (window / full screen).
    static bool isAltEnter();
    static constexpr uint32_t kToggleWindowModeFlagA = 318;

    // A plain window of the given client size and title (no class on this
    // platform: the name is kept for the caller's records), windowed at the
    // default position, shown and raised, carrying a GL context when the
    // graphics backend is OpenGL. False, with the message of the main
    // window's failures, when the video system or the window cannot be had.
    // destroySimpleWindow closes it and gives the video system back.
    static bool createSimpleWindow(const char* className, const char* title, uint32_t clientWidth,
                                   uint32_t clientHeight, platform::Window& window);
    static void destroySimpleWindow(platform::Window& window);

    // Name of the lock file that marks a running instance.
    static constexpr const char* kInstanceLockName = "qtx-instance.lock";

    // Forgets all state (tests).
    static void resetForTests();
};

}  // namespace HW
