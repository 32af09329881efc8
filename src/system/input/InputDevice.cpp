#include "system/input/InputDevice.h"

#include "platform/input.h"
#include "platform/window.h"
#include "system/service/PlatformService.h"
#include "system/window/OsWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace Hw {

namespace {

constexpr uint32_t kPadCount = 4;
constexpr uint32_t kKeyboardDelay = 10, kKeyboardInterval = 3;
constexpr uint32_t kMouseDelay = 10, kMouseInterval = 3;

// The main window as the input layer sees it.
class MainWindowPort final : public Input::WindowPort {
public:
    bool isActive() override { return HW::OsWindow::isActive() != 0; }
    bool isMinimized() override { return platform::isWindowMinimized(HW::OsWindow::platformWindow()); }
    void clientSize(uint32_t& width, uint32_t& height) override
    {
        bool open = HW::OsWindow::isCreated();
        width = open ? HW::OsWindow::clientWidth() : 0;
        height = open ? HW::OsWindow::clientHeight() : 0;
    }
    void cursorPosition(int32_t& x, int32_t& y) override
    {
        x = HW::OsWindow::cursorX();
        y = HW::OsWindow::cursorY();
    }
    void requestCursorMove(int32_t x, int32_t y) override { HW::OsWindow::setPendingCursorMove(x, y); }
    void showCursor(bool show) override { HW::OsWindow::showCursor(show); }
    void clipCursor(bool clip) override
    {
        platform::Window* window = HW::OsWindow::platformWindow();
        if (window == clippedWindow_ && clip == clipped_) return;
        platform::setWindowGrab(window, clip);
        clippedWindow_ = window;
        clipped_ = clip;
    }

private:
    platform::Window* clippedWindow_ = nullptr;
    bool clipped_ = false;
};

struct PadDevice {
    platform::GamepadState state;
    uint32_t connected = 0;
    float leftStart = 0.0f, leftEnd = 0.0f, rightStart = 0.0f, rightEnd = 0.0f;
    float sentLeft = 0.0f, sentRight = 0.0f;
    int32_t remaining = 0;
    int32_t length = 0;
    uint32_t vibrationEnabled = 1;
};

struct InputState {
    bool initialized = false;
    platform::InputBackend* backend = nullptr;
    std::unique_ptr<platform::InputBackend> ownBackend;
    uint32_t pauseWhenInactive = 0;

    std::array<PadDevice, kPadCount> pads{};
    std::array<Pad::StickParameters, 4> sticks{};
    uint32_t padDelay = 10, padInterval = 3;

    bool keyboardOpen = false;
    bool keyboardEnabled = false;
    bool keyboardValid = false;
    platform::KeyboardState keys;

    bool mouseOpen = false;
    bool mouseValid = false;
    bool lastPollValid = false;
    uint32_t mouseButtons = 0;
    int32_t wheel = 0;
    bool hasCurrent = false;
    float currentX = -1.0f, currentY = -1.0f;
    float previousX = -1.0f, previousY = -1.0f;
};

InputState& state()
{
    static InputState s;
    return s;
}

platform::InputBackend* gInjectedBackend = nullptr;
Input::WindowPort* gInjectedPort = nullptr;

// The device a logical pad number plays on, or -1.
int deviceOf(uint32_t pad)
{
    int32_t device = PlatformService::mapPad(static_cast<int32_t>(pad));
    return device >= 0 && device < static_cast<int32_t>(kPadCount) ? device : -1;
}

bool paused() { return state().pauseWhenInactive && !Input::windowPort().isActive(); }

float scaleAxis(int16_t v, float scale)
{
    return v >= 0 ? scale * static_cast<float>(v) / 32767.0f : scale * static_cast<float>(v) / 32768.0f;
}

uint32_t buttonBits(uint16_t b)
{
    using namespace platform::padbutton;
    uint32_t bits = 0;
    if (b & kDpadUp) bits |= PadBit::kDirUp;
    else if (b & kDpadDown) bits |= PadBit::kDirDown;
    else if (b & kDpadLeft) bits |= PadBit::kDirLeft;
    else if (b & kDpadRight) bits |= PadBit::kDirRight;
    if (b & kDpadUp) bits |= PadBit::kDpadUp;
    if (b & kDpadDown) bits |= PadBit::kDpadDown;
    if (b & kDpadLeft) bits |= PadBit::kDpadLeft;
    if (b & kDpadRight) bits |= PadBit::kDpadRight;
    if (b & kStart) bits |= PadBit::kStart;
    if (b & kBack) bits |= PadBit::kBack;
    if (b & kLeftShoulder) bits |= PadBit::kLeftShoulder;
    if (b & kRightShoulder) bits |= PadBit::kRightShoulder;
    if (b & kLeftThumb) bits |= PadBit::kLeftThumb;
    if (b & kRightThumb) bits |= PadBit::kRightThumb;
    if (b & kA) bits |= PadBit::kA;
    if (b & kB) bits |= PadBit::kB;
    if (b & kX) bits |= PadBit::kX;
    if (b & kY) bits |= PadBit::kY;
    return bits;
}

uint32_t directionBits(float x, float y, float threshold, uint32_t left, uint32_t right, uint32_t down, uint32_t up)
{
    uint32_t bits = 0;
    if (x <= -threshold) bits |= left;
    if (x >= threshold) bits |= right;
    if (y <= -threshold) bits |= down;
    if (y >= threshold) bits |= up;
    return bits;
}

void applyDeadZone(float& x, float& y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone) x = y = 0.0f;
}

// One pad's step of the poll: its state, its vibration and fade countdown.
void pollPad(int device)
{
    InputState& s = state();
    PadDevice& pad = s.pads[device];
    platform::GamepadState st;
    pad.connected = s.backend->readPad(device, st) ? 1u : 0u;
    pad.state = pad.connected ? st : platform::GamepadState{};

    if (paused() || !pad.vibrationEnabled) pad.leftStart = pad.leftEnd = pad.rightStart = pad.rightEnd = 0.0f;
    float t = pad.length != 0 ? static_cast<float>(pad.remaining) / static_cast<float>(pad.length) : 0.0f;
    float left = std::clamp(pad.leftStart * t + pad.leftEnd * (1.0f - t), 0.0f, 1.0f);
    float right = std::clamp(pad.rightStart * t + pad.rightEnd * (1.0f - t), 0.0f, 1.0f);
    if (left != pad.sentLeft || right != pad.sentRight) {
        auto speed = [](float level) { return static_cast<uint16_t>(static_cast<uint32_t>(level * 65535.0f)); };
        if (s.backend->setPadRumble(device, speed(left), speed(right))) {
            pad.sentLeft = left;
            pad.sentRight = right;
        }
    }
    if (pad.remaining == 0) {
        pad.length = 0;
        pad.leftStart = pad.leftEnd = pad.rightStart = pad.rightEnd = 0.0f;
    } else if (pad.remaining > 0) {
        --pad.remaining;
    }
}

void pollKeyboard()
{
    InputState& s = state();
    Input::WindowPort& window = Input::windowPort();
    // Only the active window reads keys: keys held when it lost the focus do
    // not stay held.
    s.keyboardValid = s.keyboardOpen && window.isActive() && !window.isMinimized() && s.backend->readKeyboard(s.keys);
}

void pollMouse()
{
    InputState& s = state();
    Input::WindowPort& window = Input::windowPort();
    uint32_t width = 0, height = 0;
    window.clientSize(width, height);
    platform::MouseState ms;
    bool valid = s.mouseOpen && window.isActive() && width != 0 && height != 0 && s.backend->readMouse(ms);
    if (valid) {
        int32_t x = 0, y = 0;
        window.cursorPosition(x, y);
        float fx = static_cast<float>(x), fy = static_cast<float>(y);
        s.previousX = s.hasCurrent ? s.currentX : fx;
        s.previousY = s.hasCurrent ? s.currentY : fy;
        s.currentX = fx;
        s.currentY = fy;
        s.hasCurrent = true;
        s.mouseButtons = ms.buttons & (kMouseLeft | kMouseRight | kMouseMiddle);
        // Wheel movement gathered while the mouse was not read is dropped.
        s.wheel = s.lastPollValid ? ms.wheel : 0;
    } else {
        // After a gap the first movement starts from where the cursor is then.
        s.hasCurrent = false;
        s.mouseButtons = 0;
        s.wheel = 0;
    }
    s.mouseValid = valid;
    s.lastPollValid = valid;
}

}  // namespace

namespace Input {

void setWindowPort(WindowPort* port) { gInjectedPort = port; }

WindowPort& windowPort()
{
    static MainWindowPort mainPort;
    return gInjectedPort ? *gInjectedPort : mainPort;
}

void setBackend(platform::InputBackend* backend) { gInjectedBackend = backend; }

bool initialize()
{
    InputState& s = state();
    if (s.initialized || s.backend) return false;
    platform::InputBackend* backend = gInjectedBackend;
    std::unique_ptr<platform::InputBackend> own;
    if (!backend) {
        own = platform::createSdlInput();
        backend = own.get();
    }
    if (!backend->start()) {
        // "[InputDevice] インターフェースの初期化に失敗しました。"
        return false;
    }
    s.pads = {};
    s.sticks = {};
    s.padDelay = 10;
    s.padInterval = 3;
    if (!backend->openKeyboard()) {
        backend->stop();
        return false;
    }
    s.backend = backend;
    s.ownBackend = std::move(own);
    s.keyboardOpen = true;
    s.keyboardEnabled = true;
    s.keyboardValid = false;
    s.mouseOpen = backend->openMouse();
    s.mouseValid = s.lastPollValid = s.hasCurrent = false;
    s.initialized = true;
    return s.mouseOpen;
}

void terminate()
{
    InputState& s = state();
    if (!s.backend) return;
    if (s.mouseOpen) s.backend->closeMouse();
    if (s.keyboardOpen) s.backend->closeKeyboard();
    s.backend->stop();
    s.ownBackend.reset();
    s.backend = nullptr;
    s.mouseOpen = s.mouseValid = s.lastPollValid = s.hasCurrent = false;
    s.keyboardOpen = s.keyboardEnabled = s.keyboardValid = false;
    s.initialized = false;
}

bool isInitialized() { return state().initialized; }

void poll()
{
    InputState& s = state();
    if (!s.backend) return;
    s.backend->update();
    for (int device = 0; device < static_cast<int>(kPadCount); ++device) pollPad(device);
    pollKeyboard();
    pollMouse();
}

bool isPadZeroXInput() { return true; }

void setPauseVibrationWhenInactive(uint32_t flag) { state().pauseWhenInactive = flag ? 1 : 0; }

}  // namespace Input

namespace Pad {

void setStickParameters(float scale, float deadZone, float threshold, uint32_t entry)
{
    auto& sticks = state().sticks;
    StickParameters p{scale, deadZone, threshold};
    if (entry == 5) sticks.fill(p);
    else if (entry < sticks.size()) sticks[entry] = p;
}

StickParameters stickParameters(uint32_t entry)
{
    return entry < state().sticks.size() ? state().sticks[entry] : StickParameters{};
}

void setRepeat(uint32_t delay, uint32_t interval)
{
    state().padDelay = delay;
    state().padInterval = interval;
}
uint32_t repeatDelay() { return state().padDelay; }
uint32_t repeatInterval() { return state().padInterval; }

void update(PadRecord& record, uint32_t pad)
{
    InputState& s = state();
    int device = deviceOf(pad);
    if (device < 0 || paused() || !s.pads[device].connected) {
        record.leftX = record.leftY = record.rightX = record.rightY = 0.0f;
        record.leftTrigger = record.rightTrigger = 0.0f;
        record.connected = 0;
        updateEdges(record, 0, s.padDelay, s.padInterval);
        return;
    }
    const platform::GamepadState& st = s.pads[device].state;
    const auto& p = s.sticks;
    uint32_t bits = buttonBits(st.buttons);

    float lx = scaleAxis(st.thumbLX, p[0].scale), ly = scaleAxis(st.thumbLY, p[0].scale);
    float rx = scaleAxis(st.thumbRX, p[1].scale), ry = scaleAxis(st.thumbRY, p[1].scale);
    applyDeadZone(lx, ly, p[0].deadZone);
    applyDeadZone(rx, ry, p[1].deadZone);
    bits |= directionBits(lx, ly, p[0].threshold, PadBit::kLeftStickLeft, PadBit::kLeftStickRight,
                          PadBit::kLeftStickDown, PadBit::kLeftStickUp);
    bits |= directionBits(rx, ry, p[1].threshold, PadBit::kRightStickLeft, PadBit::kRightStickRight,
                          PadBit::kRightStickDown, PadBit::kRightStickUp);

    float lt = static_cast<float>(st.leftTrigger) * p[2].scale / 255.0f;
    float rt = static_cast<float>(st.rightTrigger) * p[3].scale / 255.0f;
    if (std::abs(lt) < p[2].deadZone) lt = 0.0f;
    if (std::abs(rt) < p[3].deadZone) rt = 0.0f;
    if (lt >= p[2].threshold) bits |= PadBit::kLeftTrigger;
    if (rt >= p[3].threshold) bits |= PadBit::kRightTrigger;

    record.leftX = lx;
    record.leftY = ly;
    record.rightX = rx;
    record.rightY = ry;
    record.leftTrigger = lt;
    record.rightTrigger = rt;
    record.connected = 1;
    updateEdges(record, bits, s.padDelay, s.padInterval);
}

void setVibrationEnabled(uint32_t pad, uint32_t flag)
{
    int device = deviceOf(pad);
    if (device >= 0) state().pads[device].vibrationEnabled = flag ? 1 : 0;
}

void setAllVibrationEnabled(uint32_t flag)
{
    for (auto& pad : state().pads) pad.vibrationEnabled = flag ? 1 : 0;
}

bool isVibrationEnabled(uint32_t pad)
{
    int device = deviceOf(pad);
    return device >= 0 && state().pads[device].vibrationEnabled != 0;
}

bool isConnected(uint32_t pad)
{
    int device = deviceOf(pad);
    return device >= 0 && state().pads[device].connected != 0;
}

void setVibrationFade(uint32_t pad, float leftStart, float leftEnd, float rightStart, float rightEnd,
                      int32_t frames)
{
    int device = deviceOf(pad);
    if (device < 0) return;
    PadDevice& d = state().pads[device];
    d.leftStart = leftStart;
    d.leftEnd = leftEnd;
    d.rightStart = rightStart;
    d.rightEnd = rightEnd;
    d.length = d.remaining = std::max(frames, 0);
}

void sentVibration(uint32_t pad, float& left, float& right)
{
    int device = deviceOf(pad);
    left = device >= 0 ? state().pads[device].sentLeft : 0.0f;
    right = device >= 0 ? state().pads[device].sentRight : 0.0f;
}

}  // namespace Pad

namespace Keyboard {

bool update(KeyboardRecord& record)
{
    InputState& s = state();
    if (!s.keyboardEnabled) {
        record = KeyboardRecord{};
        return false;
    }
    std::copy(std::begin(record.keys), std::end(record.keys), std::begin(record.previous));
    std::fill(std::begin(record.keys), std::end(record.keys), 0u);
    if (s.keyboardValid)
        for (uint32_t usage = 0; usage < platform::kKeyStateSize; ++usage)
            if (s.keys.down[usage])
                if (uint32_t code = engineKeyForUsage(usage, s.keys.japaneseLayout))
                    setBitMsb(record.keys, kKeyWords, code);
    updateEdges(record.keys, record.previous, record.pressed, record.released, record.repeat, kKeyWords,
                record.holdCounter, kKeyboardDelay, kKeyboardInterval);
    return s.keyboardValid;
}

uint32_t getRepeatChar(const KeyboardRecord& record)
{
    for (uint32_t code = 1; code < Key::kCount; ++code)
        if (testRepeatBitMsb(record, code)) return repeatCharForKey(code);
    return 0;
}

}  // namespace Keyboard

namespace Mouse {

bool update(MouseRecord& record)
{
    InputState& s = state();
    if (s.mouseValid) {
        record.x = s.currentX;
        record.y = s.currentY;
        record.previousX = s.previousX;
        record.previousY = s.previousY;
        record.wheel = s.wheel;
    } else {
        record.x = record.y = 0.0f;
        record.previousX = record.previousY = 0.0f;
        record.wheel = 0;
    }
    updateEdges(record, s.mouseValid ? s.mouseButtons : 0u, kMouseDelay, kMouseInterval);
    return s.mouseValid;
}

void setCursorPosition(int32_t x, int32_t y, uint32_t keepPrevious)
{
    Input::windowPort().requestCursorMove(x, y);
    if (!keepPrevious) state().hasCurrent = false;
}

}  // namespace Mouse

}  // namespace Hw

void setPadVibrationLevels(uint32_t pad, float left, float right, int32_t frames)
{
    Hw::Pad::setVibrationFade(pad, left, left, right, right, frames);
}
