#include "player/PlayerMode.h"

namespace PlayerMode {

namespace {
// Engine pad bits (see system/input/InputRecords.h) for game buttons 5-22.
constexpr uint32_t kButtonCodes[18] = {
    0x10,                  // 5: A (jump)
    0x40,                  // 6: X (light attack)
    0x80,                  // 7: Y (strong attack)
    0x800,                 // 8: left trigger (aim)
    0x4000,                // 9: right trigger
    0x20,                  // 10: B (action)
    0x8000,                // 11: right stick press (lock on)
    0x400,                 // 12: left shoulder
    0x1000,                // 13: left stick press
    0x2000,                // 14: right shoulder
    0x8000000 | 0x8,       // 15: d-pad up
    0x2000000 | 0x2,       // 16: d-pad right
    0x1000000 | 0x1,       // 17: d-pad left
    0x100,                 // 18: start
    0x8000,                // 19: right stick press
    0x200,                 // 20: back
    0x4000000 | 0x4,       // 21: d-pad down
    0x40,                  // 22: X
};
}  // namespace

uint32_t getButtonCode(const void*, uint32_t n)
{
    if (n < 5 || n > 22) return 0;
    return kButtonCodes[n - 5];
}

}  // namespace PlayerMode
