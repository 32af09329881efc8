#pragma once
// The reflected CRC-32 table (polynomial 0xEDB88320) shared by every CRC of
// the program: the name hash, the string CRC and the step helpers.
#include <array>
#include <cstdint>

namespace crc32 {

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        table[i] = c;
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0x77073096u);

// One byte into a running CRC state.
constexpr uint32_t step(uint32_t crc, uint8_t byte) { return (crc >> 8) ^ kTable[(crc ^ byte) & 0xFFu]; }

}  // namespace crc32
