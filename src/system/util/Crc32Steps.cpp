#include "system/util/Crc32Steps.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr auto kTable = makeTable();

template <int N>
const uint8_t* update(const uint8_t* bytes, uint32_t* state)
{
    uint32_t s = *state;
    for (int i = 0; i < N; ++i) s = (s >> 8) ^ kTable[(s ^ bytes[i]) & 0xFFu];
    *state = s;
    return bytes + N;
}

}  // namespace

const uint8_t* crc32Update1(const uint8_t* bytes, uint32_t* state)
{
    return update<1>(bytes, state);
}

const uint8_t* crc32Update2(const uint8_t* bytes, uint32_t* state)
{
    return update<2>(bytes, state);
}

const uint8_t* crc32Update4(const uint8_t* bytes, uint32_t* state)
{
    return update<4>(bytes, state);
}

const uint8_t* crc32Update8(const uint8_t* bytes, uint32_t* state)
{
    return update<8>(bytes, state);
}
