#pragma once
// Byte-level text helpers: measuring and stepping through Shift-JIS and UTF-8
// text in characters and in display columns (a multi-byte character is two
// columns wide, a single byte one), a case-folded byte compare, and a
// natural-order compare that orders embedded numbers by value ('file9'
// before 'file10').
//
// Ranges are [begin, end); the "...Of" and "...Text" forms take NUL-terminated
// texts. A character whose bytes run past end is still counted whole.
#include <cstddef>
#include <cstdint>

namespace lib {

// 2 for a Shift-JIS lead byte (0x81-0x9F or 0xE0-0xEF), else 1.
inline int sjisCharBytes(uint8_t c)
{
    return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) ? 2 : 1;
}

// UTF-8 sequence length by first byte: below 0xC0 one (stray continuation
// bytes too), 0xC0-0xDF two, 0xE0-0xEF three, 0xF0-0xF7 four, 0xF8-0xFB five,
// 0xFC-0xFD six; 0xFE and 0xFF, which begin no sequence, one.
inline int utf8CharBytes(uint8_t c)
{
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    if (c < 0xF8) return 4;
    if (c < 0xFC) return 5;
    if (c < 0xFE) return 6;
    return 1;
}

inline uint8_t toLowerAscii(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c - 'A' + 'a') : c; }

// Columns and characters of Shift-JIS text; 0 when begin >= end or the text
// is null.
size_t sjisColumns(const char* begin, const char* end);
size_t sjisColumnsOf(const char* text);
size_t sjisLength(const char* begin, const char* end);
size_t sjisLengthOf(const char* text);
// The position after n Shift-JIS characters (the text itself when it is null
// or n is 0). No terminator is looked for: the caller keeps n within the text.
const char* sjisAdvance(const char* text, size_t n);
inline const char* byteAdvance(const char* text, size_t n) { return text + n; }

// Columns and characters of UTF-8 text. 0xFE and 0xFF count as one byte and
// one column each.
size_t utf8Columns(const char* begin, const char* end);
size_t utf8Length(const char* begin, const char* end);
// The position after n columns: a multi-byte character takes 2 (and is still
// stepped over when only 1 is left, which ends the walk), a single byte 1.
const char* utf8AdvanceColumns(const char* text, size_t n);
// The position after n characters; stops early at a byte 0xFE or 0xFF.
const char* utf8Advance(const char* text, size_t n);
// Over a NUL-terminated text (not null): each byte 0x1F-0x7E and each lead
// byte 0xC0-0xFD counts one; everything else nothing.
size_t utf8VisibleLengthOf(const char* text);

// count bytes compared with "A"-"Z" folded: 0 when all are equal, else the
// folded byte of a minus the folded byte of b at the first difference.
int compareNoCase(size_t count, const char* a, const char* b);

// The first position whose byte occurs in [setBegin, setEnd), or end.
const char* findFirstOf(const char* begin, const char* end, const char* setBegin, const char* setEnd);
// The first position holding (or not holding) a decimal digit, or end.
const char* findFirstDigit(const char* begin, const char* end);
const char* findDigitRunEnd(const char* begin, const char* end);

// The natural-order steps: compare the non-digit runs at both cursors and move
// each cursor to its next digit; compare the digit runs at both cursors by
// value (modulo 2^64) and move each cursor past its run.
int compareTextPrefix(const char** a, const char* aEnd, const char** b, const char* bEnd);
int compareTextPrefixNoCase(const char** a, const char* aEnd, const char** b, const char* bEnd);
int compareDigitRuns(const char** a, const char* aEnd, const char** b, const char* bEnd);

// Natural order: negative, 0 or positive. Texts that compare equal part by
// part order by length, so 'a01' comes after 'a1'.
int naturalCompare(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd);
// Null texts order first; the same pointer is equal.
int naturalCompareText(const char* a, const char* b);
int naturalCompareNoCase(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd);
// Both texts must be non-null.
int naturalCompareNoCaseText(const char* a, const char* b);

}  // namespace lib
