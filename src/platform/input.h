#pragma once
// Keyboard, mouse and game pads over SDL, behind an interface that tests
// replace with a fake. The engine's input layer reads these once per frame
// and builds its own records from them.
#include <cstdint>
#include <memory>

namespace platform {

class Window;

inline constexpr int kPadCount = 4;

// A pad's state in the XInput gamepad form: button bits below, triggers
// 0-255, thumb axes -32768..32767 with y positive UP (SDL reports y down; the
// SDL backend turns it round here, once).
struct GamepadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

namespace padbutton {
inline constexpr uint16_t kDpadUp = 0x0001;
inline constexpr uint16_t kDpadDown = 0x0002;
inline constexpr uint16_t kDpadLeft = 0x0004;
inline constexpr uint16_t kDpadRight = 0x0008;
inline constexpr uint16_t kStart = 0x0010;
inline constexpr uint16_t kBack = 0x0020;
inline constexpr uint16_t kLeftThumb = 0x0040;
inline constexpr uint16_t kRightThumb = 0x0080;
inline constexpr uint16_t kLeftShoulder = 0x0100;
inline constexpr uint16_t kRightShoulder = 0x0200;
inline constexpr uint16_t kA = 0x1000;
inline constexpr uint16_t kB = 0x2000;
inline constexpr uint16_t kX = 0x4000;
inline constexpr uint16_t kY = 0x8000;
}  // namespace padbutton

// Key states indexed by the USB HID keyboard usage of the key's position
// (SDL scancodes use the same numbers): 1 = down.
inline constexpr int kKeyStateSize = 256;
struct KeyboardState {
    uint8_t down[kKeyStateSize] = {};
    // The active keymap is a Japanese one (the key right of P prints '@').
    bool japaneseLayout = false;
};

// Mouse buttons: bit 0 left, bit 1 right, bit 2 middle. The wheel is the
// movement since the previous read, 120 units per notch, positive away from
// the user.
inline constexpr uint32_t kMouseLeft = 1;
inline constexpr uint32_t kMouseRight = 2;
inline constexpr uint32_t kMouseMiddle = 4;
inline constexpr int32_t kWheelDelta = 120;
struct MouseState {
    uint32_t buttons = 0;
    int32_t wheel = 0;
};

class InputBackend {
public:
    virtual ~InputBackend() = default;

    // Starts the device part (pads); false only when nothing can work.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Keyboard and mouse: false when the device cannot be opened.
    virtual bool openKeyboard() = 0;
    virtual bool openMouse() = 0;
    virtual void closeKeyboard() = 0;
    virtual void closeMouse() = 0;

    // Once per frame before the reads: pads that came or went.
    virtual void update() {}
    // False when no pad is attached at that index.
    virtual bool readPad(int index, GamepadState& out) = 0;
    // Motor speeds 0-65535 (low-frequency left motor, high-frequency right).
    virtual bool setPadRumble(int index, uint16_t left, uint16_t right) = 0;
    // False when the keyboard cannot be read this frame.
    virtual bool readKeyboard(KeyboardState& out) = 0;
    // False when the mouse cannot be read this frame; the wheel movement
    // gathered since the last read is handed over and forgotten either way.
    virtual bool readMouse(MouseState& out) = 0;
};

// The SDL backend. Key and button states follow SDL's event stream, so
// events pushed into SDL's queue count like real ones.
std::unique_ptr<InputBackend> createSdlInput();

// SDL's axis conventions turned into the gamepad form: a y axis that points
// down becomes one that points up (-32768 gives 32767), and a trigger
// 0..32767 becomes 0..255.
int16_t axisUpFromDown(int16_t sdlY);
uint8_t triggerByte(int16_t sdlTrigger);

// Confines the cursor to the window (or frees it).
void setWindowGrab(Window* window, bool grab);
bool isWindowMinimized(const Window* window);

// Test hooks: push synthetic events into SDL's queue as the OS would.
void pushSyntheticKey(int scancode, bool down);
void pushSyntheticMouseButton(uint32_t button, bool down);  // kMouseLeft ...
void pushSyntheticWheel(float notches);
void pushSyntheticFocus(const Window* window, bool gained);
// The user closing the window.
void pushSyntheticClose(const Window* window);

}  // namespace platform
