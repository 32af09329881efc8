#pragma once
// cString: the byte string of the text XML layer, kept on an engine heap.
//
// The text is the inherited vector, without terminator; cStr rebuilds a
// second, terminated copy in a block of its own on the same heap (the block
// is kept and reused while it is large enough). Every string is created with a
// heap; temporaries made by concatenation live on "GLOBAL". Insertions
// answer false when the heap cannot supply the exactly sized new block, and
// the string keeps its previous text.
//
// A character is one byte, except that the case-insensitive operations and
// the character searches treat a byte of 0x80 or above as the first byte of a
// two-byte character whose two bytes are compared exactly and never split.
// The text XML parser throws a cString holding its message.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "lib/string/ContainerVector.h"

class cString : public cContainerVector<char> {
public:
    explicit cString(Hw::cHeap* heap) : cContainerVector<char>(heap) {}
    // The n bytes at text, borrowed (cContainerVector::borrow).
    cString(Hw::cHeap* heap, char* text, size_t n) : cContainerVector<char>(heap, text, n) {}
    cString(const char* begin, const char* end, Hw::cHeap* heap);
    cString(const char* text, Hw::cHeap* heap);
    cString(const cString& other, Hw::cHeap* heap);
    // Numbers formatted with "%d", "%u" and "%f".
    cString(int value, Hw::cHeap* heap);
    cString(unsigned value, Hw::cHeap* heap);
    cString(float value, Hw::cHeap* heap);
    // A copy on the other's heap (empty when that heap cannot hold it).
    cString(const cString& other);
    cString(cString&& other) noexcept : cContainerVector<char>(std::move(other)), terminated_(other.terminated_)
    {
        other.terminated_ = nullptr;
    }
    cString& operator=(cString&& other) noexcept;
    ~cString()
    {
        if (terminated_ != nullptr) Hw::deallocate(terminated_);
    }

    // Replacing the text (clear, then insert at the start); false when the
    // new text could not be stored (the string is then empty).
    bool assign(const char* text);
    bool assign(const char* begin, const char* end);
    bool assign(const cString& other);
    bool assign(int value);
    bool assign(unsigned value);
    bool assign(float value);
    bool assignHex(unsigned value);
    cString& operator=(const char* text);
    cString& operator=(const cString& other);
    cString& operator=(int value);
    cString& operator=(unsigned value);
    cString& operator=(float value);

    bool append(char c);
    bool append(const cString& other);
    bool append(const char* begin, const char* end);
    // A new string on "GLOBAL": this text followed by the other.
    cString concat(const cString& other) const;
    cString concat(const char* text) const;

    size_t length() const { return size(); }
    // The terminated copy, rebuilt now; "" when it cannot be stored.
    const char* cStr();
    // The text and a terminator into buffer: at most size - 1 bytes of text,
    // always terminated when size > 0. Null buffer: null, nothing copied.
    char* copyTo(char* buffer, size_t size) const;

    // strtol / strtoul base 10, strtoul base 16, strtod narrowed to float.
    int toInt() const;
    unsigned toUInt() const;
    unsigned toHex() const;
    float toFloat() const;
    // The same; true when at least one character was consumed. out may be null.
    bool tryInt(int* out) const;
    bool tryUInt(unsigned* out) const;
    bool tryHex(unsigned* out) const;
    bool tryFloat(float* out) const;

    bool equals(const cString& other) const;
    bool equals(const char* text) const;
    bool notEquals(const cString& other) const { return !equals(other); }
    bool notEquals(const char* text) const { return !equals(text); }
    // Both hold at least n bytes and the first n are equal (n = 0: true).
    bool equalsN(const cString& other, size_t n) const;
    bool equalsN(const char* text, size_t n) const;
    bool equalsIgnoreCase(const cString& other) const;
    bool equalsIgnoreCase(const char* text) const;
    bool startsWithIgnoreCase(const cString& other, size_t n) const;
    bool startsWithIgnoreCase(const char* text, size_t n) const;
    // n bytes of text match this string at position, letters folded and
    // two-byte characters compared exactly (a character cut by n never
    // matches).
    bool matchIgnoreCase(const char* text, size_t textLength, size_t n, size_t position) const;

    // Searches; out (optional) receives the byte position.
    bool findChar(char c, size_t* out) const;
    bool findCharIgnoreCase(char c, size_t* out) const;
    bool findIgnoreCase(const cString& text, size_t* out) const;
    bool findIgnoreCase(const char* text, size_t* out) const;
    bool findFirstOf(const cString& set, size_t* out) const;
    bool findFirstOf(const char* set, size_t* out) const;
    bool hasNoSlash() const { return !findChar('/', nullptr); }
    // out receives the text after the first "/", or is cleared.
    bool afterFirstSlash(cString& out) const;

    // Replaces every occurrence of from (letters folded; replaced text is not
    // searched again; an empty from changes nothing) and answers the final
    // length. When the result cannot be stored the text is unchanged.
    size_t replaceAll(const cString& from, const cString& to);
    size_t replaceAll(const char* from, const char* to);

private:
    bool assignNumber(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool findFirstOf(const char* set, size_t setLength, size_t* out) const;
    bool findIgnoreCase(const char* text, size_t textLength, size_t* out) const;
    size_t replaceAll(const char* from, size_t fromLength, const char* to, size_t toLength);

    // The terminated copy: a heap block whose first word holds its capacity
    // in bytes of text, the text following it; null until cStr needs one.
    char* terminated_ = nullptr;
};
