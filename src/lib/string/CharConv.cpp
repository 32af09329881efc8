#include "lib/string/CharConv.h"

#include "lib/text/Multibyte.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace lib {
namespace {

// One converter per direction, opened on first use and kept for the run.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    // Converts `inLength` bytes; returns the bytes written, or -1 when the
    // input is not one complete convertible character or does not fit.
    int convert(const char* in, size_t inLength, char* out, size_t outRoom)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return -1;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        size_t srcLeft = inLength;
        size_t dstLeft = outRoom;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) return -1;
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return -1;
        return static_cast<int>(dst - out);
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

Converter& toAnsi()
{
    static Converter c("CP932", "UTF-8");
    return c;
}

Converter& fromAnsi()
{
    static Converter c("UTF-8", "CP932");
    return c;
}

}  // namespace

uint32_t utf8SequenceLength(uint8_t b) { return b >= 0xFE ? 0 : uint32_t(utf8CharBytes(b)); }

bool utf8CharToAnsi(uint32_t* outLength, char* outBytes, uint32_t* outSequenceLength, const char* text)
{
    if (outLength) *outLength = 0;
    if (text == nullptr || text[0] == 0) return false;
    const uint32_t length = utf8SequenceLength(static_cast<uint8_t>(text[0]));
    if (outSequenceLength) *outSequenceLength = length;
    if (length == 0) return false;
    if (length == 1) {
        outBytes[0] = text[0];
        if (outLength) *outLength = 1;
        return true;
    }
    // Never read past the terminator of a cut sequence.
    uint32_t present = 1;
    while (present < length && text[present] != 0) ++present;
    int written = -1;
    if (present == length) written = toAnsi().convert(text, length, outBytes, 2);
    if (written <= 0) {
        // What the system conversion gives for a character it cannot map.
        outBytes[0] = '?';
        written = 1;
    }
    if (outLength) *outLength = static_cast<uint32_t>(written);
    return true;
}

bool ansiCharToUtf8(uint32_t* outLength, char* outBytes, uint32_t* outSequenceLength, const char* text)
{
    if (outLength) *outLength = 0;
    if (text == nullptr || text[0] == 0) return false;
    const uint8_t b = static_cast<uint8_t>(text[0]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
        if (outSequenceLength) *outSequenceLength = 2;
        if (text[1] == 0) return false;
        const int written = fromAnsi().convert(text, 2, outBytes, 6);
        if (written <= 0) return false;
        if (outLength) *outLength = static_cast<uint32_t>(written);
        return true;
    }
    outBytes[0] = text[0];
    if (outSequenceLength) *outSequenceLength = 1;
    if (outLength) *outLength = 1;
    return true;
}

uint32_t utf8DecodeChar(const char* text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint32_t b = p[0];
    if (b < 0x80) return b;
    const uint32_t second = p[1];
    if ((b & 0xE0) == 0xC0) return ((b & 0x3F) << 6) | (second & 0x3F);
    const uint32_t third = second != 0 ? p[2] : 0;
    return ((b & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F);
}

uint32_t utf8DecodeCharToBytes(uint8_t* outPair, const char* text)
{
    const uint32_t code = utf8DecodeChar(text);
    outPair[0] = static_cast<uint8_t>(code >> 8);
    outPair[1] = static_cast<uint8_t>(code);
    return code;
}

uint32_t utf8EncodeChar(char* out, uint32_t code)
{
    const uint32_t c = code & 0xFFFF;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c <= 0x7FF) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

uint32_t utf8EncodeCharFromBytes(char* out, const uint8_t* pair)
{
    return utf8EncodeChar(out, (static_cast<uint32_t>(pair[0]) << 8) | pair[1]);
}

}  // namespace lib
