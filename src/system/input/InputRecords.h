#pragma once
// The input records the game reads: one per pad, one for the keyboard and one
// for the mouse, each with its held bits, the bits pressed and released this
// frame, the auto-repeat bits and a hold counter.
//
// Bit arrays are 32-bit words numbered from the most significant bit: bit n
// lives in word n / 32 under the mask 0x80000000 >> (n % 32).
#include <cstdint>

namespace Hw {

// Engine pad bits.
namespace PadBit {
inline constexpr uint32_t kDirLeft = 0x1;   // one digital direction from the d-pad
inline constexpr uint32_t kDirRight = 0x2;
inline constexpr uint32_t kDirDown = 0x4;
inline constexpr uint32_t kDirUp = 0x8;
inline constexpr uint32_t kA = 0x10;
inline constexpr uint32_t kB = 0x20;
inline constexpr uint32_t kX = 0x40;
inline constexpr uint32_t kY = 0x80;
inline constexpr uint32_t kStart = 0x100;
inline constexpr uint32_t kBack = 0x200;
inline constexpr uint32_t kLeftShoulder = 0x400;
inline constexpr uint32_t kLeftTrigger = 0x800;
inline constexpr uint32_t kLeftThumb = 0x1000;
inline constexpr uint32_t kRightShoulder = 0x2000;
inline constexpr uint32_t kRightTrigger = 0x4000;
inline constexpr uint32_t kRightThumb = 0x8000;
// Stick directions: y is positive up, so "up" is y at or above +threshold.
inline constexpr uint32_t kLeftStickLeft = 0x10000;
inline constexpr uint32_t kLeftStickRight = 0x20000;
inline constexpr uint32_t kLeftStickDown = 0x40000;
inline constexpr uint32_t kLeftStickUp = 0x80000;
inline constexpr uint32_t kRightStickLeft = 0x100000;
inline constexpr uint32_t kRightStickRight = 0x200000;
inline constexpr uint32_t kRightStickDown = 0x400000;
inline constexpr uint32_t kRightStickUp = 0x800000;
inline constexpr uint32_t kDpadLeft = 0x1000000;
inline constexpr uint32_t kDpadRight = 0x2000000;
inline constexpr uint32_t kDpadDown = 0x4000000;
inline constexpr uint32_t kDpadUp = 0x8000000;
}  // namespace PadBit

struct PadRecord {
    uint32_t buttons = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t repeat = 0;
    float leftX = 0.0f;  // sticks scaled, y positive up
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    float leftTrigger = 0.0f;
    float rightTrigger = 0.0f;
    uint32_t connected = 0;  // 1 when the pad delivered a state this frame
    uint32_t holdCounter = 0;
};

inline constexpr uint32_t kKeyWords = 6;  // 192 engine key codes
struct KeyboardRecord {
    uint32_t keys[kKeyWords] = {};
    uint32_t pressed[kKeyWords] = {};
    uint32_t released[kKeyWords] = {};
    uint32_t repeat[kKeyWords] = {};
    uint32_t previous[kKeyWords] = {};
    uint32_t holdCounter = 0;
};

// Mouse buttons.
inline constexpr uint32_t kMouseLeft = 1;
inline constexpr uint32_t kMouseRight = 2;
inline constexpr uint32_t kMouseMiddle = 4;

struct MouseRecord {
    uint32_t buttons = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t repeat = 0;
    float x = -1.0f;  // client coordinates; 0 while the mouse is not valid
    float y = -1.0f;
    int32_t wheel = 0;  // this frame's wheel movement, 120 a notch
    uint32_t holdCounter = 0;
    float previousX = 0.0f;
    float previousY = 0.0f;
};

// The edge logic shared by every record: pressed, released and repeat from
// the new and the previous bits, and the hold counter. When nothing changed,
// every held bit repeats at hold frames delay, delay + interval,
// delay + 2 x interval, ...; any change starts the count again.
void updateEdges(const uint32_t* current, const uint32_t* previous, uint32_t* pressed, uint32_t* released,
                 uint32_t* repeat, uint32_t words, uint32_t& holdCounter, uint32_t delay, uint32_t interval);
// One-word form for pads and the mouse: takes the record's current bits as
// the previous ones and `bits` as the new ones.
void updateEdges(PadRecord& record, uint32_t bits, uint32_t delay, uint32_t interval);
void updateEdges(MouseRecord& record, uint32_t bits, uint32_t delay, uint32_t interval);

inline bool testBitMsb(const uint32_t* words, uint32_t count, uint32_t n)
{
    return n / 32 < count && (words[n / 32] & (0x80000000u >> (n % 32))) != 0;
}
inline void setBitMsb(uint32_t* words, uint32_t count, uint32_t n)
{
    if (n / 32 < count) words[n / 32] |= 0x80000000u >> (n % 32);
}

// Keyboard queries on a record: held, pressed, released, repeating.
inline bool testBitMsb(const KeyboardRecord& k, uint32_t code) { return testBitMsb(k.keys, kKeyWords, code); }
inline bool testFlagBitMsbFirst(const KeyboardRecord& k, uint32_t code)
{
    return testBitMsb(k.pressed, kKeyWords, code);
}
inline bool testReleasedBitMsb(const KeyboardRecord& k, uint32_t code)
{
    return testBitMsb(k.released, kKeyWords, code);
}
inline bool testRepeatBitMsb(const KeyboardRecord& k, uint32_t code) { return testBitMsb(k.repeat, kKeyWords, code); }

void clearPadRecord(PadRecord& record);
void resetMouseRecord(MouseRecord& record);

}  // namespace Hw
