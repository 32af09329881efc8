#include "lib/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lib {

const char kDigitTable[22] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a',
                              'b', 'c', 'd', 'e', 'f', 'A', 'B', 'C', 'D', 'E', 'F'};

namespace {

inline bool isDecimal(char c) { return c >= '0' && c <= '9'; }

// The value of every byte as a hexadecimal digit (both letter cases), or -1.
struct HexTable {
    int8_t value[256];
    constexpr HexTable() : value()
    {
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 10; ++i) value['0' + i] = int8_t(i);
        for (int i = 0; i < 6; ++i) {
            value['a' + i] = int8_t(10 + i);
            value['A' + i] = int8_t(10 + i);
        }
    }
};
constexpr HexTable kHex;

inline int hexValue(char c) { return kHex.value[static_cast<unsigned char>(c)]; }

// The digit scans of the two sets of kDigitTable, without the general search.
inline const char* skipDecimal(const char* p, const char* end)
{
    while (p < end && isDecimal(*p)) ++p;
    return p;
}

inline const char* skipHex(const char* p, const char* end)
{
    while (p < end && hexValue(*p) >= 0) ++p;
    return p;
}

inline uint64_t decimalValue(const char* p, const char* end)
{
    uint64_t v = 0;
    for (; p < end; ++p) v = v * 10u + uint64_t(*p - '0');
    return v;
}

inline uint64_t hexRunValue(const char* p, const char* end)
{
    uint64_t v = 0;
    for (; p < end; ++p) v = (v << 4) | uint64_t(hexValue(*p));
    return v;
}

inline const char* textEnd(const char* text) { return text + std::strlen(text); }

}  // namespace

const char* findFirstNotOf(const char* begin, const char* end, const char* setBegin, const char* setEnd)
{
    if (setBegin >= setEnd) return begin;
    const size_t setSize = size_t(setEnd - setBegin);
    for (const char* p = begin; p < end; ++p)
        if (std::memchr(setBegin, static_cast<unsigned char>(*p), setSize) == nullptr) return p;
    return end;
}

int64_t decimalDigitsToInt64(const char* begin, const char* end)
{
    return static_cast<int64_t>(decimalValue(begin, end));
}

uint64_t hexDigitsToUInt64(const char* begin, const char* end) { return hexRunValue(begin, end); }

const char* parseInteger(int64_t* out, const char* begin, const char* end)
{
    if (begin == nullptr || begin >= end) return nullptr;
    const char first = *begin;
    if (first == '0' && end - begin >= 2 && begin[1] == 'x') {
        const char* digits = begin + 2;
        uint64_t v = 0;
        const char* p = digits;
        for (int d; p < end && (d = hexValue(*p)) >= 0; ++p) v = (v << 4) | uint64_t(d);
        if (p == digits) return nullptr;
        *out = static_cast<int64_t>(v);
        return p;
    }
    const bool negative = first == '-';
    const char* digits = (first == '+' || first == '-') ? begin + 1 : begin;
    uint64_t v = 0;
    const char* p = digits;
    for (; p < end && isDecimal(*p); ++p) v = v * 10u + uint64_t(*p - '0');
    if (p == digits) return nullptr;
    *out = static_cast<int64_t>(negative ? 0u - v : v);
    return p;
}

const char* parseInteger32(int32_t* out, const char* begin, const char* end)
{
    int64_t v = 0;
    const char* stop = parseInteger(&v, begin, end);
    if (stop) *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return stop;
}

const char* textToInt64(int64_t* out, const char* text)
{
    return text ? parseInteger(out, text, textEnd(text)) : nullptr;
}

const char* textToInt32(int32_t* out, const char* text)
{
    return text ? parseInteger32(out, text, textEnd(text)) : nullptr;
}

const char* parseHex(uint64_t* out, const char* begin, const char* end)
{
    if (begin == nullptr || begin >= end) return nullptr;
    const char* digits = begin;
    if (end - begin >= 2 && begin[0] == '0' && begin[1] == 'x') digits = begin + 2;
    const char* stop = skipHex(digits, end);
    if (stop == digits) return nullptr;
    *out = hexRunValue(digits, stop);
    return stop;
}

const char* parseHex32(uint32_t* out, const char* begin, const char* end)
{
    uint64_t v = 0;
    const char* stop = parseHex(&v, begin, end);
    if (stop) *out = static_cast<uint32_t>(v);
    return stop;
}

const char* textToHex64(uint64_t* out, const char* text)
{
    return text ? parseHex(out, text, textEnd(text)) : nullptr;
}

const char* textToHex32(uint32_t* out, const char* text)
{
    return text ? parseHex32(out, text, textEnd(text)) : nullptr;
}

const char* parseHexRun(uint64_t* out, const char* begin, const char* end)
{
    if (begin == nullptr || begin >= end) return nullptr;
    const char* stop = skipHex(begin, end);
    if (stop == begin) return nullptr;
    *out = hexRunValue(begin, stop);
    return stop;
}

const char* parseDecimalRun(uint64_t* out, const char* begin, const char* end)
{
    if (begin == nullptr || begin >= end) return nullptr;
    const char* stop = skipDecimal(begin, end);
    if (stop == begin) return nullptr;
    *out = decimalValue(begin, stop);
    return stop;
}

namespace {

// The fraction syntax walked byte by byte; for the texts that the direct
// conversion below does not take (a lone sign or point, a sign before a
// second sign, out-of-range values).
const char* parseRealSlow(double* out, const char* begin, const char* end)
{
    const char* p = begin;
    const bool leadingPoint = *p == '.';
    if (*p == '+' || *p == '-' || *p == '.') ++p;
    const char* intBegin = p;
    p = skipDecimal(p, end);
    const char* intEnd = p;
    bool anyDigit = intEnd != intBegin;
    if (!leadingPoint && p < end && *p == '.') {
        const char* fracBegin = ++p;
        p = skipDecimal(p, end);
        anyDigit = anyDigit || p != fracBegin;
    }
    const char* stop = p;
    // Nothing of the syntax at the start: no number at all.
    if (stop == begin) return nullptr;

    // A text without digits (a lone sign or point) reads as 0, as the C
    // runtime's conversion gives for it.
    if (!anyDigit) {
        *out = 0.0;
        return stop;
    }
    // The digits are converted where they lie; no working copy is made, so
    // a text of any length is converted whole.
    const char* from = *begin == '+' ? begin + 1 : begin;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(from, stop, value, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
        // Without an exponent a value is too large only when its integer part
        // has too many digits, and too small only when it has none that count:
        // the C runtime then gives infinity or zero of the sign.
        bool integerPartNonZero = false;
        for (const char* q = intBegin; q < intEnd && !leadingPoint; ++q)
            if (*q != '0') integerPartNonZero = true;
        value = integerPartNonZero ? HUGE_VAL : 0.0;
        if (*begin == '-') value = -value;
    } else if (r.ec != std::errc() || r.ptr != stop) {
        return nullptr;  // not reached for a text of this syntax
    }
    *out = value;
    return stop;
}

}  // namespace

const char* parseReal(double* out, const char* begin, const char* end)
{
    if (begin == nullptr || begin >= end) return nullptr;
    // One walk over the syntax, gathering the digits as an integer.
    const char* p = begin;
    bool negative = false;
    bool leadingPoint = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    } else if (*p == '.') {
        leadingPoint = true;
        ++p;
    }
    uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    for (; p < end && isDecimal(*p); ++p, ++digits) mantissa = mantissa * 10u + uint64_t(*p - '0');
    if (leadingPoint) {
        fractionDigits = digits;
    } else if (p < end && *p == '.') {
        const char* fraction = ++p;
        for (; p < end && isDecimal(*p); ++p, ++digits) mantissa = mantissa * 10u + uint64_t(*p - '0');
        fractionDigits = int(p - fraction);
    }
    if (digits == 0) return parseRealSlow(out, begin, end);

    // Up to 15 digits the integer and the power of ten are exact doubles, so
    // their quotient is the correctly rounded value, as the C runtime gives.
    static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (digits <= 15) {
        double value = double(mantissa);
        if (fractionDigits) value /= kPow10[fractionDigits];
        *out = negative ? -value : value;
        return p;
    }
    double value = 0.0;
    const char* from = *begin == '+' ? begin + 1 : begin;
    const std::from_chars_result r = std::from_chars(from, p, value, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != p) return parseRealSlow(out, begin, end);
    *out = value;
    return p;
}

const char* parseReal32(float* out, const char* begin, const char* end)
{
    double v = 0.0;
    const char* stop = parseReal(&v, begin, end);
    if (stop) *out = static_cast<float>(v);
    return stop;
}

const char* textToDouble(double* out, const char* text)
{
    return text ? parseReal(out, text, textEnd(text)) : nullptr;
}

const char* textToFloat(float* out, const char* text)
{
    return text ? parseReal32(out, text, textEnd(text)) : nullptr;
}

char* findFractionZerosEnd(char* text, char* end)
{
    if (text == nullptr || end == nullptr || end <= text) return end;
    char* point = static_cast<char*>(std::memchr(text, '.', size_t(end - text)));
    if (point == nullptr) return end;
    char* last = end - 1;
    while (last > point && *last == '0') --last;
    char* cut = last == point ? point : last + 1;
    if (cut == text) cut = text + 1;  // never cut at the first byte
    return cut;
}

void trimFractionZeros(char* text)
{
    if (text == nullptr) return;
    char* end = text + std::strlen(text);
    char* cut = findFractionZerosEnd(text, end);
    if (cut < end) *cut = '\0';
}

}  // namespace lib
