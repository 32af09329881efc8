#pragma once
// Helpers over zero-terminated texts.
#include <cstddef>

// The first byte of text that occurs in set; null when none, or when the
// text or the set is empty.
const char* strFindAny(const char* text, const char* set);
// The last such byte; null when none.
const char* strFindLastAny(const char* text, const char* set);

// a and b each point to a text pointer: the two texts compared byte by byte
// as unsigned bytes, -1, 0 or 1 (a comparator for sorting and searching
// arrays of text pointers).
int compareTextPointers(const void* a, const void* b);

// Copies whole Shift-JIS characters of source (two bytes for a lead byte)
// while fewer than maxCharacters were taken and the bytes taken plus the next
// character stay below size, then terminates: a text is never cut inside a
// two-byte character and always ends inside the buffer. A lead byte whose
// second byte is the terminator ends the copy. Nothing is written when size
// is 0. Returns destination.
char* copyChars(char* destination, size_t size, const char* source, size_t maxCharacters);

// Copies at most size - 1 of the length bytes of text into buffer and
// terminates it; nothing is written when size is 0. Returns buffer.
char* copyTruncated(char* buffer, size_t size, const char* text, size_t length);
