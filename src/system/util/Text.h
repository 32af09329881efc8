#pragma once
// Byte-text helpers: decimal and hexadecimal readers and padded writers, the
// digit and case tables, and searches for four- and eight-character name tags.
#include <array>
#include <cstddef>
#include <cstdint>

namespace text_tables {

using Table = std::array<uint8_t, 256>;

constexpr Table decimal()
{
    Table t{};
    for (int i = 0; i < 256; ++i) t[i] = (i >= '0' && i <= '9') ? static_cast<uint8_t>(i - '0') : 255;
    return t;
}

constexpr Table hex()
{
    Table t{};
    for (int i = 0; i < 256; ++i) {
        if (i >= '0' && i <= '9')
            t[i] = static_cast<uint8_t>(i - '0');
        else if (i >= 'A' && i <= 'F')
            t[i] = static_cast<uint8_t>(i - 'A' + 10);
        else if (i >= 'a' && i <= 'f')
            t[i] = static_cast<uint8_t>(i - 'a' + 10);
        else
            t[i] = 255;
    }
    return t;
}

constexpr Table caseMap(bool lower, bool upper)
{
    Table t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<uint8_t>(i);
        if (lower && i >= 'A' && i <= 'Z') t[i] = static_cast<uint8_t>(i - 'A' + 'a');
        if (upper && i >= 'a' && i <= 'z') t[i] = static_cast<uint8_t>(i - 'a' + 'A');
    }
    return t;
}

}  // namespace text_tables

// 0-9 for '0'-'9', 255 for every other byte.
inline constexpr text_tables::Table kDecimalDigitValue = text_tables::decimal();
// 0-9 for '0'-'9', 10-15 for 'A'-'F' and 'a'-'f', 255 for every other byte.
inline constexpr text_tables::Table kHexDigitValue = text_tables::hex();
// A-Z to a-z; a-z to A-Z; both ways. Every other byte maps to itself.
inline constexpr text_tables::Table kLowerCaseTable = text_tables::caseMap(true, false);
inline constexpr text_tables::Table kUpperCaseTable = text_tables::caseMap(false, true);
inline constexpr text_tables::Table kSwapCaseTable = text_tables::caseMap(true, true);

// The value of the leading decimal digits (no sign, no white space, no
// overflow check); 0 when text does not begin with a digit. end, when given,
// receives the position of the first character not taken.
uint32_t parseDecimalDigits(const char* text, const char** end);
// The same for lower- or upper-case hexadecimal digits (no prefix).
uint32_t parseHexDigits(const char* text, const char** end);
// true and *out = the digit's value for a hexadecimal digit; false otherwise
// (out unchanged).
bool hexDigitValue(uint32_t* out, char c);
// The character of the digit v (0-9).
char decimalDigitChar(uint32_t v);

// The decimal digits of value, preceded by (width - digits) copies of pad
// when width is larger, then a NUL; numbers are never cut to width. Nothing
// is written beyond bufferSize bytes and the text always ends inside the
// buffer: when it does not fit, as much of its start as fits is kept.
// Returns buffer.
char* formatDecimalPadded(char* buffer, size_t bufferSize, uint32_t value, char pad, int width);
// The same with lower-case hexadecimal digits.
char* formatHexPadded(char* buffer, size_t bufferSize, uint32_t value, char pad, int width);

uint8_t toLowerByte(uint8_t c);
uint8_t toUpperByte(uint8_t c);

// The first occurrence of the four bytes of tag in text, or null (also for
// an empty text or one shorter than the tag).
const char* findTag4(const char* text, const char* tag);
// The same for an eight-character tag (compared as two 32-bit words).
const char* findTag8(const char* text, const char* tag);
