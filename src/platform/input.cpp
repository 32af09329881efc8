#include "platform/input.h"

#include "platform/window.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace platform {

int16_t axisUpFromDown(int16_t sdlY)
{
    int v = -static_cast<int>(sdlY);
    return static_cast<int16_t>(std::min(v, 32767));
}

uint8_t triggerByte(int16_t sdlTrigger)
{
    if (sdlTrigger <= 0) return 0;
    return static_cast<uint8_t>(static_cast<int>(sdlTrigger) * 255 / 32767);
}

namespace {

// SDL refuses longer rumbles; a lasting level is sent again before it ends.
constexpr Uint32 kRumbleMs = 0xFFFF;
constexpr Uint32 kRumbleRefreshMs = 30000;

uint32_t mouseBit(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    default: return 0;
    }
}

class SdlInput final : public InputBackend {
public:
    ~SdlInput() override { stop(); }

    bool start() override
    {
        if (started_) return true;
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        padsStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        SDL_AddEventWatch(&SdlInput::watch, this);
        started_ = true;
        return true;
    }

    void stop() override
    {
        if (!started_) return;
        for (auto& slot : slots_) closeSlot(slot);
        SDL_DelEventWatch(&SdlInput::watch, this);
        if (padsStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        padsStarted_ = false;
        started_ = false;
        keyboardOpen_ = mouseOpen_ = false;
    }

    bool openKeyboard() override
    {
        keyboardOpen_ = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        return keyboardOpen_;
    }
    bool openMouse() override
    {
        mouseOpen_ = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        return mouseOpen_;
    }
    void closeKeyboard() override { keyboardOpen_ = false; }
    void closeMouse() override { mouseOpen_ = false; }

    void update() override
    {
        if (!padsStarted_) return;
        SDL_GameControllerUpdate();
        for (auto& slot : slots_)
            if (slot.pad && !SDL_GameControllerGetAttached(slot.pad)) closeSlot(slot);
        int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool open = std::any_of(slots_.begin(), slots_.end(),
                                    [id](const Slot& s) { return s.pad && s.id == id; });
            if (open) continue;
            auto freeSlot = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.pad; });
            if (freeSlot == slots_.end()) break;  // the first four pads play
            if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
                *freeSlot = Slot{};
                freeSlot->pad = pad;
                freeSlot->id = id;
            }
        }
        Uint32 now = SDL_GetTicks();
        for (auto& slot : slots_)
            if (slot.pad && (slot.left || slot.right) && now - slot.sentAt >= kRumbleRefreshMs) {
                SDL_GameControllerRumble(slot.pad, slot.left, slot.right, kRumbleMs);
                slot.sentAt = now;
            }
    }

    bool readPad(int index, GamepadState& out) override
    {
        if (index < 0 || index >= kPadCount || !slots_[index].pad) return false;
        SDL_GameController* pad = slots_[index].pad;
        static constexpr std::pair<SDL_GameControllerButton, uint16_t> kButtons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, padbutton::kDpadUp},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, padbutton::kDpadDown},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, padbutton::kDpadLeft},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, padbutton::kDpadRight},
            {SDL_CONTROLLER_BUTTON_START, padbutton::kStart},
            {SDL_CONTROLLER_BUTTON_BACK, padbutton::kBack},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, padbutton::kLeftThumb},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, padbutton::kRightThumb},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, padbutton::kLeftShoulder},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, padbutton::kRightShoulder},
            {SDL_CONTROLLER_BUTTON_A, padbutton::kA},
            {SDL_CONTROLLER_BUTTON_B, padbutton::kB},
            {SDL_CONTROLLER_BUTTON_X, padbutton::kX},
            {SDL_CONTROLLER_BUTTON_Y, padbutton::kY},
        };
        out = GamepadState{};
        for (const auto& [button, bit] : kButtons)
            if (SDL_GameControllerGetButton(pad, button)) out.buttons |= bit;
        out.leftTrigger = triggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        out.rightTrigger = triggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        out.thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        out.thumbLY = axisUpFromDown(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        out.thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        out.thumbRY = axisUpFromDown(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
        return true;
    }

    bool setPadRumble(int index, uint16_t left, uint16_t right) override
    {
        if (index < 0 || index >= kPadCount || !slots_[index].pad) return false;
        Slot& slot = slots_[index];
        // A pad without motors still takes the request: the levels count as sent.
        SDL_GameControllerRumble(slot.pad, left, right, kRumbleMs);
        slot.left = left;
        slot.right = right;
        slot.sentAt = SDL_GetTicks();
        return true;
    }

    bool readKeyboard(KeyboardState& out) override
    {
        if (!keyboardOpen_) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::copy(std::begin(keys_), std::end(keys_), std::begin(out.down));
        }
        out.japaneseLayout = SDL_GetKeyFromScancode(SDL_SCANCODE_LEFTBRACKET) == SDLK_AT;
        return true;
    }

    bool readMouse(MouseState& out) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Whole wheel units are handed over; a fraction of a unit waits.
        float whole = std::trunc(wheel_);
        int32_t wheel = static_cast<int32_t>(whole);
        wheel_ -= whole;
        if (!mouseOpen_) return false;
        out.buttons = buttons_;
        out.wheel = wheel;
        return true;
    }

private:
    struct Slot {
        SDL_GameController* pad = nullptr;
        SDL_JoystickID id = -1;
        uint16_t left = 0, right = 0;
        Uint32 sentAt = 0;
    };

    void closeSlot(Slot& slot)
    {
        if (slot.pad) SDL_GameControllerClose(slot.pad);
        slot = Slot{};
    }

    // Runs for every event as it enters SDL's queue (on the thread that
    // pumps or pushes it).
    static int SDLCALL watch(void* self, SDL_Event* e)
    {
        static_cast<SdlInput*>(self)->onEvent(*e);
        return 1;
    }

    void onEvent(const SDL_Event& e)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < kKeyStateSize)
                keys_[e.key.keysym.scancode] = e.type == SDL_KEYDOWN ? 1 : 0;
            break;
        case SDL_MOUSEBUTTONDOWN: buttons_ |= mouseBit(e.button.button); break;
        case SDL_MOUSEBUTTONUP: buttons_ &= ~mouseBit(e.button.button); break;
        case SDL_MOUSEWHEEL: {
            float notches = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            wheel_ += notches * static_cast<float>(kWheelDelta);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Nothing stays held once the keys go elsewhere.
                std::fill(std::begin(keys_), std::end(keys_), 0);
                buttons_ = 0;
            }
            break;
        default: break;
        }
    }

    bool started_ = false;
    bool padsStarted_ = false;
    bool keyboardOpen_ = false;
    bool mouseOpen_ = false;
    std::array<Slot, kPadCount> slots_{};

    std::mutex mutex_;
    uint8_t keys_[kKeyStateSize] = {};
    uint32_t buttons_ = 0;
    float wheel_ = 0.0f;
};

}  // namespace

std::unique_ptr<InputBackend> createSdlInput() { return std::make_unique<SdlInput>(); }

void setWindowGrab(Window* window, bool grab)
{
    if (window && window->native()) SDL_SetWindowGrab(window->native(), grab ? SDL_TRUE : SDL_FALSE);
}

bool isWindowMinimized(const Window* window)
{
    return window && window->native() && (SDL_GetWindowFlags(window->native()) & SDL_WINDOW_MINIMIZED) != 0;
}

void pushSyntheticKey(int scancode, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    SDL_PushEvent(&e);
}

void pushSyntheticMouseButton(uint32_t button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.button = button == kMouseRight ? SDL_BUTTON_RIGHT : button == kMouseMiddle ? SDL_BUTTON_MIDDLE
                                                                                        : SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

void pushSyntheticWheel(float notches)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    SDL_PushEvent(&e);
}

static void pushSyntheticWindowEvent(const Window* window, uint8_t event)
{
    if (!window || !window->native()) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window->native());
    e.window.event = event;
    SDL_PushEvent(&e);
}

void pushSyntheticFocus(const Window* window, bool gained)
{
    pushSyntheticWindowEvent(window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

void pushSyntheticClose(const Window* window) { pushSyntheticWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }

}  // namespace platform
