#include "system/hash/NameHash.h"

#include "system/hash/Crc32Table.h"

#include <array>
#include <cstring>

uint32_t NameHashBytes(const void* bytes, size_t length)
{
    if (!bytes || length >= kNameHashMaxLength) return 0;
    // Fold into a working copy on the stack: no allocation, no shared state.
    uint8_t folded[kNameHashMaxLength];
    const auto* in = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = in[i];
        folded[i] = (b >= 0x41 && b <= 0x5A) ? uint8_t(b + 0x20) : b;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = crc32::step(crc, folded[i]);
    return ~crc & 0x7FFFFFFFu;
}

uint32_t NameHash(const char* text)
{
    // Only the first 128 bytes matter: anything longer hashes to 0.
    size_t length = ::strnlen(text, kNameHashMaxLength);
    return NameHashBytes(text, length);
}
