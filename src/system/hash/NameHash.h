#pragma once
// The name hash: a 31-bit number for a name that ignores ASCII letter case.
// It is the standard CRC-32 of the name with A-Z folded to a-z, bit 31
// cleared. Hash 0 stands for no name (null, empty, or 128 bytes or longer).
#include <cstddef>
#include <cstdint>

// Names of this many bytes or more hash to 0.
inline constexpr size_t kNameHashMaxLength = 128;

uint32_t NameHashBytes(const void* bytes, size_t length);
// Hash of the text up to its terminating NUL; the text must not be null.
uint32_t NameHash(const char* text);
