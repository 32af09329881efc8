#include "lib/util/TextCase.h"

#include "lib/text/Multibyte.h"
#include "system/util/Text.h"

#include <cstdint>

namespace {

// Width of the character at p, or 0 when a lead byte has no second byte.
int charWidth(const char* p)
{
    int w = lib::sjisCharBytes(static_cast<uint8_t>(*p));
    if (w == 2 && p[1] == '\0') return 0;
    return w;
}

void mapInPlace(char* text, const text_tables::Table& table)
{
    if (!text) return;
    for (char* p = text; *p != '\0';) {
        int w = charWidth(p);
        if (w == 0) break;
        if (w == 1) *p = static_cast<char>(table[static_cast<uint8_t>(*p)]);
        p += w;
    }
}

}  // namespace

void toLowerInPlace(char* text)
{
    mapInPlace(text, kLowerCaseTable);
}

void toUpperInPlace(char* text)
{
    mapInPlace(text, kUpperCaseTable);
}

void replaceChar(char* text, char from, char to, bool ignoreCase, bool all)
{
    if (!text) return;
    const uint8_t f = static_cast<uint8_t>(from);
    const uint8_t swapped = kSwapCaseTable[f];
    for (char* p = text; *p != '\0';) {
        int w = charWidth(p);
        if (w == 0) break;
        if (w == 1) {
            uint8_t b = static_cast<uint8_t>(*p);
            if (b == f || (ignoreCase && b == swapped)) {
                *p = to;
                if (!all) return;
            }
        }
        p += w;
    }
}
