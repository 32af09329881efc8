#pragma once
// CRC-32 (IEEE 802.3, reflected, the value zlib's crc32 gives) and the 32-bit
// FNV-1 hash. Type names, class names and hashed strings are identified by
// CalcCrc32String: all 32 bits, bytes taken as they are (no case folding).
#include <cstdint>

// The CRC-32 of `length` bytes. No null test.
uint32_t CalcCrc32(const void* data, uint32_t length);
// 0 for a null pointer, else the CRC-32 of the bytes before the terminator.
uint32_t CalcCrc32String(const char* text);
// 0 for a null pointer, else CalcCrc32.
uint32_t CalcCrc32Bytes(const void* data, uint32_t length);

// Advance a caller-held CRC register over 1, 2, 4 or 8 bytes (no initial
// value, no final complement). Return the position after those bytes.
const uint8_t* Crc32Step1(const uint8_t* p, uint32_t* crc);
const uint8_t* Crc32Step2(const uint8_t* p, uint32_t* crc);
const uint8_t* Crc32Step4(const uint8_t* p, uint32_t* crc);
const uint8_t* Crc32Step8(const uint8_t* p, uint32_t* crc);

// 0 for a null pointer, else the FNV-1 hash of the bytes before the terminator
// (the empty text gives the offset basis 0x811C9DC5).
uint32_t CalcFnv1String(const char* text);
// 0 for a null pointer or length 0, else the FNV-1 hash of the bytes.
uint32_t CalcFnv1Bytes(const void* data, uint32_t length);
