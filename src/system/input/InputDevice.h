#pragma once
// The input devices: four pads, the keyboard and the mouse, read once per
// frame through the platform's input backend and turned into the engine's
// records (InputRecords.h) with scaled sticks and triggers, dead zones,
// direction bits, auto-repeat and timed vibration fades.
//
// Pad numbers given to this layer are logical: each is mapped through the
// platform service layer's primary-pad override before a device is touched.
#include "system/input/InputRecords.h"
#include "system/input/KeyCodes.h"

#include <cstdint>

namespace platform {
class InputBackend;
}

namespace Hw {

namespace Input {

// What the input layer needs of the main window. The default port answers
// from HW::OsWindow; tests put their own in.
class WindowPort {
public:
    virtual ~WindowPort() = default;
    virtual bool isActive() = 0;
    virtual bool isMinimized() = 0;
    virtual void clientSize(uint32_t& width, uint32_t& height) = 0;
    // Cursor position in client coordinates.
    virtual void cursorPosition(int32_t& x, int32_t& y) = 0;
    // Moves the cursor at the window's next update.
    virtual void requestCursorMove(int32_t x, int32_t y) = 0;
    virtual void showCursor(bool show) = 0;
    // Confines the cursor to the window rectangle, or frees it.
    virtual void clipCursor(bool clip) = 0;
};
// Null puts the main window's port back.
void setWindowPort(WindowPort* port);
WindowPort& windowPort();

// The backend that the next initialize uses; null: SDL's.
void setBackend(platform::InputBackend* backend);

// Starts the backend, clears the pad devices, sets the defaults (stick and
// trigger entries scale 1000, dead zone 400, threshold 600; pad repeat after
// 10 frames, then every 3), opens the keyboard (false when it cannot be
// opened; nothing stays open then) and the mouse. False when already
// initialised; otherwise whether the mouse opened.
bool initialize();
// Closes mouse and keyboard and stops the backend.
void terminate();
bool isInitialized();
// Once per frame before the records are updated: each pad's state, its
// vibration and fade countdown; then the keyboard; then the mouse.
void poll();
// Pads are always read in their gamepad form here.
bool isPadZeroXInput();
// With pausing on, an inactive window stops the motors and reads the pads as
// disconnected.
void setPauseVibrationWhenInactive(uint32_t flag);

}  // namespace Input

namespace Pad {
struct StickParameters {
    float scale = 1000.0f;
    float deadZone = 400.0f;
    float threshold = 600.0f;
};
// Entries: 0 left stick, 1 right stick, 2 left trigger, 3 right trigger;
// entry 5 sets all four.
void setStickParameters(float scale, float deadZone, float threshold, uint32_t entry);
StickParameters stickParameters(uint32_t entry);
void setRepeat(uint32_t delay, uint32_t interval);
uint32_t repeatDelay();
uint32_t repeatInterval();

// Builds the record of logical pad `pad` from the last poll.
void update(PadRecord& record, uint32_t pad);

void setVibrationEnabled(uint32_t pad, uint32_t flag);
void setAllVibrationEnabled(uint32_t flag);
bool isVibrationEnabled(uint32_t pad);
bool isConnected(uint32_t pad);
// A linear fade of both motors (levels 0-1) over `frames` polls.
void setVibrationFade(uint32_t pad, float leftStart, float leftEnd, float rightStart, float rightEnd,
                      int32_t frames);
// The motor levels last sent to the pad.
void sentVibration(uint32_t pad, float& left, float& right);
}  // namespace Pad

namespace Keyboard {
// Rebuilds the record from the last poll (cleared while keyboard input is
// not enabled); true when the keyboard was read this frame.
bool update(KeyboardRecord& record);
// The first key whose repeat bit is set, as a character; 0 when none.
uint32_t getRepeatChar(const KeyboardRecord& record);
}  // namespace Keyboard

namespace Mouse {
// Fills position, buttons and wheel from the last poll, then the edge logic;
// true when the mouse was read this frame.
bool update(MouseRecord& record);
// Moves the cursor (client coordinates) at the window's next update. With
// keepPrevious 0 the previous position is forgotten, so the next movement is
// measured from where the cursor was put.
void setCursorPosition(int32_t x, int32_t y, uint32_t keepPrevious);
}  // namespace Mouse

}  // namespace Hw

// A constant vibration: both motors of logical pad `pad` at their levels
// (0-1) for `frames` polls.
void setPadVibrationLevels(uint32_t pad, float left, float right, int32_t frames);
