#include "lib/string/CString.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lib/string/CStringHelpers.h"
#include "system/mem/ResourceHeaps.h"

namespace {

// Room for the longest "%d", "%u", "%x" or "%f" of a 32-bit value (a float of
// 3.4e38 prints 39 digits before the point).
constexpr size_t kNumberBuffer = 64;

inline unsigned char byteAt(const char* p, size_t i) { return static_cast<unsigned char>(p[i]); }
inline int fold(unsigned char c) { return c < 0x80 ? std::tolower(c) : c; }

}  // namespace

cString& cString::operator=(cString&& other) noexcept
{
    if (this != &other) {
        cContainerVector<char>::operator=(std::move(other));
        Hw::deallocate(terminated_);
        terminated_ = other.terminated_;
        other.terminated_ = nullptr;
    }
    return *this;
}


cString::cString(const char* begin, const char* end, Hw::cHeap* heap) : cString(heap) { assign(begin, end); }

cString::cString(const char* text, Hw::cHeap* heap) : cString(heap) { assign(text); }

cString::cString(const cString& other, Hw::cHeap* heap) : cString(heap) { assign(other); }

cString::cString(int value, Hw::cHeap* heap) : cString(heap) { assign(value); }

cString::cString(unsigned value, Hw::cHeap* heap) : cString(heap) { assign(value); }

cString::cString(float value, Hw::cHeap* heap) : cString(heap) { assign(value); }

cString::cString(const cString& other) : cString(other, other.heap()) {}

bool cString::assign(const char* begin, const char* end)
{
    clear();
    if (begin == nullptr || end <= begin) return true;
    return insert(0, begin, size_t(end - begin));
}

bool cString::assign(const char* text)
{
    if (text == nullptr) {
        clear();
        return true;
    }
    return assign(text, text + std::strlen(text));
}

bool cString::assign(const cString& other)
{
    if (&other == this) return true;
    return assign(other.data(), other.data() + other.size());
}

bool cString::assignNumber(const char* format, ...)
{
    char buffer[kNumberBuffer];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return false;
    return assign(buffer, buffer + (size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1));
}

bool cString::assign(int value) { return assignNumber("%d", value); }
bool cString::assign(unsigned value) { return assignNumber("%u", value); }
bool cString::assign(float value) { return assignNumber("%f", double(value)); }
bool cString::assignHex(unsigned value) { return assignNumber("%x", value); }

cString& cString::operator=(const char* text)
{
    assign(text);
    return *this;
}

cString& cString::operator=(const cString& other)
{
    assign(other);
    return *this;
}

cString& cString::operator=(int value)
{
    assign(value);
    return *this;
}

cString& cString::operator=(unsigned value)
{
    assign(value);
    return *this;
}

cString& cString::operator=(float value)
{
    assign(value);
    return *this;
}

bool cString::append(char c) { return insert(size(), &c, 1); }

bool cString::append(const cString& other)
{
    if (&other == this) {
        // The source would move with the block: copy through a temporary.
        cString copy(other, heap());
        return copy.size() == size() && append(copy);
    }
    return append(other.data(), other.data() + other.size());
}

bool cString::append(const char* begin, const char* end)
{
    if (begin == nullptr || end <= begin) return true;
    return insert(size(), begin, size_t(end - begin));
}

cString cString::concat(const cString& other) const
{
    cString out(*this, &g_GlobalHeap);
    out.append(other);
    return out;
}

cString cString::concat(const char* text) const
{
    cString out(*this, &g_GlobalHeap);
    if (text != nullptr) out.append(text, text + std::strlen(text));
    return out;
}

const char* cString::cStr()
{
    const size_t n = size();
    size_t room = 0;
    if (terminated_ != nullptr) std::memcpy(&room, terminated_, sizeof room);
    if (room < n + 1) {
        if (heap() == nullptr) return "";
        char* block = static_cast<char*>(heap()->allocate(sizeof(size_t) + n + 1, 32));
        if (block == nullptr) return "";
        Hw::deallocate(terminated_);
        terminated_ = block;
        room = n + 1;
        std::memcpy(terminated_, &room, sizeof room);
    }
    char* text = terminated_ + sizeof(size_t);
    if (n) std::memcpy(text, data(), n);
    text[n] = 0;
    return text;
}

char* cString::copyTo(char* buffer, size_t size) const
{
    return copyTruncated(buffer, size, data(), length());
}

// ---- conversions -------------------------------------------------------------

namespace {

// The text with a terminator, on the stack when short.
class Terminated {
public:
    explicit Terminated(const cString& s)
    {
        const size_t n = s.length();
        if (n < sizeof small_) {
            text_ = small_;
        } else {
            text_ = static_cast<char*>(std::malloc(n + 1));
            if (text_ == nullptr) {
                text_ = small_;
                small_[0] = 0;
                return;
            }
        }
        if (n) std::memcpy(text_, s.data(), n);
        text_[n] = 0;
    }
    ~Terminated()
    {
        if (text_ != small_) std::free(text_);
    }
    Terminated(const Terminated&) = delete;
    Terminated& operator=(const Terminated&) = delete;
    const char* get() const { return text_; }

private:
    char small_[128];
    char* text_;
};

template <class T, class Convert>
bool tryConvert(const cString& s, T* out, Convert convert)
{
    Terminated t(s);
    char* end = nullptr;
    const T v = convert(t.get(), &end);
    if (out) *out = v;
    return end != t.get();
}

int convertInt(const char* t, char** end) { return static_cast<int>(std::strtol(t, end, 10)); }
unsigned convertUInt(const char* t, char** end) { return static_cast<unsigned>(std::strtoul(t, end, 10)); }
unsigned convertHex(const char* t, char** end) { return static_cast<unsigned>(std::strtoul(t, end, 16)); }
float convertFloat(const char* t, char** end) { return static_cast<float>(std::strtod(t, end)); }

}  // namespace

namespace {

template <class T, class Convert>
T convertedOrZero(const cString& s, Convert convert)
{
    T v = 0;
    tryConvert(s, &v, convert);
    return v;
}

}  // namespace

int cString::toInt() const { return convertedOrZero<int>(*this, convertInt); }
unsigned cString::toUInt() const { return convertedOrZero<unsigned>(*this, convertUInt); }
unsigned cString::toHex() const { return convertedOrZero<unsigned>(*this, convertHex); }
float cString::toFloat() const { return convertedOrZero<float>(*this, convertFloat); }

bool cString::tryInt(int* out) const { return tryConvert(*this, out, convertInt); }
bool cString::tryUInt(unsigned* out) const { return tryConvert(*this, out, convertUInt); }
bool cString::tryHex(unsigned* out) const { return tryConvert(*this, out, convertHex); }
bool cString::tryFloat(float* out) const { return tryConvert(*this, out, convertFloat); }

// ---- comparison and search ---------------------------------------------------

bool cString::equals(const cString& other) const
{
    const size_t n = length();
    return n == other.length() && (n == 0 || std::memcmp(data(), other.data(), n) == 0);
}

bool cString::equals(const char* text) const
{
    if (text == nullptr) text = "";
    const size_t n = length();
    return std::strlen(text) == n && (n == 0 || std::memcmp(data(), text, n) == 0);
}

bool cString::equalsN(const cString& other, size_t n) const
{
    if (n == 0) return true;
    return length() >= n && other.length() >= n && std::memcmp(data(), other.data(), n) == 0;
}

bool cString::equalsN(const char* text, size_t n) const
{
    if (n == 0) return true;
    if (text == nullptr) return false;
    return length() >= n && strnlen(text, n) >= n && std::memcmp(data(), text, n) == 0;
}

bool cString::matchIgnoreCase(const char* text, size_t textLength, size_t n, size_t position) const
{
    if (position > length() || length() - position < n || textLength < n) return false;
    const char* s = data() + position;
    for (size_t i = 0; i < n;) {
        const unsigned char b = byteAt(s, i);
        if (b >= 0x80) {
            if (i + 1 >= n || b != byteAt(text, i) || byteAt(s, i + 1) != byteAt(text, i + 1)) return false;
            i += 2;
        } else {
            if (std::tolower(b) != fold(byteAt(text, i))) return false;
            ++i;
        }
    }
    return true;
}

bool cString::equalsIgnoreCase(const cString& other) const
{
    return length() == other.length() && matchIgnoreCase(other.data(), other.length(), other.length(), 0);
}

bool cString::equalsIgnoreCase(const char* text) const
{
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    return length() == n && matchIgnoreCase(text, n, n, 0);
}

bool cString::startsWithIgnoreCase(const cString& other, size_t n) const
{
    return matchIgnoreCase(other.data(), other.length(), n, 0);
}

bool cString::startsWithIgnoreCase(const char* text, size_t n) const
{
    if (text == nullptr) text = "";
    return matchIgnoreCase(text, strnlen(text, n), n, 0);
}

namespace {

template <class Same>
bool findCharWith(const char* s, size_t length, Same same, size_t* out)
{
    for (size_t i = 0; i < length;) {
        const unsigned char b = byteAt(s, i);
        if (b >= 0x80) {
            if (i + 1 >= length) return false;
            i += 2;
            continue;
        }
        if (same(b)) {
            if (out) *out = i;
            return true;
        }
        ++i;
    }
    return false;
}

}  // namespace

bool cString::findChar(char c, size_t* out) const
{
    const unsigned char want = static_cast<unsigned char>(c);
    return findCharWith(data(), length(), [want](unsigned char b) { return b == want; }, out);
}

bool cString::findCharIgnoreCase(char c, size_t* out) const
{
    const int want = fold(static_cast<unsigned char>(c));
    return findCharWith(data(), length(), [want](unsigned char b) { return std::tolower(b) == want; }, out);
}

bool cString::findIgnoreCase(const char* text, size_t textLength, size_t* out) const
{
    if (textLength > length()) return false;
    for (size_t p = 0; p + textLength <= length(); ++p) {
        if (matchIgnoreCase(text, textLength, textLength, p)) {
            if (out) *out = p;
            return true;
        }
    }
    return false;
}

bool cString::findIgnoreCase(const cString& text, size_t* out) const
{
    return findIgnoreCase(text.data(), text.length(), out);
}

bool cString::findIgnoreCase(const char* text, size_t* out) const
{
    return findIgnoreCase(text ? text : "", text ? std::strlen(text) : 0, out);
}

bool cString::findFirstOf(const char* set, size_t setLength, size_t* out) const
{
    return findCharWith(
        data(), length(), [&](unsigned char b) { return setLength && std::memchr(set, b, setLength) != nullptr; },
        out);
}

bool cString::findFirstOf(const cString& set, size_t* out) const { return findFirstOf(set.data(), set.length(), out); }

bool cString::findFirstOf(const char* set, size_t* out) const
{
    return findFirstOf(set ? set : "", set ? std::strlen(set) : 0, out);
}

bool cString::afterFirstSlash(cString& out) const
{
    size_t slash = 0;
    if (!findChar('/', &slash)) {
        out.clear();
        return true;
    }
    return out.assign(data() + slash + 1, data() + length());
}

// ---- editing -----------------------------------------------------------------

size_t cString::replaceAll(const char* from, size_t fromLength, const char* to, size_t toLength)
{
    const size_t n = length();
    if (fromLength == 0 || n == 0) return n;
    // First pass: the length of the result.
    size_t matches = 0;
    for (size_t p = 0; p < n;) {
        if (matchIgnoreCase(from, fromLength, fromLength, p)) {
            ++matches;
            p += fromLength;
        } else {
            ++p;
        }
    }
    if (matches == 0) return n;
    const size_t total = n - matches * fromLength + matches * toLength;
    if (toLength <= fromLength) {
        // The result is no longer than the text: built in place, the write
        // position never passing the read position.
        char* text = data();
        size_t out = 0;
        for (size_t p = 0; p < n;) {
            if (matchIgnoreCase(from, fromLength, fromLength, p)) {
                if (toLength) std::memmove(text + out, to, toLength);
                out += toLength;
                p += fromLength;
            } else {
                text[out++] = text[p++];
            }
        }
        erase(total, n - total);
        return length();
    }
    // One exactly sized block, filled and then swapped in.
    cString result(heap());
    if (!result.insertFill(0, total, 0)) return n;
    char* out = result.data();
    for (size_t p = 0; p < n;) {
        if (matchIgnoreCase(from, fromLength, fromLength, p)) {
            std::memcpy(out, to, toLength);
            out += toLength;
            p += fromLength;
        } else {
            *out++ = data()[p++];
        }
    }
    *this = std::move(result);
    return length();
}

size_t cString::replaceAll(const cString& from, const cString& to)
{
    if (&to == this || &from == this) {
        const cString f(from, heap());
        const cString t(to, heap());
        if (f.length() != from.length() || t.length() != to.length()) return length();
        return replaceAll(f.data(), f.length(), t.data(), t.length());
    }
    return replaceAll(from.data(), from.length(), to.data(), to.length());
}

size_t cString::replaceAll(const char* from, const char* to)
{
    if (from == nullptr) return length();
    if (to == nullptr) to = "";
    return replaceAll(from, std::strlen(from), to, std::strlen(to));
}
