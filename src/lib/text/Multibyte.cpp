#include "lib/text/Multibyte.h"

#include <cstring>

#include "lib/text/NumberText.h"

namespace lib {

namespace {

inline uint8_t byteOf(const char* p) { return static_cast<uint8_t>(*p); }
inline bool isDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

template <class Width, class Columns>
size_t count(const char* begin, const char* end, Width width, Columns columns)
{
    if (begin == nullptr || end == nullptr) return 0;
    size_t n = 0;
    for (const char* p = begin; p < end;) {
        const int w = width(byteOf(p));
        n += columns(w);
        p += w;
    }
    return n;
}

inline size_t columnsOf(int w) { return w > 1 ? 2 : 1; }
inline size_t one(int) { return 1; }

}  // namespace

size_t sjisColumns(const char* begin, const char* end) { return count(begin, end, sjisCharBytes, columnsOf); }

size_t sjisColumnsOf(const char* text)
{
    return text ? sjisColumns(text, text + std::strlen(text)) : 0;
}

size_t sjisLength(const char* begin, const char* end) { return count(begin, end, sjisCharBytes, one); }

size_t sjisLengthOf(const char* text) { return text ? sjisLength(text, text + std::strlen(text)) : 0; }

const char* sjisAdvance(const char* text, size_t n)
{
    if (text == nullptr) return text;
    for (; n > 0; --n) text += sjisCharBytes(byteOf(text));
    return text;
}

size_t utf8Columns(const char* begin, const char* end) { return count(begin, end, utf8CharBytes, columnsOf); }

size_t utf8Length(const char* begin, const char* end) { return count(begin, end, utf8CharBytes, one); }

const char* utf8AdvanceColumns(const char* text, size_t n)
{
    if (text == nullptr) return text;
    while (n > 0) {
        const int w = utf8CharBytes(byteOf(text));
        text += w;
        if (w == 1) {
            --n;
        } else {
            if (n <= 2) break;
            n -= 2;
        }
    }
    return text;
}

const char* utf8Advance(const char* text, size_t n)
{
    if (text == nullptr) return text;
    for (; n > 0; --n) {
        const uint8_t c = byteOf(text);
        if (c >= 0xFE) break;
        text += utf8CharBytes(c);
    }
    return text;
}

size_t utf8VisibleLengthOf(const char* text)
{
    size_t n = 0;
    for (; *text; ++text) {
        const uint8_t c = byteOf(text);
        if ((c >= 0x1F && c <= 0x7E) || (c >= 0xC0 && c <= 0xFD)) ++n;
    }
    return n;
}

int compareNoCase(size_t count, const char* a, const char* b)
{
    for (size_t i = 0; i < count; ++i) {
        const int x = toLowerAscii(byteOf(a + i));
        const int y = toLowerAscii(byteOf(b + i));
        if (x != y) return x - y;
    }
    return 0;
}

const char* findFirstOf(const char* begin, const char* end, const char* setBegin, const char* setEnd)
{
    if (setBegin >= setEnd) return end;
    const size_t setSize = size_t(setEnd - setBegin);
    for (const char* p = begin; p < end; ++p)
        if (std::memchr(setBegin, *p, setSize) != nullptr) return p;
    return end;
}

const char* findFirstDigit(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && !isDigit(*p)) ++p;
    return p;
}

const char* findDigitRunEnd(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && isDigit(*p)) ++p;
    return p;
}

namespace {

// Byte order of the first n bytes: -1, 0 or 1, a word at a time while
// at least four bytes remain.
int compareBytes(const char* a, const char* b, size_t n)
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        const uint8_t x = byteOf(a + i);
        const uint8_t y = byteOf(b + i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int compareFolded(const char* a, const char* b, size_t n) { return compareNoCase(n, a, b); }

template <class Compare>
int comparePrefix(const char** a, const char* aEnd, const char** b, const char* bEnd, Compare compare)
{
    const char* aStart = *a;
    const char* bStart = *b;
    *a = findFirstDigit(aStart, aEnd);
    *b = findFirstDigit(bStart, bEnd);
    const size_t aLength = size_t(*a - aStart);
    const size_t bLength = size_t(*b - bStart);
    if (aLength == 0) return bLength == 0 ? 0 : -1;
    if (bLength == 0) return 1;
    const int c = compare(aStart, bStart, aLength < bLength ? aLength : bLength);
    if (c != 0) return c;
    if (aLength == bLength) return 0;
    return aLength < bLength ? -1 : 1;
}

template <class Compare>
int natural(const char* a, const char* aEnd, const char* b, const char* bEnd, Compare compare)
{
    const ptrdiff_t aLength = aEnd - a;
    const ptrdiff_t bLength = bEnd - b;
    while (a < aEnd || b < bEnd) {
        int c = comparePrefix(&a, aEnd, &b, bEnd, compare);
        if (c != 0) return c;
        c = compareDigitRuns(&a, aEnd, &b, bEnd);
        if (c != 0) return c;
    }
    const ptrdiff_t d = aLength - bLength;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

}  // namespace

int compareTextPrefix(const char** a, const char* aEnd, const char** b, const char* bEnd)
{
    return comparePrefix(a, aEnd, b, bEnd, compareBytes);
}

int compareTextPrefixNoCase(const char** a, const char* aEnd, const char** b, const char* bEnd)
{
    return comparePrefix(a, aEnd, b, bEnd, compareFolded);
}

int compareDigitRuns(const char** a, const char* aEnd, const char** b, const char* bEnd)
{
    const char* aStart = *a;
    const char* bStart = *b;
    *a = findDigitRunEnd(aStart, aEnd);
    *b = findDigitRunEnd(bStart, bEnd);
    const bool aRun = *a != aStart;
    const bool bRun = *b != bStart;
    if (!aRun) {
        if (aStart >= aEnd) return bStart < bEnd ? -1 : 0;
        return bRun ? 1 : 0;
    }
    if (!bRun) return bStart >= bEnd ? 1 : -1;
    const uint64_t x = static_cast<uint64_t>(decimalDigitsToInt64(aStart, *a));
    const uint64_t y = static_cast<uint64_t>(decimalDigitsToInt64(bStart, *b));
    if (x == y) return 0;
    return x < y ? -1 : 1;
}

int naturalCompare(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd)
{
    return natural(aBegin, aEnd, bBegin, bEnd, compareBytes);
}

int naturalCompareNoCase(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd)
{
    return natural(aBegin, aEnd, bBegin, bEnd, compareFolded);
}

int naturalCompareText(const char* a, const char* b)
{
    if (a == b) return 0;
    if (a == nullptr) return -1;
    if (b == nullptr) return 1;
    return naturalCompare(a, a + std::strlen(a), b, b + std::strlen(b));
}

int naturalCompareNoCaseText(const char* a, const char* b)
{
    return naturalCompareNoCase(a, a + std::strlen(a), b, b + std::strlen(b));
}

}  // namespace lib
