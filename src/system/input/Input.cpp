#include "system/input/Input.h"

#include "system/flags/GameFlags.h"

#include <cmath>
#include <optional>

namespace Input {

Hw::PadRecord pads[kPadCount];
Hw::PadRecord padView[kPadCount];
Hw::PadRecord padGame[kPadCount];
Hw::PadRecord padAny;
Hw::PadRecord keyPad;
Hw::KeyboardRecord keyboard;
Hw::MouseRecord mouse;

namespace {

struct Stick {
    float x = 0.0f;
    float y = 0.0f;
};

GameHooks gHooks;
int32_t gNoButtons[kGameButtonCount] = {};
const int32_t* gButtons = gNoButtons;
uint32_t gControlMode = 0;
uint32_t gVibrationOption = 1;
std::optional<bool> gCursorShown;

bool gAiming = false;
Stick gKeyStick[2];  // left, right: the sticks the keys and the mouse steer

bool entryHeld(int32_t entry, const uint32_t* keys, uint32_t mouseBits)
{
    if (entry >= 0) return Hw::testBitMsb(keys, Hw::kKeyWords, static_cast<uint32_t>(entry));
    return (mouseBits & (static_cast<uint32_t>(entry) & 0x7FFFFFFFu)) != 0;
}

void applyVibrationOption() { Hw::Pad::setAllVibrationEnabled(gVibrationOption & 1u); }

float pickLarger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

void buildAny()
{
    const Hw::PadRecord& p0 = pads[0];
    const Hw::PadRecord& p1 = pads[1];
    Hw::updateEdges(padAny, p0.buttons | p1.buttons, Hw::Pad::repeatDelay(), Hw::Pad::repeatInterval());
    padAny.leftX = pickLarger(p0.leftX, p1.leftX);
    padAny.leftY = pickLarger(p0.leftY, p1.leftY);
    padAny.rightX = pickLarger(p0.rightX, p1.rightX);
    padAny.rightY = pickLarger(p0.rightY, p1.rightY);
}

float& stickX(Hw::PadRecord& pad, int side) { return side == 0 ? pad.leftX : pad.rightX; }
float& stickY(Hw::PadRecord& pad, int side) { return side == 0 ? pad.leftY : pad.rightY; }

// Direction bits of a stick: left, right, down, up (y is positive up).
struct DirectionBits {
    uint32_t left, right, down, up;
};
constexpr DirectionBits kDirections[2] = {
    {Hw::PadBit::kLeftStickLeft, Hw::PadBit::kLeftStickRight, Hw::PadBit::kLeftStickDown, Hw::PadBit::kLeftStickUp},
    {Hw::PadBit::kRightStickLeft, Hw::PadBit::kRightStickRight, Hw::PadBit::kRightStickDown,
     Hw::PadBit::kRightStickUp},
};

// Keyboard and mouse folded into pad 0.
void keyboardMerge(bool keyboardValid, bool mouseValid)
{
    Hw::Input::WindowPort& window = Hw::Input::windowPort();
    if (!keyboardValid) {
        if (window.isActive()) applyVibrationOption();
        return;
    }
    bool allowed = !testGameFlagA(Flag::kEventHold) && !testGameFlagA(Flag::kMenuHold) &&
                   !(gHooks.isEventPaused && gHooks.isEventPaused());
    uint32_t phase = gHooks.currentPhase ? gHooks.currentPhase() : 0xFFFFFFFFu;
    if (phase >= 0xF00 && phase <= 0xFFF) {
        // Title and menus: a free cursor and no keyboard play.
        setCursorVisible(true);
        window.clipCursor(false);
        return;
    }

    bool wasAiming = gAiming;
    bool playerAiming = false;
    if (gHooks.playerAim && gHooks.playerAim(playerAiming))
        gAiming = playerAiming;
    else
        gAiming = isGameButtonHeld(GameButton::kAim);

    Hw::PadRecord& pad0 = pads[0];
    bool rightStickMode = gControlMode == 1 || gControlMode == 3;
    int keySide = rightStickMode && gAiming ? 1 : 0;
    int mouseSide = 1 - keySide;
    Stick& keys = gKeyStick[keySide];
    keys = Stick{stickX(pad0, keySide), stickY(pad0, keySide)};

    setCursorVisible(!allowed);
    uint32_t keyBits = 0;
    bool steeredX = false, steeredY = false, mouseSteered = false;
    if (allowed) {
        float speed = 1000.0f;
        if (isGameButtonHeld(GameButton::kWalk)) speed = 500.0f;
        if (gAiming && isGameButtonHeld(GameButton::kAimAction)) {
            speed = 500.0f;
            keyBits |= rightStickMode ? Hw::PadBit::kRightThumb : Hw::PadBit::kLeftThumb;
        }
        const DirectionBits& dir = kDirections[keySide];
        if (isGameButtonHeld(GameButton::kUp)) {
            keys.y = speed;
            keyBits |= dir.up;
            steeredY = true;
        } else if (isGameButtonHeld(GameButton::kDown)) {
            keys.y = -speed;
            keyBits |= dir.down;
            steeredY = true;
        }
        bool left = isGameButtonHeld(GameButton::kLeft), right = isGameButtonHeld(GameButton::kRight);
        if (left && !right) {
            keys.x = -speed;
            keyBits |= dir.left;
            steeredX = true;
        } else if (right && !left) {
            keys.x = speed;
            keyBits |= dir.right;
            steeredX = true;
        }
        if (mouseValid) {
            // Screen y grows downwards, stick y upwards.
            float dx = mouse.x - mouse.previousX;
            float dy = -(mouse.y - mouse.previousY);
            Stick& m = gKeyStick[mouseSide];
            if (gAiming) {
                if (!wasAiming) m = Stick{};
                m.x += 2.0f * dx;
                m.y += 2.0f * dy;
                if (std::sqrt(m.x * m.x + m.y * m.y) >= 200.0f) m = Stick{2.0f * dx, 2.0f * dy};
            } else {
                m = Stick{100.0f * dx, 100.0f * dy};
            }
            mouseSteered = true;
        }
        if (gHooks.buttonBits)
            for (uint32_t n = GameButton::kFirstAction; n < kGameButtonCount; ++n)
                if (isGameButtonHeld(n)) keyBits |= gHooks.buttonBits(n);
    }

    bool merge = !testGameFlagA(Flag::kNoKeyboardMerge);
    if (keyBits && merge)
        Hw::Pad::setAllVibrationEnabled(0);
    else
        applyVibrationOption();

    Stick mouseStick{stickX(pad0, mouseSide), stickY(pad0, mouseSide)};
    if (merge && allowed) {
        // Per axis the larger value wins; the keys win ties. Only an axis that
        // a key steered adds its direction bit.
        const DirectionBits& dir = kDirections[keySide];
        if (std::fabs(keys.x) >= std::fabs(stickX(pad0, keySide))) {
            if (steeredX) pad0.buttons |= keys.x < 0.0f ? dir.left : dir.right;
        } else {
            keys.x = stickX(pad0, keySide);
        }
        if (std::fabs(keys.y) >= std::fabs(stickY(pad0, keySide))) {
            if (steeredY) pad0.buttons |= keys.y < 0.0f ? dir.down : dir.up;
        } else {
            keys.y = stickY(pad0, keySide);
        }
        if (mouseSteered) {
            const Stick& m = gKeyStick[mouseSide];
            if (std::fabs(m.x) >= std::fabs(mouseStick.x)) mouseStick.x = m.x;
            if (std::fabs(m.y) >= std::fabs(mouseStick.y)) mouseStick.y = m.y;
        }
    }

    Hw::updateEdges(keyPad, pad0.buttons | keyBits, Hw::Pad::repeatDelay(), Hw::Pad::repeatInterval());
    if (!merge) {
        Hw::clearPadRecord(keyPad);
    } else {
        pad0.buttons = keyPad.buttons;
        pad0.pressed = keyPad.pressed;
        pad0.released = keyPad.released;
        pad0.repeat = keyPad.repeat;
        stickX(pad0, keySide) = keys.x;
        stickY(pad0, keySide) = keys.y;
        stickX(pad0, mouseSide) = mouseStick.x;
        stickY(pad0, mouseSide) = mouseStick.y;
        padView[0] = pad0;
        if (!testGameFlagA(Flag::kGamePadsCleared)) padGame[0] = pad0;
    }

    if (mouseValid && allowed && !testGameFlagA(Flag::kCursorFree)) {
        window.clipCursor(true);
        if (mouse.x != mouse.previousX || mouse.y != mouse.previousY) {
            uint32_t width = 0, height = 0;
            window.clientSize(width, height);
            Hw::Mouse::setCursorPosition(static_cast<int32_t>(width / 2), static_cast<int32_t>(height / 2), 0);
        }
    } else {
        window.clipCursor(false);
        setCursorVisible(true);
    }
}

}  // namespace

void setGameHooks(const GameHooks& hooks) { gHooks = hooks; }

void setGameButtonTable(const int32_t* entries) { gButtons = entries ? entries : gNoButtons; }

int32_t getGameButton(uint32_t n) { return n < kGameButtonCount ? gButtons[n] : 0; }

void setControlMode(uint32_t mode) { gControlMode = mode; }
void setVibrationOption(uint32_t option) { gVibrationOption = option; }

void setCursorVisible(bool show)
{
    if (gCursorShown && *gCursorShown == show) return;
    gCursorShown = show;
    Hw::Input::windowPort().showCursor(show);
}

bool setup()
{
    if (!Hw::Input::initialize()) return false;
    gCursorShown.reset();
    setCursorVisible(false);
    Hw::Pad::setStickParameters(1000.0f, 200.0f, 600.0f, 0);
    Hw::Pad::setStickParameters(1000.0f, 200.0f, 600.0f, 1);
    Hw::Pad::setStickParameters(1000.0f, 50.0f, 100.0f, 2);
    Hw::Pad::setStickParameters(1000.0f, 50.0f, 100.0f, 3);
    for (uint32_t i = 0; i < kPadCount; ++i) {
        Hw::clearPadRecord(pads[i]);
        Hw::clearPadRecord(padView[i]);
        Hw::clearPadRecord(padGame[i]);
    }
    Hw::clearPadRecord(padAny);
    keyboard = Hw::KeyboardRecord{};
    Hw::resetMouseRecord(mouse);
    Hw::clearPadRecord(keyPad);
    Hw::Input::setPauseVibrationWhenInactive(0);
    gAiming = false;
    gKeyStick[0] = gKeyStick[1] = Stick{};
    return true;
}

void updateMerged()
{
    Hw::Input::poll();
    for (uint32_t i = 0; i < kPadCount; ++i) Hw::Pad::update(pads[i], i);
    bool gameCleared = testGameFlagA(Flag::kGamePadsCleared);
    for (uint32_t i = 0; i < kPadCount; ++i) {
        padView[i] = pads[i];
        if (gameCleared)
            Hw::clearPadRecord(padGame[i]);
        else
            padGame[i] = pads[i];
    }
    buildAny();
    bool keyboardValid = Hw::Keyboard::update(keyboard);
    bool mouseValid = Hw::Mouse::update(mouse);
    if (gHooks.textInput) gHooks.textInput();
    if (!keyboardValid || !mouseValid) setCursorVisible(true);
    keyboardMerge(keyboardValid, mouseValid);
}

}  // namespace Input

bool isGameButtonHeld(uint32_t n)
{
    if (n >= Input::kGameButtonCount) return false;
    return Input::entryHeld(Input::getGameButton(n), Input::keyboard.keys, Input::mouse.buttons);
}

bool isGameButtonPressed(uint32_t n)
{
    if (n >= Input::kGameButtonCount) return false;
    return Input::entryHeld(Input::getGameButton(n), Input::keyboard.pressed, Input::mouse.pressed);
}
