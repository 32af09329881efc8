#include "lib/xml/XmlConvert.h"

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
    return strtod_l(text, nullptr, cLocale());
}

const char* nextElement(const char* p)
{
    p = std::strchr(p, ' ');
    if (p == nullptr) return nullptr;
    while (*p == ' ') ++p;
    return p;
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

}  // namespace lib::xmlconv
