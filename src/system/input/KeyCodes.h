#pragma once
// Engine key codes of the keyboard record and the table from key positions
// (USB HID keyboard usages, which SDL scancodes share) to them.
#include <cstdint>

namespace Hw {

namespace Key {
// Printable keys keep their ASCII code ('A'-'Z', '0'-'9', space, and the
// punctuation keys).
inline constexpr uint32_t kBackspace = 8;
inline constexpr uint32_t kTab = 9;
inline constexpr uint32_t kEnter = 10;
inline constexpr uint32_t kSpace = 32;
inline constexpr uint32_t kColon = 58;       // Japanese layout
inline constexpr uint32_t kAt = 64;          // Japanese layout
inline constexpr uint32_t kYen = 92;         // Japanese layout, prints '\'
inline constexpr uint32_t kCircumflex = 94;  // Japanese layout
inline constexpr uint32_t kF1 = 128;         // F1-F10 = 128-137
inline constexpr uint32_t kF11 = 138;
inline constexpr uint32_t kF12 = 139;
inline constexpr uint32_t kDown = 140;
inline constexpr uint32_t kLeft = 141;
inline constexpr uint32_t kRight = 142;
inline constexpr uint32_t kUp = 143;
inline constexpr uint32_t kCapsLock = 144;
inline constexpr uint32_t kEscape = 145;
inline constexpr uint32_t kInsert = 146;
inline constexpr uint32_t kDelete = 147;
inline constexpr uint32_t kHome = 148;
inline constexpr uint32_t kEnd = 149;
inline constexpr uint32_t kPageUp = 150;
inline constexpr uint32_t kPageDown = 151;
inline constexpr uint32_t kPrintScreen = 152;
inline constexpr uint32_t kScrollLock = 153;
inline constexpr uint32_t kPause = 154;
inline constexpr uint32_t kLeftControl = 155;
inline constexpr uint32_t kRightControl = 156;
inline constexpr uint32_t kLeftAlt = 157;
inline constexpr uint32_t kRightAlt = 158;
inline constexpr uint32_t kLeftShift = 159;
inline constexpr uint32_t kRightShift = 160;
inline constexpr uint32_t kLeftWindows = 161;
inline constexpr uint32_t kRightWindows = 162;
inline constexpr uint32_t kApplication = 163;
inline constexpr uint32_t kBackslash = 164;
inline constexpr uint32_t kNumLock = 165;
inline constexpr uint32_t kNumpad0 = 166;  // numeric pad 0-9 = 166-175
inline constexpr uint32_t kNumpadPlus = 176;
inline constexpr uint32_t kNumpadMinus = 177;
inline constexpr uint32_t kNumpadDecimal = 178;
inline constexpr uint32_t kNumpadDivide = 179;
inline constexpr uint32_t kNumpadMultiply = 180;
inline constexpr uint32_t kNumpadEnter = 181;
inline constexpr uint32_t kCount = 192;
}  // namespace Key

// The engine key code of a key position, 0 for keys the engine ignores. On a
// Japanese layout the keys that print '@', ':', '^', '[', ']' and '\' give
// those codes instead of the US ones of their positions.
uint32_t engineKeyForUsage(uint32_t usage, bool japaneseLayout);

// The character of an engine key code as the repeat-character query gives
// it: codes 1-165 as they are, the numeric pad as '0'-'9', '+', '-', '.',
// '/', '*' and Enter as 10; 0 for anything else.
uint32_t repeatCharForKey(uint32_t code);

}  // namespace Hw
