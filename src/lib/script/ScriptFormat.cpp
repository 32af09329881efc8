// printf-style formatting over script stack words.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "lib/script/ScriptContext.h"

namespace lib {

namespace {

constexpr size_t kMaxConversion = 255;  // longer conversions are written as text
constexpr int kMaxWidth = 4096;         // wider fields or precisions too

bool isConversionLetter(char c) { return c != 0 && std::strchr("diouxXcsefgEG", c) != nullptr; }

class Output {
public:
    Output(char* out, size_t size) : out_(out), size_(size) {}
    void put(char c)
    {
        if (pos_ + 1 < size_) out_[pos_++] = c;
    }
    void put(std::string_view s)
    {
        for (char c : s) put(c);
    }
    // snprintf straight into the rest of the buffer.
    template <class... A>
    void format(const char* spec, A... args)
    {
        if (pos_ + 1 >= size_) return;
        int n = std::snprintf(out_ + pos_, size_ - pos_, spec, args...);
        if (n > 0) pos_ += std::min(size_t(n), size_ - pos_ - 1);
    }
    size_t finish()
    {
        if (size_ != 0) out_[pos_] = 0;
        return pos_;
    }

private:
    char* out_;
    size_t size_;
    size_t pos_ = 0;
};

// One directive of a conversion text as the C runtime reads it.
struct Directive {
    std::string_view flags;
    int width = -1;
    int precision = -1;
    int shortness = 0;  // 1 for "h", 2 for "hh"
    char letter = 0;
    size_t length = 0;  // bytes from the "%"
};

// Parses the directive at text[0] == '%'; false for anything the formatter
// does not take.
bool parseDirective(std::string_view text, Directive& d)
{
    size_t i = 1;
    size_t f = i;
    while (i < text.size() && std::strchr("-+ #0'", text[i]) != nullptr && text[i] != 0) ++i;
    d.flags = text.substr(f, i - f);
    auto number = [&](int& out) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return true;
        int v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i++] - '0');
            if (v > kMaxWidth) return false;
        }
        out = v;
        return true;
    };
    if (!number(d.width)) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        d.precision = 0;
        if (!number(d.precision)) return false;
    }
    while (i < text.size() && std::strchr("hlLqjzt", text[i]) != nullptr && text[i] != 0) {
        if (text[i] == 'h') ++d.shortness;
        ++i;
    }
    if (i >= text.size()) return false;
    d.letter = text[i];
    d.length = i + 1;
    return d.letter == '%' || isConversionLetter(d.letter);
}

// Writes one conversion text with its argument the way the C runtime would,
// or the text itself when it holds anything the formatter does not take.
void writeConversion(Output& out, std::string_view spec, uint32_t word, double real, const ScriptContext* memory)
{
    // First pass: every directive must be one we take, and at most one may
    // use the argument.
    int users = 0;
    for (size_t i = 0; i < spec.size();) {
        if (spec[i] != '%') {
            ++i;
            continue;
        }
        Directive d;
        if (!parseDirective(spec.substr(i), d)) return out.put(spec);
        if (d.letter != '%') ++users;
        i += d.length;
    }
    if (users > 1) return out.put(spec);

    for (size_t i = 0; i < spec.size();) {
        if (spec[i] != '%') {
            out.put(spec[i++]);
            continue;
        }
        Directive d;
        parseDirective(spec.substr(i), d);
        i += d.length;
        if (d.letter == '%') {
            out.put('%');
            continue;
        }
        char f[48];
        int n = std::snprintf(f, sizeof f, "%%%.*s", int(d.flags.size()), d.flags.data());
        if (d.width >= 0) n += std::snprintf(f + n, sizeof f - n, "%d", d.width);
        if (d.precision >= 0) n += std::snprintf(f + n, sizeof f - n, ".%d", d.precision);
        std::snprintf(f + n, sizeof f - n, "%c", d.letter);
        switch (d.letter) {
        case 'e': case 'f': case 'g': case 'E': case 'G': out.format(f, real); break;
        case 's': {
            const char* text = memory != nullptr ? memory->text(word) : nullptr;
            out.format(f, text != nullptr ? text : "(null)");
            break;
        }
        case 'c': out.format(f, int(word)); break;
        case 'd': case 'i': {
            int v = int32_t(word);
            if (d.shortness == 1) v = int16_t(word);
            if (d.shortness >= 2) v = int8_t(word);
            out.format(f, v);
            break;
        }
        default: {
            unsigned v = word;
            if (d.shortness == 1) v = uint16_t(word);
            if (d.shortness >= 2) v = uint8_t(word);
            out.format(f, v);
            break;
        }
        }
    }
}

}  // namespace

size_t formatScriptText(char* out, size_t outSize, const char* format, const uint32_t* args, size_t argCount,
                        const ScriptContext* memory)
{
    Output o(out, outSize);
    size_t next = 0;
    auto argWord = [&]() -> uint32_t {
        uint32_t w = next < argCount && args != nullptr ? args[next] : 0;
        ++next;
        return w;
    };
    for (const char* p = format; p != nullptr && *p != 0;) {
        if (*p != '%') {
            o.put(*p++);
            continue;
        }
        const char* q = p + 1;
        while (*q != 0 && !isConversionLetter(*q)) ++q;
        if (*q == 0) break;  // the format ends inside a conversion
        std::string_view spec(p, size_t(q - p) + 1);
        p = q + 1;
        uint32_t word = 0;
        double real = 0.0;
        if (std::strchr("efgEG", *q) != nullptr) {
            uint32_t w[2] = {argWord(), argWord()};
            std::memcpy(&real, w, 8);
        } else {
            word = argWord();
        }
        if (spec.size() > kMaxConversion) {
            o.put(spec);
        } else {
            writeConversion(o, spec, word, real, memory);
        }
    }
    return o.finish();
}

}  // namespace lib
