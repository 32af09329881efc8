#pragma once
// The twelve scalar kinds of serializable values. Each hands its value to the
// archive's operation of its type; char and signed char share the signed
// 8-bit operation, so a char is a number, never a character.
//
//   type                 id  registered name        text written
//   bool                  1  "bool"                 "1" / "0"
//   char                  2  "char"                 "%d"
//   signed char           3  "signed char"          "%d"
//   unsigned char         4  "unsigned char"        "0x%x"
//   short                 5  "short"                "%d"
//   unsigned short        6  "unsigned short"       "0x%x"
//   int                   7  "int"                  "%d"
//   unsigned int          8  "unsigned int"         "0x%x"
//   long long             9  "long long"            "%lld"
//   unsigned long long   10  "unsigned long long"   "0x%llx"
//   float                11  "float"                "%f", trimmed
//   double               12  "double"               "%f", trimmed
#include <type_traits>

#include "lib/archive/Archive.h"
#include "lib/serialize/SerializableAny.h"

namespace lib::sany_detail {

// The archive operation of a scalar type: the reference the archive takes.
template <class T, class ArchiveType>
struct ScalarKind {
    static bool serialize(Archive& archive, T& value) { return archive.serialize(reinterpret_cast<ArchiveType&>(value)); }
};

#define QTX_SCALAR_KIND(T, ArchiveType, NAME)          \
    template <>                                        \
    struct ValueKind<T> : ScalarKind<T, ArchiveType> { \
        static constexpr const char* kName = NAME;     \
    }
QTX_SCALAR_KIND(bool, bool, "bool");
QTX_SCALAR_KIND(char, i8, "char");
QTX_SCALAR_KIND(signed char, i8, "signed char");
QTX_SCALAR_KIND(unsigned char, u8, "unsigned char");
QTX_SCALAR_KIND(short, i16, "short");
QTX_SCALAR_KIND(unsigned short, u16, "unsigned short");
QTX_SCALAR_KIND(int, i32, "int");
QTX_SCALAR_KIND(unsigned int, u32, "unsigned int");
QTX_SCALAR_KIND(long long, i64, "long long");
QTX_SCALAR_KIND(unsigned long long, u64, "unsigned long long");
QTX_SCALAR_KIND(float, f32, "float");
QTX_SCALAR_KIND(double, f64, "double");
#undef QTX_SCALAR_KIND

template <class T>
concept ScalarValue = (std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                       std::is_same_v<T, unsigned char> || std::is_same_v<T, short> ||
                       std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
                       std::is_same_v<T, unsigned int> || std::is_same_v<T, long long> ||
                       std::is_same_v<T, unsigned long long> || std::is_same_v<T, float> ||
                       std::is_same_v<T, double>);

}  // namespace lib::sany_detail

namespace lib {

// The serialization function of a scalar: the archive's operation of its
// type. True whatever the operation answered (the archive keeps the failure).
template <sany_detail::ScalarValue T>
bool serialize(Archive& archive, T& value)
{
    sany_detail::ValueKind<T>::serialize(archive, value);
    return true;
}

// Appends the value's token and a zero byte to out (after a space when out
// already holds characters). False when out has no room for either.
template <sany_detail::ScalarValue T>
bool toText(T& value, Array<char>& out)
{
    return sany_detail::writeTextThroughArchive(value, out);
}

// Reads the value from a zero-terminated text through a text archive: one
// token of the type's syntax, followed by a space or the end of the text. The
// value changes only when the read succeeds.
template <sany_detail::ScalarValue T>
bool fromText(T& value, const char* text)
{
    return sany_detail::readTextThroughArchive(value, text);
}

}  // namespace lib
