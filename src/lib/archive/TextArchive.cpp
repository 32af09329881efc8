#include "lib/archive/TextArchive.h"

#include <cstdio>
#include <cstring>

#include "lib/text/Multibyte.h"
#include "lib/text/NumberText.h"
#include "system/container/Array.h"

namespace lib {

namespace {

// The first byte of a double-byte Shift-JIS character.
inline bool isLeadByte(char c) { return sjisCharBytes(static_cast<uint8_t>(c)) == 2; }

}  // namespace

// ---- input ----

InputTextArchive<const char*, 32>::InputTextArchive(const char* text) : InputArchive(0)
{
    if (text) reset(text, text + std::strlen(text));
}

InputTextArchive<const char*, 32>::InputTextArchive(const char* begin, const char* end) : InputArchive(0)
{
    reset(begin, end);
}

void InputTextArchive<const char*, 32>::reset(const char* begin, const char* end)
{
    begin_ = begin;
    end_ = begin ? end : nullptr;
    cursor_ = begin;
    failed_ = false;
}

void InputTextArchive<const char*, 32>::skipSpaces()
{
    while (cursor_ < end_ && *cursor_ == ' ') ++cursor_;
}

bool InputTextArchive<const char*, 32>::finishToken(const char* stop)
{
    if (stop < end_) {
        if (*stop != ' ') return false;
        ++stop;
    }
    cursor_ = stop;
    return true;
}

bool InputTextArchive<const char*, 32>::readInteger(int64_t* out)
{
    skipSpaces();
    int64_t v = 0;
    const char* stop = parseInteger(&v, cursor_, end_);
    if (stop == nullptr || !finishToken(stop)) return false;
    *out = v;
    return true;
}

bool InputTextArchive<const char*, 32>::readReal(double* out)
{
    skipSpaces();
    double v = 0.0;
    const char* stop = parseReal(&v, cursor_, end_);
    if (stop == nullptr || !finishToken(stop)) return false;
    *out = v;
    return true;
}

bool InputTextArchive<const char*, 32>::serialize(f64& value)
{
    double v;
    if (!readReal(&v)) return false;
    value = v;
    return !failed_;
}

bool InputTextArchive<const char*, 32>::serialize(f32& value)
{
    double v;
    if (!readReal(&v)) return false;
    value = static_cast<float>(v);
    return !failed_;
}

namespace {
template <class T>
bool storeInteger(bool read, int64_t v, T& value, bool failed)
{
    if (!read) return false;
    value = static_cast<T>(static_cast<uint64_t>(v));
    return !failed;
}
}  // namespace

bool InputTextArchive<const char*, 32>::serialize(u64& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(i64& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(u32& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(i32& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(u16& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(i16& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(u8& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(i8& value)
{
    int64_t v = 0;
    const bool ok = readInteger(&v);
    return storeInteger(ok, v, value, failed_);
}

bool InputTextArchive<const char*, 32>::serialize(bool& value)
{
    int64_t v = 0;
    if (!readInteger(&v)) return false;
    value = v != 0;
    return !failed_;
}

bool InputTextArchive<const char*, 32>::readString(Array<char>* out)
{
    bool overflow = false;
    auto append = [&](char c) {
        if (out != nullptr && !overflow && !out->pushBack(c)) overflow = true;
    };

    skipSpaces();
    if (cursor_ < end_ && *cursor_ == '"') {
        ++cursor_;
        for (;;) {
            if (cursor_ >= end_) {
                failed_ = true;
                break;
            }
            const char c = *cursor_++;
            if (c == '"') break;
            if (c == '\\' || isLeadByte(c)) {
                // An escaped byte, or the second byte of a double-byte
                // character, is taken as it is.
                if (c != '\\') append(c);
                if (cursor_ >= end_) {
                    failed_ = true;
                    break;
                }
                append(*cursor_++);
                continue;
            }
            append(c);
        }
    } else {
        while (cursor_ < end_ && *cursor_ != ' ' && !failed_) append(*cursor_++);
    }
    append('\0');
    return out != nullptr && !overflow && !failed_;
}

// ---- output ----

void OutputTextArchive<Array<char>, 32>::put(char c)
{
    if (failed_) return;
    if (target_ == nullptr || !target_->pushBack(c)) failed_ = true;
}

void OutputTextArchive<Array<char>, 32>::separate()
{
    if (target_ != nullptr && target_->data() != nullptr && target_->size() != 0) put(' ');
}

bool OutputTextArchive<Array<char>, 32>::writeToken(const char* token)
{
    separate();
    for (const char* p = token; *p && !failed_; ++p) put(*p);
    return !failed_;
}

namespace {

// Formats a fraction as "%f" and removes the zeros at the end of the
// fraction. 1,024 bytes hold every double in this form.
void formatReal(char (&buffer)[1024], double v)
{
    std::snprintf(buffer, sizeof buffer, "%f", v);
    trimFractionZeros(buffer);
}

}  // namespace

bool OutputTextArchive<Array<char>, 32>::serialize(f64& value)
{
    char buffer[1024];
    formatReal(buffer, value);
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(f32& value)
{
    char buffer[1024];
    formatReal(buffer, static_cast<double>(value));
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(u64& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "0x%llx", value);
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(i64& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(u32& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(value));
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(i32& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(u16& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(value));
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(i16& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(u8& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(value));
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(i8& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return writeToken(buffer);
}

bool OutputTextArchive<Array<char>, 32>::serialize(bool& value) { return writeToken(value ? "1" : "0"); }

bool OutputTextArchive<Array<char>, 32>::writeString(const char* text)
{
    if (text == nullptr) text = "";
    separate();

    // Quoting is needed for the empty string and for a space or a double
    // quote among the single-byte characters.
    bool quote = *text == '\0';
    for (const char* p = text; *p && !quote; ++p) {
        if (isLeadByte(*p)) {
            if (p[1] == '\0') break;
            ++p;
            continue;
        }
        if (*p == ' ' || *p == '"') quote = true;
    }
    if (!quote) {
        for (const char* p = text; *p && !failed_; ++p) put(*p);
        return !failed_;
    }

    put('"');
    for (const char* p = text; *p && !failed_; ++p) {
        if (isLeadByte(*p)) {
            put(*p);
            if (p[1] == '\0') break;
            put(*++p);
            continue;
        }
        if (*p == '"' || *p == '\\') put('\\');
        put(*p);
    }
    put('"');
    return !failed_;
}

}  // namespace lib
