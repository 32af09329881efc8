#pragma once
// Single-character conversions: UTF-8 to and from the ANSI code page (CP932)
// and UTF-8 to and from 16-bit character codes.
#include <cstdint>

namespace lib {

// Byte length of the UTF-8 sequence that `first` begins: below 0xC0 one
// (continuation bytes too), 0xC0-0xDF two, 0xE0-0xEF three, 0xF0-0xF7 four,
// 0xF8-0xFB five, 0xFC-0xFD six, 0xFE and 0xFF zero.
uint32_t utf8SequenceLength(uint8_t first);

// One UTF-8 character of `text` to the ANSI code page. `outBytes` has room for
// 2 bytes. False (out length 0) for a null or empty text or a first byte that
// begins no sequence. A character the code page lacks, or a malformed or cut
// sequence, becomes '?'. Either length output may be null.
bool utf8CharToAnsi(uint32_t* outLength, char* outBytes, uint32_t* outSequenceLength, const char* text);

// One ANSI-code-page character of `text` to UTF-8. `outBytes` has room for 6
// bytes. A lead byte (0x81-0x9F, 0xE0-0xEF) takes two bytes of text; the
// result is false when they do not form a character (or the second is the
// terminator). Any other byte is copied. Either length output may be null.
bool ansiCharToUtf8(uint32_t* outLength, char* outBytes, uint32_t* outSequenceLength, const char* text);

// The code of the first UTF-8 character of `text` (one to three bytes; the
// continuation bytes are not validated, but a terminator ends the sequence).
uint32_t utf8DecodeChar(const char* text);
// The same code, also stored in `outPair`, high byte first.
uint32_t utf8DecodeCharToBytes(uint8_t* outPair, const char* text);

// Encodes the low 16 bits of `code` into `out` (room for 3 bytes); returns
// the number of bytes written, 1 to 3.
uint32_t utf8EncodeChar(char* out, uint32_t code);
// utf8EncodeChar of the code held in `pair`, high byte first.
uint32_t utf8EncodeCharFromBytes(char* out, const uint8_t* pair);

}  // namespace lib
