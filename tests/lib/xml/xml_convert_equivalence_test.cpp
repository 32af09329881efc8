// The number conversions and the name compare of the XML readers give, for
// every input, exactly what their former straightforward versions gave (kept
// here as the reference): a large randomised table of texts of every shape.
#include "lib/xml/XmlConvert.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

namespace reference {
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

int digitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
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
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) {
        if (r.magnitude > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / base) {
            r.overflow = true;
            r.magnitude = std::numeric_limits<uint64_t>::max();
        } else if (!r.overflow) {
            r.magnitude = r.magnitude * base + static_cast<uint64_t>(d);
        }
    }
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
        value = exponent < 0 ? value / kPow10[-exponent] : value * kPow10[exponent];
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
        if (fastDecimal(p, &value)) return value;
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

bool equalsIgnoreCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char ca = *a;
        char cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

}  // namespace reference

namespace {

// Texts of every shape the readers meet: plain and signed integers near the
// 32- and 64-bit limits, hexadecimal with and without "0x", decimals with
// short and long fractions and exponents, what strtod alone handles, and
// garbage.
std::vector<std::string> randomTexts(size_t n)
{
    std::mt19937_64 rng(20261217);
    auto pick = [&](const char* const* list, size_t count) { return std::string(list[rng() % count]); };
    static const char* const kFixed[] = {"",       " ",       "-",       "+",          "0x",      "0x1g",
                                         "1e",     "1e+",     ".5",      "5.",         "-.5e-3",  "inf",
                                         "-nan",   "nan(12)", "0x1p-3",  "-0x1.8p1",   "+2.5",    "1e400",
                                         "1e-400", "\t 42",  "4294967295", "4294967296", "-2147483648",
                                         "-2147483649", "18446744073709551615", "18446744073709551616",
                                         "99999999999999999999", "ffffffff", "FFFFFFFFFFFFFFFF",
                                         "10000000000000000", "0.1", "0.30000000000000004", "abc"};
    std::vector<std::string> texts;
    for (const char* t : kFixed) texts.push_back(t);
    const char kDigits[] = "0123456789";
    const char kHex[] = "0123456789abcdefABCDEF";
    while (texts.size() < n) {
        std::string t;
        switch (rng() % 9) {
        case 0:  // short integers, signed or not, with leading space
            if (rng() % 4 == 0) t += "  ";
            if (rng() % 3 == 0) t += (rng() % 2) ? "-" : "+";
            t += std::to_string(rng() % 100000);
            break;
        case 1: {  // long digit runs around the 64-bit limit
            if (rng() % 2) t += "-";
            const size_t len = 15 + rng() % 8;
            for (size_t i = 0; i < len; ++i) t += kDigits[rng() % 10];
            break;
        }
        case 2: {  // hexadecimal
            if (rng() % 2) t += (rng() % 2) ? "0x" : "0X";
            const size_t len = 1 + rng() % 18;
            for (size_t i = 0; i < len; ++i) t += kHex[rng() % 22];
            break;
        }
        case 3: {  // decimals with a short fraction, as written by printf("%f")
            char buffer[64];
            const double v = (static_cast<double>(rng() % 2000001) - 1000000.0) / static_cast<double>(1 + rng() % 64);
            std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(rng() % 9), v);
            t = buffer;
            break;
        }
        case 4: {  // exact quarters and halves, with trailing zeros
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(static_cast<int64_t>(rng() % 40001) - 20000) * 0.25);
            t = buffer;
            break;
        }
        case 5: {  // shortest round-trip forms of random doubles and floats
            char buffer[64];
            uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (rng() % 2) d = static_cast<double>(static_cast<float>(std::ldexp(static_cast<double>(rng() % 1000000), -static_cast<int>(rng() % 40))));
            auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
            t.assign(buffer, r.ptr);
            break;
        }
        case 6: {  // digits, point and exponent in random lengths
            if (rng() % 3 == 0) t += "-";
            size_t len = rng() % 25;
            for (size_t i = 0; i < len; ++i) t += kDigits[rng() % 10];
            if (rng() % 2) {
                t += ".";
                len = rng() % 25;
                for (size_t i = 0; i < len; ++i) t += kDigits[rng() % 10];
            }
            if (rng() % 3 == 0) {
                t += (rng() % 2) ? "e" : "E";
                if (rng() % 2) t += (rng() % 2) ? "-" : "+";
                t += std::to_string(rng() % 40);
            }
            break;
        }
        case 7: {  // vector texts: the converters read the first element
            t = std::to_string(rng() % 10) + "." + std::to_string(rng() % 100) + " 1.5 -2";
            break;
        }
        default: {  // random printable bytes
            const size_t len = rng() % 12;
            for (size_t i = 0; i < len; ++i) t += static_cast<char>(32 + rng() % 95);
            break;
        }
        }
        texts.push_back(t);
    }
    return texts;
}

uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

TEST(XmlConvertEquivalence, EveryConversionMatchesTheFormerFunctionBitForBit)
{
    const std::vector<std::string> texts = randomTexts(400000);
    size_t mismatches = 0;
    for (const std::string& s : texts) {
        const char* t = s.c_str();
        const bool same = lib::xmlconv::toI32(t) == reference::toI32(t) &&
                          lib::xmlconv::toU32(t) == reference::toU32(t) &&
                          lib::xmlconv::toU64(t) == reference::toU64(t) &&
                          lib::xmlconv::hexU32(t) == reference::hexU32(t) &&
                          lib::xmlconv::hexU64(t) == reference::hexU64(t) &&
                          bitsOf(lib::xmlconv::toF64(t)) == bitsOf(reference::toF64(t));
        if (!same && ++mismatches <= 10) ADD_FAILURE() << "differs on \"" << s << "\"";
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(XmlConvertEquivalence, NameCompareMatchesTheFormerFunction)
{
    std::mt19937 rng(7);
    const char kAlphabet[] = "aAbBzZ@[`{_09\x80\xC1\xE1";
    for (int i = 0; i < 200000; ++i) {
        std::string a, b;
        const size_t len = rng() % 6;
        for (size_t k = 0; k < len; ++k) a += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        b = a;
        for (char& c : b)
            if (rng() % 3 == 0) c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
        if (rng() % 5 == 0) b += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        ASSERT_EQ(lib::xmlconv::equalsIgnoreCase(a.c_str(), b.c_str()), reference::equalsIgnoreCase(a.c_str(), b.c_str()))
            << a << " / " << b;
    }
}

}  // namespace
