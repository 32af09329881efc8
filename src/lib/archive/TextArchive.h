#pragma once
// The text archives: values as one line of space-separated tokens and back.
// Member names are not written: beginNode and endNode do nothing, so the text
// of a compound value is its scalar tokens in serialization order.
//
// Tokens:
//  - integers: signed types in decimal ("%d", "%lld"), unsigned types in
//    hexadecimal ("0x%x", "0x%llx"); read back in either form (NumberText.h);
//  - fractions: "%f" with the zeros at the end of the fraction removed;
//  - bool: "1" or "0"; read as an integer, true when not 0;
//  - strings: bare when they hold no space or double quote and are not
//    empty; otherwise in double quotes with a backslash before every double
//    quote and backslash.
// Shift-JIS aware: a byte in 0x81-0x9F or 0xE0-0xEF is a lead byte, and it
// and the byte after it form one character that is never split or escaped.
// Only the byte 0x20 separates tokens.
#include <cstdint>

#include "lib/archive/Archive.h"

namespace lib {

template <class Source, uint32_t N>
class InputTextArchive;
template <class Target, uint32_t N>
class OutputTextArchive;

// Reads tokens from caller-owned text [begin, end); never copies or frees it.
template <>
class InputTextArchive<const char*, 32> : public InputArchive {
public:
    using InputArchive::serialize;

    InputTextArchive() : InputArchive(0) {}
    // Over a zero-terminated text (null: empty).
    explicit InputTextArchive(const char* text);
    // Over [begin, end).
    InputTextArchive(const char* begin, const char* end);

    // Points the archive at new text and clears the failure.
    void reset(const char* begin, const char* end);

    bool isBinary() const override { return false; }

    bool serialize(f64& value) override;
    bool serialize(f32& value) override;
    bool serialize(u64& value) override;
    bool serialize(i64& value) override;
    bool serialize(u32& value) override;
    bool serialize(i32& value) override;
    bool serialize(u16& value) override;
    bool serialize(i16& value) override;
    bool serialize(u8& value) override;
    bool serialize(i8& value) override;
    bool serialize(bool& value) override;
    bool readString(Array<char>* out) override;

    const char* begin() const { return begin_; }
    const char* end() const { return end_; }
    const char* cursor() const { return cursor_; }
    // Set when a quoted string ran past the end; every later read fails.
    bool failed() const { return failed_; }

private:
    // Reads an integer token (integer syntax, 64 bits).
    bool readInteger(int64_t* out);
    bool readReal(double* out);
    void skipSpaces();
    // After a number ending at `stop`: true when it ends the text or a space
    // follows (which is consumed).
    bool finishToken(const char* stop);

    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    const char* cursor_ = nullptr;
    bool failed_ = false;
};

// Appends tokens to a caller-owned character array; never grows it past what
// the array allows and never writes a terminating zero.
template <>
class OutputTextArchive<Array<char>, 32> : public OutputArchive {
public:
    using OutputArchive::serialize;

    explicit OutputTextArchive(Array<char>* target) : OutputArchive(0), target_(target) {}

    bool isBinary() const override { return false; }

    bool serialize(f64& value) override;
    bool serialize(f32& value) override;
    bool serialize(u64& value) override;
    bool serialize(i64& value) override;
    bool serialize(u32& value) override;
    bool serialize(i32& value) override;
    bool serialize(u16& value) override;
    bool serialize(i16& value) override;
    bool serialize(u8& value) override;
    bool serialize(i8& value) override;
    bool serialize(bool& value) override;
    bool writeString(const char* text) override;

    // Set when the array could not take a character; nothing more is written.
    bool failed() const { return failed_; }

private:
    // The separating space before a token when the array holds characters.
    void separate();
    void put(char c);
    bool writeToken(const char* token);

    Array<char>* target_;
    bool failed_ = false;
};

using TextInputArchive = InputTextArchive<const char*, 32>;
using TextOutputArchive = OutputTextArchive<Array<char>, 32>;

}  // namespace lib
