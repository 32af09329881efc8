#include "lib/string/CStringHelpers.h"

#include <cstdint>
#include <cstring>

#include "lib/text/Multibyte.h"

const char* strFindAny(const char* text, const char* set)
{
    if (text == nullptr || set == nullptr || *text == 0 || *set == 0) return nullptr;
    const size_t at = std::strcspn(text, set);
    return text[at] ? text + at : nullptr;
}

const char* strFindLastAny(const char* text, const char* set)
{
    if (text == nullptr || set == nullptr || *set == 0) return nullptr;
    for (const char* p = text + std::strlen(text); p != text;) {
        --p;
        if (std::strchr(set, *p) != nullptr) return p;
    }
    return nullptr;
}

int compareTextPointers(const void* a, const void* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(*static_cast<const char* const*>(a));
    const auto* y = reinterpret_cast<const unsigned char*>(*static_cast<const char* const*>(b));
    for (;; ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
        if (*x == 0) return 0;
    }
}

char* copyChars(char* destination, size_t size, const char* source, size_t maxCharacters)
{
    if (destination == nullptr || size == 0) return destination;
    size_t taken = 0;
    if (source != nullptr) {
        for (size_t characters = 0; characters < maxCharacters && source[taken] != 0; ++characters) {
            const size_t w = size_t(lib::sjisCharBytes(static_cast<uint8_t>(source[taken])));
            if (w == 2 && source[taken + 1] == 0) break;
            if (taken + w >= size) break;
            std::memcpy(destination + taken, source + taken, w);
            taken += w;
        }
    }
    destination[taken] = 0;
    return destination;
}

char* copyTruncated(char* buffer, size_t size, const char* text, size_t length)
{
    if (buffer == nullptr || size == 0) return buffer;
    const size_t n = length < size - 1 ? length : size - 1;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return buffer;
}
