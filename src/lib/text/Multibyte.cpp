#include "lib/text/Multibyte.h"

#include <array>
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

// Bytes that belong to a prefix of a NUL-terminated text: neither a decimal
// digit nor the terminator.
constexpr std::array<bool, 256> makePrefixBytes()
{
    std::array<bool, 256> t{};
    for (int i = 1; i < 256; ++i) t[i] = !(i >= '0' && i <= '9');
    return t;
}
constexpr std::array<bool, 256> kPrefixByte = makePrefixBytes();

// The end of the digit run at p of a NUL-terminated text.
inline const char* findRunEnd(const char* p)
{
    while (isDigit(*p)) ++p;
    return p;
}

template <class End>
inline bool digitAt(const char* p, End end)
{
    return !end(p) && isDigit(*p);
}

enum class ByteClass : uint8_t { kEnd, kDigit, kOther };

// The end of a range; a zero byte inside it is an ordinary byte.
struct RangeEnd {
    static constexpr bool kTerminated = false;
    const char* end;
    bool operator()(const char* p) const { return p >= end; }
    ByteClass classOf(const char* p) const
    {
        if (p >= end) return ByteClass::kEnd;
        return isDigit(*p) ? ByteClass::kDigit : ByteClass::kOther;
    }
};
// The terminator of a NUL-terminated text.
struct TextEnd {
    static constexpr bool kTerminated = true;
    bool operator()(const char* p) const { return *p == 0; }
    ByteClass classOf(const char* p) const
    {
        if (*p == 0) return ByteClass::kEnd;
        return isDigit(*p) ? ByteClass::kDigit : ByteClass::kOther;
    }
};

// The natural order in one pass: the prefix compare and the digit-run compare
// of each part fused, with the same answers. Everything compared equal:
// the prefixes had equal lengths, so the difference of the whole lengths is
// the sum of the differences of the digit runs.
template <bool kFold, class EndA, class EndB>
int natural(const char* a, EndA aEnd, const char* b, EndB bEnd)
{
    ptrdiff_t lengthDifference = 0;
    for (;;) {
        if constexpr (EndA::kTerminated && EndB::kTerminated) {
            // Equal bytes of a prefix: the common case in a sort of similar
            // names.
            while (*a == *b && kPrefixByte[byteOf(a)]) {
                ++a;
                ++b;
            }
        }
        const ByteClass ca = aEnd.classOf(a);
        const ByteClass cb = bEnd.classOf(b);
        if (ca == ByteClass::kOther && cb == ByteClass::kOther) {
            int x = byteOf(a);
            int y = byteOf(b);
            if constexpr (kFold) {
                x = toLowerAscii(uint8_t(x));
                y = toLowerAscii(uint8_t(y));
                if (x != y) return x - y;
            } else if (x != y) {
                return x < y ? -1 : 1;
            }
            ++a;
            ++b;
            continue;
        }
        // One prefix ends here: the longer one (or the one that is not
        // empty) comes after.
        if (ca == ByteClass::kOther) return 1;
        if (cb == ByteClass::kOther) return -1;
        if (ca == ByteClass::kEnd) {
            if (cb != ByteClass::kEnd) return -1;
            break;
        }
        if (cb == ByteClass::kEnd) return 1;
        const char* aRun = a;
        const char* bRun = b;
        if (*a != '0' && *b != '0') {
            // Runs without leading zeros and of at most 19 digits hold values
            // below 2^64: the longer run is larger, and runs of equal length
            // compare digit by digit. Both runs are walked together once.
            while (digitAt(a, aEnd) && digitAt(b, bEnd) && *a == *b) {
                ++a;
                ++b;
            }
            int first = 0;
            if (digitAt(a, aEnd) && digitAt(b, bEnd)) {
                first = *a < *b ? -1 : 1;
                do {
                    ++a;
                    ++b;
                } while (digitAt(a, aEnd) && digitAt(b, bEnd));
            }
            const bool aMore = digitAt(a, aEnd);
            const bool bMore = digitAt(b, bEnd);
            if (!aMore && !bMore) {
                if (a - aRun <= 19) {
                    if (first != 0) return first;
                    continue;
                }
            } else if (aMore) {
                while (digitAt(a, aEnd) && a - aRun <= 19) ++a;
                if (!digitAt(a, aEnd) && a - aRun <= 19) return 1;
            } else {
                while (digitAt(b, bEnd) && b - bRun <= 19) ++b;
                if (!digitAt(b, bEnd) && b - bRun <= 19) return -1;
            }
            // Longer runs: by their values modulo 2^64.
            a = aRun;
            b = bRun;
        }
        uint64_t x = 0;
        uint64_t y = 0;
        while (!aEnd(a) && isDigit(*a)) x = x * 10 + uint64_t(*a++ - '0');
        while (!bEnd(b) && isDigit(*b)) y = y * 10 + uint64_t(*b++ - '0');
        if (x != y) return x < y ? -1 : 1;
        lengthDifference += (a - aRun) - (b - bRun);
    }
    return lengthDifference < 0 ? -1 : (lengthDifference > 0 ? 1 : 0);
}

// Kept apart, so that the common answers above take no frame.
__attribute__((noinline)) int naturalFromRun(const char* a, const char* b)
{
    return natural<false>(a, TextEnd{}, b, TextEnd{});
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
    return natural<false>(aBegin, RangeEnd{aEnd}, bBegin, RangeEnd{bEnd});
}

int naturalCompareNoCase(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd)
{
    return natural<true>(aBegin, RangeEnd{aEnd}, bBegin, RangeEnd{bEnd});
}

int naturalCompareText(const char* a, const char* b)
{
    if (a == b) return 0;
    if (a == nullptr) return -1;
    if (b == nullptr) return 1;
    // The common start decides nothing: its parts are equal, digit runs of
    // equal length included. The answer lies where the texts part.
    const char* const aStart = a;
    unsigned x;
    unsigned y;
    while ((x = byteOf(a)) == (y = byteOf(b))) {
        if (x == 0) return 0;
        ++a;
        ++b;
    }
    const bool xDigit = x - '0' < 10u;
    const bool yDigit = y - '0' < 10u;
    // Two prefix bytes, or a prefix byte against the end (the zero byte
    // orders first, as the end does); a digit run before them has ended in
    // both.
    if (!xDigit && !yDigit) return x < y ? -1 : 1;
    // The start of the digit runs that part here.
    const char* run = a;
    while (run > aStart && isDigit(run[-1])) --run;
    if (run == a) {
        // Runs that begin here. A prefix that goes on against a run comes
        // after it; the end comes before it.
        if (!xDigit) return x == 0 ? -1 : 1;
        if (!yDigit) return y == 0 ? 1 : -1;
        if (x == '0' || y == '0') return naturalFromRun(a, b);
    } else if (*run == '0') {
        return naturalFromRun(run, b - (a - run));
    }
    // Runs without leading zeros and of at most 19 digits: the longer is the
    // larger; of equal lengths, the first differing digit (here) decides.
    const char* p = a;
    const char* q = b;
    while (isDigit(*p) && isDigit(*q)) {
        ++p;
        ++q;
    }
    if (isDigit(*p)) {
        if (findRunEnd(p) - run <= 19) return 1;
    } else if (isDigit(*q)) {
        if (findRunEnd(q) - (q - (p - run)) <= 19) return -1;
    } else if (p - run <= 19) {
        return x < y ? -1 : 1;
    }
    // Longer runs: by value modulo 2^64, then on.
    return naturalFromRun(run, b - (a - run));
}

int naturalCompareNoCaseText(const char* a, const char* b)
{
    return natural<true>(a, TextEnd{}, b, TextEnd{});
}

}  // namespace lib
