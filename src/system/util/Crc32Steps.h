#pragma once
// Steps of a running CRC-32 (the standard reflected table, polynomial
// 0xEDB88320): state = (state >> 8) ^ table[(state ^ byte) & 0xFF] per byte.
// The state is neither preset nor inverted here. Each returns the position
// after the bytes it took.
#include <cstdint>

const uint8_t* crc32Update1(const uint8_t* bytes, uint32_t* state);
const uint8_t* crc32Update2(const uint8_t* bytes, uint32_t* state);
const uint8_t* crc32Update4(const uint8_t* bytes, uint32_t* state);
const uint8_t* crc32Update8(const uint8_t* bytes, uint32_t* state);
