#include "system/input/KeyCodes.h"

#include <array>

namespace Hw {

namespace {

// USB HID keyboard usages (the key positions of a US keyboard).
enum Usage : uint32_t {
    kUsageA = 4,
    kUsage1 = 30,
    kUsage0 = 39,
    kUsageReturn = 40,
    kUsageEscape = 41,
    kUsageBackspace = 42,
    kUsageTab = 43,
    kUsageSpace = 44,
    kUsageMinus = 45,
    kUsageEquals = 46,
    kUsageLeftBracket = 47,
    kUsageRightBracket = 48,
    kUsageBackslash = 49,
    kUsageNonUsHash = 50,
    kUsageSemicolon = 51,
    kUsageApostrophe = 52,
    kUsageGrave = 53,
    kUsageComma = 54,
    kUsagePeriod = 55,
    kUsageSlash = 56,
    kUsageCapsLock = 57,
    kUsageF1 = 58,
    kUsagePrintScreen = 70,
    kUsageScrollLock = 71,
    kUsagePause = 72,
    kUsageInsert = 73,
    kUsageHome = 74,
    kUsagePageUp = 75,
    kUsageDelete = 76,
    kUsageEnd = 77,
    kUsagePageDown = 78,
    kUsageRight = 79,
    kUsageLeft = 80,
    kUsageDown = 81,
    kUsageUp = 82,
    kUsageNumLock = 83,
    kUsageKpDivide = 84,
    kUsageKpMultiply = 85,
    kUsageKpMinus = 86,
    kUsageKpPlus = 87,
    kUsageKpEnter = 88,
    kUsageKp1 = 89,
    kUsageKp0 = 98,
    kUsageKpPeriod = 99,
    kUsageApplication = 101,
    kUsageInternational1 = 135,  // Japanese "ro" key
    kUsageInternational3 = 137,  // Japanese yen key
    kUsageLeftControl = 224,
    kUsageLeftShift = 225,
    kUsageLeftAlt = 226,
    kUsageLeftGui = 227,
    kUsageRightControl = 228,
    kUsageRightShift = 229,
    kUsageRightAlt = 230,
    kUsageRightGui = 231,
};

using Table = std::array<uint8_t, 256>;

constexpr Table makeUsTable()
{
    Table t{};
    for (uint32_t i = 0; i < 26; ++i) t[kUsageA + i] = static_cast<uint8_t>('A' + i);
    for (uint32_t i = 0; i < 9; ++i) t[kUsage1 + i] = static_cast<uint8_t>('1' + i);
    t[kUsage0] = '0';
    t[kUsageReturn] = Key::kEnter;
    t[kUsageEscape] = Key::kEscape;
    t[kUsageBackspace] = Key::kBackspace;
    t[kUsageTab] = Key::kTab;
    t[kUsageSpace] = Key::kSpace;
    t[kUsageMinus] = '-';
    t[kUsageEquals] = '=';
    t[kUsageLeftBracket] = '[';
    t[kUsageRightBracket] = ']';
    t[kUsageBackslash] = Key::kBackslash;
    t[kUsageNonUsHash] = Key::kBackslash;  // the same key on ISO keyboards
    t[kUsageSemicolon] = ';';
    t[kUsageApostrophe] = '\'';
    t[kUsageGrave] = '`';
    t[kUsageComma] = ',';
    t[kUsagePeriod] = '.';
    t[kUsageSlash] = '/';
    t[kUsageCapsLock] = Key::kCapsLock;
    for (uint32_t i = 0; i < 12; ++i) t[kUsageF1 + i] = static_cast<uint8_t>(Key::kF1 + i);
    t[kUsagePrintScreen] = Key::kPrintScreen;
    t[kUsageScrollLock] = Key::kScrollLock;
    t[kUsagePause] = Key::kPause;
    t[kUsageInsert] = Key::kInsert;
    t[kUsageHome] = Key::kHome;
    t[kUsagePageUp] = Key::kPageUp;
    t[kUsageDelete] = Key::kDelete;
    t[kUsageEnd] = Key::kEnd;
    t[kUsagePageDown] = Key::kPageDown;
    t[kUsageRight] = Key::kRight;
    t[kUsageLeft] = Key::kLeft;
    t[kUsageDown] = Key::kDown;
    t[kUsageUp] = Key::kUp;
    t[kUsageNumLock] = Key::kNumLock;
    t[kUsageKpDivide] = Key::kNumpadDivide;
    t[kUsageKpMultiply] = Key::kNumpadMultiply;
    t[kUsageKpMinus] = Key::kNumpadMinus;
    t[kUsageKpPlus] = Key::kNumpadPlus;
    t[kUsageKpEnter] = Key::kNumpadEnter;
    for (uint32_t i = 0; i < 9; ++i) t[kUsageKp1 + i] = static_cast<uint8_t>(Key::kNumpad0 + 1 + i);
    t[kUsageKp0] = Key::kNumpad0;
    t[kUsageKpPeriod] = Key::kNumpadDecimal;
    t[kUsageApplication] = Key::kApplication;
    t[kUsageInternational3] = Key::kYen;
    t[kUsageLeftControl] = Key::kLeftControl;
    t[kUsageLeftShift] = Key::kLeftShift;
    t[kUsageLeftAlt] = Key::kLeftAlt;
    t[kUsageLeftGui] = Key::kLeftWindows;
    t[kUsageRightControl] = Key::kRightControl;
    t[kUsageRightShift] = Key::kRightShift;
    t[kUsageRightAlt] = Key::kRightAlt;
    t[kUsageRightGui] = Key::kRightWindows;
    return t;
}

// A Japanese keyboard prints other characters on some of the same positions.
constexpr Table makeJapaneseTable()
{
    Table t = makeUsTable();
    t[kUsageEquals] = Key::kCircumflex;
    t[kUsageLeftBracket] = Key::kAt;
    t[kUsageRightBracket] = '[';
    t[kUsageBackslash] = ']';
    t[kUsageNonUsHash] = ']';
    t[kUsageApostrophe] = Key::kColon;
    t[kUsageInternational1] = Key::kYen;  // the "ro" key prints '\' as well
    return t;
}

constexpr Table kUsTable = makeUsTable();
constexpr Table kJapaneseTable = makeJapaneseTable();

}  // namespace

uint32_t engineKeyForUsage(uint32_t usage, bool japaneseLayout)
{
    if (usage >= 256) return 0;
    return japaneseLayout ? kJapaneseTable[usage] : kUsTable[usage];
}

uint32_t repeatCharForKey(uint32_t code)
{
    if (code >= 1 && code <= Key::kNumLock) return code;
    if (code >= Key::kNumpad0 && code < Key::kNumpad0 + 10) return '0' + (code - Key::kNumpad0);
    switch (code) {
    case Key::kNumpadPlus: return '+';
    case Key::kNumpadMinus: return '-';
    case Key::kNumpadDecimal: return '.';
    case Key::kNumpadDivide: return '/';
    case Key::kNumpadMultiply: return '*';
    case Key::kNumpadEnter: return 10;
    default: return 0;
    }
}

}  // namespace Hw
