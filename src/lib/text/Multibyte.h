#pragma once
// Shift-JIS character widths.
#include <cstdint>

namespace lib {

// 2 for a Shift-JIS lead byte (0x81-0x9F or 0xE0-0xEF), else 1.
inline int sjisCharBytes(uint8_t c)
{
    return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) ? 2 : 1;
}

}  // namespace lib
