#pragma once
// The archive interface. Every structure that is loaded from a parameter file,
// converted to or from text or held as a typed parameter is walked by one
// serialization function per type that takes an archive: it asks the archive
// which way it runs (isInput) and visits its members in a fixed order.
//
// Protocol of a serialization function:
//  - A named member: beginNode(name, typeId); when that succeeds, the value,
//    then endNode(name, typeId); the member's result is the value's result.
//    When beginNode fails the value is left alone and endNode is not called.
//  - The components of a small compound (x, y, z, w) go through
//    serializeComponentFloat, which wraps them in nodes only for an archive
//    that isNamed (none of ours is).
//  - An input pass may first reset the value to its defaults.
//
// Output through a const value uses the const overloads; an OutputArchive
// forwards them to the non-const ones, so output kinds implement only the
// eleven value operations and writeString.
#include <cstdint>

#include "lib/archive/TypeId.h"

namespace lib {

template <class T>
class Array;

using f64 = double;
using f32 = float;
using u64 = unsigned long long;
using i64 = long long;
using u32 = uint32_t;
using i32 = int32_t;
using u16 = uint16_t;
using i16 = int16_t;
using u8 = uint8_t;
using i8 = signed char;

class Archive {
public:
    explicit Archive(uint32_t word = 0) : word_(word) {}
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // True when the archive reads into values.
    virtual bool isInput() const = 0;
    // True for the binary input archive only.
    virtual bool isBinary() const = 0;
    // Whether component values must be wrapped in named nodes.
    virtual bool isNamed() const { return false; }
    // True when values form one sequence (text, binary, output archives).
    virtual bool isFlat() const { return true; }
    // Enters the member called name; false when it is absent.
    virtual bool beginNode(const char* name, uint32_t typeId)
    {
        (void)name;
        (void)typeId;
        return true;
    }
    // Leaves the member entered last.
    virtual bool endNode(const char* name, uint32_t typeId)
    {
        (void)name;
        (void)typeId;
        return true;
    }

    virtual bool serialize(f64& value) = 0;
    virtual bool serialize(f32& value) = 0;
    virtual bool serialize(u64& value) = 0;
    virtual bool serialize(i64& value) = 0;
    virtual bool serialize(u32& value) = 0;
    virtual bool serialize(i32& value) = 0;
    virtual bool serialize(u16& value) = 0;
    virtual bool serialize(i16& value) = 0;
    virtual bool serialize(u8& value) = 0;
    // char and signed char
    virtual bool serialize(i8& value) = 0;
    virtual bool serialize(bool& value) = 0;

    virtual bool serialize(const f64& value) { return refuse(value); }
    virtual bool serialize(const f32& value) { return refuse(value); }
    virtual bool serialize(const u64& value) { return refuse(value); }
    virtual bool serialize(const i64& value) { return refuse(value); }
    virtual bool serialize(const u32& value) { return refuse(value); }
    virtual bool serialize(const i32& value) { return refuse(value); }
    virtual bool serialize(const u16& value) { return refuse(value); }
    virtual bool serialize(const i16& value) { return refuse(value); }
    virtual bool serialize(const u8& value) { return refuse(value); }
    virtual bool serialize(const i8& value) { return refuse(value); }
    virtual bool serialize(const bool& value) { return refuse(value); }

    // Writes a zero-terminated string (output kinds).
    virtual bool writeString(const char* text)
    {
        (void)text;
        return false;
    }
    // Reads a string into the array and terminates it with a zero byte
    // (input kinds).
    virtual bool readString(Array<char>* out)
    {
        (void)out;
        return false;
    }

    virtual ~Archive() = default;

    // The word given at construction (0 for every kind of this library).
    uint32_t word() const { return word_; }

private:
    template <class T>
    static bool refuse(const T&)
    {
        return false;
    }

    uint32_t word_;
};

// An archive that reads: the const value operations and writeString fail.
class InputArchive : public Archive {
public:
    using Archive::Archive;
    using Archive::serialize;
    bool isInput() const override { return true; }
};

// An archive that writes: the const value operations write the value through
// the non-const ones; readString fails.
class OutputArchive : public Archive {
public:
    using Archive::Archive;
    using Archive::serialize;
    bool isInput() const override { return false; }

    bool serialize(const f64& v) override { return serialize(const_cast<f64&>(v)); }
    bool serialize(const f32& v) override { return serialize(const_cast<f32&>(v)); }
    bool serialize(const u64& v) override { return serialize(const_cast<u64&>(v)); }
    bool serialize(const i64& v) override { return serialize(const_cast<i64&>(v)); }
    bool serialize(const u32& v) override { return serialize(const_cast<u32&>(v)); }
    bool serialize(const i32& v) override { return serialize(const_cast<i32&>(v)); }
    bool serialize(const u16& v) override { return serialize(const_cast<u16&>(v)); }
    bool serialize(const i16& v) override { return serialize(const_cast<i16&>(v)); }
    bool serialize(const u8& v) override { return serialize(const_cast<u8&>(v)); }
    bool serialize(const i8& v) override { return serialize(const_cast<i8&>(v)); }
    bool serialize(const bool& v) override { return serialize(const_cast<bool&>(v)); }
};

}  // namespace lib
