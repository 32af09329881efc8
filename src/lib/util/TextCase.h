#pragma once
// In-place case conversion and character replacement over zero-terminated
// Shift-JIS text: the two bytes of a double-byte character are never
// changed. A lead byte right before the terminator ends the walk.

void toLowerInPlace(char* text);
void toUpperInPlace(char* text);
// Replaces a byte equal to from (with ignoreCase, also from with its letter
// case swapped) by to; without all, only the first match.
void replaceChar(char* text, char from, char to, bool ignoreCase, bool all);
