#pragma once
// An input archive whose values are the space-separated tokens of a text:
// the node-structured archives (binary XML, text XML) point the embedded text
// archive at the value text of the node they stand on and read every value
// through it. The 8-bit values are read as an int whose low byte is kept.
#include "lib/archive/TextArchive.h"

namespace lib {

class TextValueInputArchive : public InputArchive {
public:
    using InputArchive::serialize;

    TextValueInputArchive() : InputArchive(0) {}

    bool isBinary() const override { return false; }

    bool serialize(f64& value) override { return text_.serialize(value); }
    bool serialize(f32& value) override { return text_.serialize(value); }
    bool serialize(u64& value) override { return text_.serialize(value); }
    bool serialize(i64& value) override { return text_.serialize(value); }
    bool serialize(u32& value) override { return text_.serialize(value); }
    bool serialize(i32& value) override { return text_.serialize(value); }
    bool serialize(u16& value) override { return text_.serialize(value); }
    bool serialize(i16& value) override { return text_.serialize(value); }
    bool serialize(u8& value) override { return readLowByte(value); }
    bool serialize(i8& value) override { return readLowByte(value); }
    bool serialize(bool& value) override { return text_.serialize(value); }
    bool readString(Array<char>* out) override { return text_.readString(out); }

protected:
    InputTextArchive<const char*, 32> text_;

private:
    // False (value unchanged) when the int cannot be read.
    template <class Byte>
    bool readLowByte(Byte& value)
    {
        i32 v = 0;
        if (!text_.serialize(v)) return false;
        value = static_cast<Byte>(v);
        return true;
    }
};

}  // namespace lib
