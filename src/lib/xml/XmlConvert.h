#pragma once
// The number conversions of the XML readers, in the "C" locale whatever the
// process locale: decimal integers like atoi / strtoul / strtoull, hexadecimal
// like strtoul / strtoull with base 16 (optional "0x"), floats like atof.
#include <cstdint>

namespace lib::xmlconv {

// Signed decimal (optional white space and sign, digits up to the first
// non-digit; 0 without digits); out-of-range values clamp to the int32 range.
int32_t toI32(const char* text);
// Unsigned decimal, 32 bits: a leading minus negates modulo 2^32; values
// above 0xFFFFFFFF give 0xFFFFFFFF.
uint32_t toU32(const char* text);
// Unsigned decimal, 64 bits (the same rules at 64 bits).
uint64_t toU64(const char* text);
// Hexadecimal, 32 and 64 bits. A signed hexadecimal value is read as its
// 32-bit pattern, so "ffffffff" gives -1 (what the writer stores for -1).
uint32_t hexU32(const char* text);
uint64_t hexU64(const char* text);
inline int32_t hexI32(const char* text)
{
    return static_cast<int32_t>(hexU32(text));
}
// Like atof: 0.0 when the text holds no number.
double toF64(const char* text);
inline float toF32(const char* text)
{
    return static_cast<float>(toF64(text));
}

// Splitting of vector and array texts: the position of the next element
// after the one at `p` (the next space character, byte 32 only, then past the
// whole run of spaces), or null when there is no further space.
const char* nextElement(const char* p);

// Reads up to `count` elements: element 0 from the start of the text, then as
// nextElement finds them; stops at the first missing element and leaves the
// rest of `out` as it was. Returns the number of elements read.
template <class T, class Convert>
uint32_t readElements(const char* text, T* out, uint32_t count, Convert convert)
{
    if (text == nullptr || count == 0) return 0;
    const char* p = text;
    uint32_t n = 0;
    for (;;) {
        out[n] = convert(p, n);
        if (++n == count) return n;
        p = nextElement(p);
        if (p == nullptr) return n;
    }
}

// ASCII case-insensitive equality (the attribute-name rule).
bool equalsIgnoreCase(const char* a, const char* b);

}  // namespace lib::xmlconv
