#pragma once
// Number text: the one syntax in which archives read and write numbers.
//
//  - Integers: decimal with an optional "+" or "-", or hexadecimal after a
//    lower-case "0x" (no sign with it). Values wrap modulo 2^64; the 32-bit
//    forms keep the low 32 bits.
//  - Fractions: an optional "+", "-" or ".", decimal digits, and (unless the
//    text began with ".") one point with more digits. No exponent, no words
//    for infinity or not-a-number. A lone sign or point reads as 0.
//  - Printed fractions are "%f" with the zeros at the end of the fraction
//    removed (trimFractionZeros).
//
// Range forms read [begin, end) and never look outside it; text forms stop at
// the terminating NUL. Every parser returns the position just past what it
// consumed, or null on failure, and writes its output only on success. No
// white space is skipped and nothing is kept between calls.
#include <cstdint>

namespace lib {

// "0123456789abcdefABCDEF": the first 10 bytes are the decimal digit set,
// all 22 the hexadecimal one.
extern const char kDigitTable[22];

// The first position in [begin, end) whose byte is not in [setBegin, setEnd);
// end when all are; begin when the set is empty.
const char* findFirstNotOf(const char* begin, const char* end, const char* setBegin, const char* setEnd);
// The value of a run of decimal (or hexadecimal) digits, modulo 2^64; 0 for
// an empty range. Every byte must be a digit of the set.
int64_t decimalDigitsToInt64(const char* begin, const char* end);
uint64_t hexDigitsToUInt64(const char* begin, const char* end);

// Integer syntax.
const char* parseInteger(int64_t* out, const char* begin, const char* end);
const char* parseInteger32(int32_t* out, const char* begin, const char* end);
const char* textToInt64(int64_t* out, const char* text);
const char* textToInt32(int32_t* out, const char* text);

// Hexadecimal syntax: an optional "0x", then at least one hexadecimal digit.
const char* parseHex(uint64_t* out, const char* begin, const char* end);
const char* parseHex32(uint32_t* out, const char* begin, const char* end);
const char* textToHex64(uint64_t* out, const char* text);
const char* textToHex32(uint32_t* out, const char* text);

// One or more digits, no prefix and no sign.
const char* parseHexRun(uint64_t* out, const char* begin, const char* end);
const char* parseDecimalRun(uint64_t* out, const char* begin, const char* end);

// Fraction syntax. The consumed text is converted exactly as the C runtime's
// strtod does in the "C" locale (correctly rounded); a text of any length is
// converted whole.
const char* parseReal(double* out, const char* begin, const char* end);
const char* parseReal32(float* out, const char* begin, const char* end);
const char* textToDouble(double* out, const char* text);
const char* textToFloat(float* out, const char* text);

// Shortens a NUL-terminated printed number in place: the zeros at the end of
// its fraction go, and the point too when no digit is left after it
// ("1.500000" -> "1.5", "2.000000" -> "2"). Text without a point, and every
// byte before the point, is kept.
void trimFractionZeros(char* text);
// The position where trimFractionZeros would cut, for the text whose
// terminating NUL is at `end`; end when nothing would be cut.
char* findFractionZerosEnd(char* text, char* end);

}  // namespace lib
