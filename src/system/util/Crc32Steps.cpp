#include "system/util/Crc32Steps.h"

#include "system/hash/Crc32Table.h"

#include <array>

namespace {

template <int N>
const uint8_t* update(const uint8_t* bytes, uint32_t* state)
{
    uint32_t s = *state;
    for (int i = 0; i < N; ++i) s = crc32::step(s, bytes[i]);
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
