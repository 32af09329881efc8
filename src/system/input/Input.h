#pragma once
// The merged input the game reads, rebuilt once per frame in the update job:
// copies of the four pad records, a record that merges the first two pads,
// and keyboard-and-mouse play folded into pad 0 through the 23-entry
// game-button table.
#include "system/input/InputDevice.h"

#include <cstdint>

namespace Input {

inline constexpr uint32_t kPadCount = 4;
inline constexpr uint32_t kGameButtonCount = 23;

// Game buttons the merge reads itself; 5-22 are game actions that the player
// translates into pad bits.
namespace GameButton {
inline constexpr uint32_t kUp = 0;
inline constexpr uint32_t kDown = 1;
inline constexpr uint32_t kLeft = 2;
inline constexpr uint32_t kRight = 3;
inline constexpr uint32_t kWalk = 4;
inline constexpr uint32_t kFirstAction = 5;
inline constexpr uint32_t kAim = 8;
inline constexpr uint32_t kAimAction = 9;
}  // namespace GameButton

// Game flags the merge reads.
namespace Flag {
inline constexpr uint32_t kEventHold = 19;         // A19: no keyboard play
inline constexpr uint32_t kMenuHold = 24;          // A24: no keyboard play
inline constexpr uint32_t kGamePadsCleared = 138;  // A138: padGame records cleared
inline constexpr uint32_t kCursorFree = 149;       // A149: the cursor is not captured
inline constexpr uint32_t kNoKeyboardMerge = 152;  // A152: keys are not folded into pad 0
}  // namespace Flag

extern Hw::PadRecord pads[kPadCount];     // filled by the input layer each frame
extern Hw::PadRecord padView[kPadCount];  // copies taken every frame
extern Hw::PadRecord padGame[kPadCount];  // copies for the game (cleared under A138)
extern Hw::PadRecord padAny;              // pads 0 and 1 merged
extern Hw::PadRecord keyPad;              // pad 0's buttons with the keyboard's
extern Hw::KeyboardRecord keyboard;
extern Hw::MouseRecord mouse;

// What the merge asks of the game. Systems above this layer put their
// answers in; an unset hook answers "none".
struct GameHooks {
    // The running phase id (-1: none). Phases 0xF00-0xFFF are title and menus.
    uint32_t (*currentPhase)() = nullptr;
    // An event pause is active.
    bool (*isEventPaused)() = nullptr;
    // False when no player exists; else `aiming` is the player's aim state.
    bool (*playerAim)(bool& aiming) = nullptr;
    // Pad bits of game button n (5-22) in the player's mode.
    uint32_t (*buttonBits)(uint32_t n) = nullptr;
    // Tells the UI about this frame's text input.
    void (*textInput)() = nullptr;
};
void setGameHooks(const GameHooks& hooks);

// The user options the merge reads. The game-button table is read in place
// (23 signed entries: >= 0 an engine key code, < 0 a mask of mouse buttons
// with bit 31 ignored); null leaves a table that holds no button.
void setGameButtonTable(const int32_t* entries);
int32_t getGameButton(uint32_t n);
// Control modes 1 and 3 let the keys steer the right stick while aiming.
void setControlMode(uint32_t mode);
// Bit 0 switches pad vibration on.
void setVibrationOption(uint32_t option);

// Start-up: the input devices, the cursor hidden, the stick and trigger
// parameters, every record cleared, vibration not paused on an inactive
// window. False when the devices fail.
bool setup();
// The per-frame update (not in loading mode).
void updateMerged();
// Shows or hides the cursor; the window is asked only when the wish differs
// from the last one.
void setCursorVisible(bool show);

}  // namespace Input

// Game button n (false for n >= 23) held / pressed this frame.
bool isGameButtonHeld(uint32_t n);
bool isGameButtonPressed(uint32_t n);
