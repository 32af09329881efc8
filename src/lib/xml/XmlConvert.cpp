#include "lib/xml/XmlConvert.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace lib::xmlconv {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-' || c == '(' || c == ')' || c == '_';
}

// Digit values of every byte for bases up to 16 (0xFF: no digit).
constexpr struct DigitTable {
    uint8_t value[256];
    constexpr DigitTable() : value()
    {
        for (int c = 0; c < 256; ++c) value[c] = 0xFF;
        for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<uint8_t>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<uint8_t>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<uint8_t>(c - 'A' + 10);
    }
} kDigits;

inline int digitValue(char c, int base)
{
    const int v = kDigits.value[static_cast<unsigned char>(c)];
    return v < base ? v : -1;
}

// The common front of the C runtime's integer conversions: white space, sign,
// for base 16 an optional "0x" (only when a digit follows it), then digits.
// The magnitude saturates at the 64-bit maximum.
struct Parsed {
    bool negative = false;
    bool overflow = false;
    uint64_t magnitude = 0;
};

Parsed parseInteger(const char* p, int base)
{
    Parsed r;
    if (p == nullptr) return r;
    while (isSpace(*p)) ++p;
    if (*p == '+' || *p == '-') {
        r.negative = *p == '-';
        ++p;
    }
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2], 16) >= 0) p += 2;
    // magnitude * base + d overflows exactly when magnitude is above the
    // limit, or at it with d above the last digit of the maximum.
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    const uint64_t limit = base == 16 ? kMax / 16 : kMax / 10;
    const uint64_t lastDigit = base == 16 ? kMax % 16 : kMax % 10;
    uint64_t m = 0;
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) {
        if (m > limit || (m == limit && static_cast<uint64_t>(d) > lastDigit)) {
            r.overflow = true;
            m = kMax;
            while (digitValue(*p, base) >= 0) ++p;
            break;
        }
        m = m * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    r.magnitude = m;
    return r;
}

uint32_t toUnsigned32(const char* text, int base)
{
    const Parsed r = parseInteger(text, base);
    if (r.overflow || r.magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const uint32_t m = static_cast<uint32_t>(r.magnitude);
    return r.negative ? 0u - m : m;
}

uint64_t toUnsigned64(const char* text, int base)
{
    const Parsed r = parseInteger(text, base);
    if (r.overflow) return std::numeric_limits<uint64_t>::max();
    return r.negative ? 0ull - r.magnitude : r.magnitude;
}

// Short fractions whose value is exact in binary: m / 10^k is exact when 5^k
// divides m. For odd d, m is a multiple of d exactly when m times the
// inverse of d modulo 2^64 is at most (2^64 - 1) / d, and that product is then
// the quotient.
constexpr int kExactFractionDigits = 22;

constexpr uint64_t inverseModulo2To64(uint64_t d)
{
    uint64_t x = d;  // Newton's iteration doubles the correct low bits each step
    for (int i = 0; i < 6; ++i) x *= 2 - d * x;
    return x;
}

constexpr uint64_t pow5(int k)
{
    uint64_t v = 1;
    for (int i = 0; i < k; ++i) v *= 5;
    return v;
}

template <class T, class F>
constexpr std::array<T, kExactFractionDigits + 1> table(F f)
{
    std::array<T, kExactFractionDigits + 1> t{};
    for (int k = 0; k <= kExactFractionDigits; ++k) t[static_cast<size_t>(k)] = f(k);
    return t;
}

constexpr auto kInverse5 = table<uint64_t>([](int k) { return inverseModulo2To64(pow5(k)); });
constexpr auto kMultipleLimit5 = table<uint64_t>([](int k) { return ~uint64_t(0) / pow5(k); });
constexpr auto kPow2Negative = table<double>([](int k) {
    double v = 1.0;
    for (int i = 0; i < k; ++i) v /= 2.0;
    return v;
});

inline bool dividesExactly(uint64_t m, int k)
{
    return m * kInverse5[static_cast<size_t>(k)] <= kMultipleLimit5[static_cast<size_t>(k)];
}

// Exact fast path for plain decimal texts ("-12.5", "0.250000", "3e2"): at
// most 19 significant digits whose value fits 2^53 and a power of ten within
// 1e22 give the correctly rounded result in one multiplication or division,
// as strtod would. Anything else answers false.
bool fastDecimal(const char* p, double* out)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        any = true;
        if (mantissa == 0 && *p == '0') continue;
        if (++digits > 19) return false;
        mantissa = mantissa * 10 + uint64_t(*p - '0');
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            any = true;
            --exponent;
            if (mantissa == 0 && *p == '0') continue;
            if (++digits > 19) return false;
            mantissa = mantissa * 10 + uint64_t(*p - '0');
        }
    }
    if (!any) return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const bool negExp = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        if (*q >= '0' && *q <= '9') {
            int e = 0;
            for (; *q >= '0' && *q <= '9'; ++q)
                if (e < 10000) e = e * 10 + (*q - '0');
            exponent += negExp ? -e : e;
        }
    }
    if (mantissa > (uint64_t(1) << 53)) return false;
    double value = double(mantissa);
    if (mantissa != 0) {
        if (exponent < -22 || exponent > 22) return false;
        if (exponent >= 0) {
            value *= kPow10[exponent];
        } else if (exponent >= -kExactFractionDigits && dividesExactly(mantissa, -exponent)) {
            // m / 10^k = (m / 5^k) / 2^k with both steps exact: the same value
            // the division gives, without the divide.
            value = double(mantissa * kInverse5[-exponent]) * kPow2Negative[-exponent];
        } else {
            value /= kPow10[-exponent];
        }
    }
    *out = negative ? -value : value;
    return true;
}

// The plainest decimal texts, "[-]digits[.digits]" with at most 19 digits in
// all and nothing numeric after them, in one pass without the leading-zero
// bookkeeping (with 19 digits at most the mantissa cannot wrap). Answers the
// value fastDecimal gives, or false to leave the text to it.
inline bool plainDecimal(const char* p, double* out)
{
    const bool negative = *p == '-';
    p += negative;
    const char* start = p;
    uint64_t mantissa = 0;
    for (unsigned d; (d = unsigned(*p) - '0') < 10; ++p) mantissa = mantissa * 10 + d;
    const char* intEnd = p;
    int exponent = 0;
    if (*p == '.') {
        const char* fraction = ++p;
        for (unsigned d; (d = unsigned(*p) - '0') < 10; ++p) mantissa = mantissa * 10 + d;
        exponent = int(fraction - p);
    }
    const long digits = long(intEnd - start) - exponent;
    if (digits == 0 || digits > 19 || (*p | 0x20) == 'e' || mantissa > (uint64_t(1) << 53) || exponent < -22)
        return false;
    double value = double(mantissa);
    if (mantissa != 0 && exponent < 0) {
        if (dividesExactly(mantissa, -exponent)) {
            value = double(mantissa * kInverse5[size_t(-exponent)]) * kPow2Negative[size_t(-exponent)];
        } else {
            static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            value /= kPow10[-exponent];
        }
    }
    *out = negative ? -value : value;
    return true;
}

locale_t cLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

int32_t toI32(const char* text)
{
    const Parsed r = parseInteger(text, 10);
    if (r.negative) {
        if (r.overflow || r.magnitude > 0x80000000ull) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(0ll - static_cast<int64_t>(r.magnitude));
    }
    if (r.overflow || r.magnitude > 0x7FFFFFFFull) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r.magnitude);
}

uint32_t toU32(const char* text)
{
    return toUnsigned32(text, 10);
}

uint64_t toU64(const char* text)
{
    return toUnsigned64(text, 10);
}

uint32_t hexU32(const char* text)
{
    return toUnsigned32(text, 16);
}

uint64_t hexU64(const char* text)
{
    return toUnsigned64(text, 16);
}

double toF64(const char* text)
{
    if (text == nullptr) return 0.0;
    // The common decimal forms go through from_chars (locale-free and fast);
    // hexadecimal floats, a leading '+', and anything from_chars cannot give
    // exactly as atof would (out of range) take strtod in the "C" locale.
    const char* p = text;
    while (isSpace(*p)) ++p;
    const bool hexForm = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    const bool hexAfterSign = p[0] == '-' && p[1] == '0' && (p[2] == 'x' || p[2] == 'X');
    if (*p != '+' && !hexForm && !hexAfterSign) {
        double value = 0.0;
        if (plainDecimal(p, &value) || fastDecimal(p, &value)) return value;
        // Every character atof could take: digits, letters (exponent, inf,
        // nan), point, signs and the brackets of nan(...).
        const char* end = p;
        while (isNumberChar(*end)) ++end;
        const auto r = std::from_chars(p, end, value, std::chars_format::general);
        if (r.ec == std::errc()) return value;
        if (r.ec == std::errc::invalid_argument) return 0.0;
    }
    return strtod_l(text, nullptr, cLocale());
}

const char* nextElement(const char* p)
{
    // Elements are short: a plain scan beats a call.
    while (*p != ' ') {
        if (*p == '\0') return nullptr;
        ++p;
    }
    while (*p == ' ') ++p;
    return p;
}

namespace {

// ASCII folded to lower case; every other byte maps to itself.
constexpr struct FoldTable {
    unsigned char lower[256];
    constexpr FoldTable() : lower()
    {
        for (int c = 0; c < 256; ++c) lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
} kFold;

}  // namespace

bool equalsIgnoreCase(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const unsigned char cx = *x;
        if (cx != *y && kFold.lower[cx] != kFold.lower[*y]) return false;
        if (cx == 0) return true;
    }
}

}  // namespace lib::xmlconv
