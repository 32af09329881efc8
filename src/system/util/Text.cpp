#include "system/util/Text.h"

#include <cstring>

namespace {

constexpr char kDigitChars[] = "0123456789abcdef";

uint32_t parseDigits(const char* text, const char** end, const uint8_t* table, uint32_t base)
{
    uint32_t value = 0;
    const char* p = text;
    for (;; ++p) {
        uint8_t d = table[static_cast<uint8_t>(*p)];
        if (d == 255) break;
        value = value * base + d;
    }
    if (end) *end = p;
    return value;
}

char* formatPadded(char* buffer, size_t bufferSize, uint32_t value, char pad, int width, uint32_t base)
{
    if (!buffer || bufferSize == 0) return buffer;
    char digits[16];
    int n = 0;
    do {
        digits[n++] = kDigitChars[value % base];
        value /= base;
    } while (value != 0);
    size_t pos = 0;
    const size_t room = bufferSize - 1;  // one byte stays for the NUL
    for (int i = n; i < width && pos < room; ++i) buffer[pos++] = pad;
    while (n > 0 && pos < room) buffer[pos++] = digits[--n];
    buffer[pos] = '\0';
    return buffer;
}

}  // namespace

uint32_t parseDecimalDigits(const char* text, const char** end)
{
    return parseDigits(text, end, kDecimalDigitValue.data(), 10);
}

uint32_t parseHexDigits(const char* text, const char** end)
{
    return parseDigits(text, end, kHexDigitValue.data(), 16);
}

bool hexDigitValue(uint32_t* out, char c)
{
    uint8_t d = kHexDigitValue[static_cast<uint8_t>(c)];
    if (d == 255) return false;
    *out = d;
    return true;
}

char decimalDigitChar(uint32_t v)
{
    return kDigitChars[v % 10];
}

char* formatDecimalPadded(char* buffer, size_t bufferSize, uint32_t value, char pad, int width)
{
    return formatPadded(buffer, bufferSize, value, pad, width, 10);
}

char* formatHexPadded(char* buffer, size_t bufferSize, uint32_t value, char pad, int width)
{
    return formatPadded(buffer, bufferSize, value, pad, width, 16);
}

uint8_t toLowerByte(uint8_t c)
{
    return kLowerCaseTable[c];
}

uint8_t toUpperByte(uint8_t c)
{
    return kUpperCaseTable[c];
}

namespace {

// The first position where the n bytes of tag stand in text, compared a
// 32-bit word at a time.
template <size_t N>
const char* findTag(const char* text, const char* tag)
{
    static_assert(N % 4 == 0);
    if (!text || !tag || strnlen(tag, N) < N) return nullptr;
    const size_t len = std::strlen(text);
    if (len < N) return nullptr;
    uint32_t want[N / 4];
    std::memcpy(want, tag, N);
    for (size_t i = 0; i + N <= len; ++i) {
        uint32_t words[N / 4];
        std::memcpy(words, text + i, N);
        if (std::memcmp(words, want, N) == 0) return text + i;
    }
    return nullptr;
}

}  // namespace

const char* findTag4(const char* text, const char* tag) { return findTag<4>(text, tag); }

const char* findTag8(const char* text, const char* tag) { return findTag<8>(text, tag); }
