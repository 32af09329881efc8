#pragma once
// The non-scalar kinds of serializable values:
//
//   registered name        held type                      archived form
//   "sys::String"          lib::HashedString              the text (writeString / readString)
//   "sys::StdString"       sys::StdString                 the text
//   "sys::MetaParam"       lib::MetaParam                 the parameter-set form
//   "cVec3"                Hw::cVec3                      x, y, z (reset to 0, 0, 0)
//   "cVec4"                Hw::cVec4                      x, y, z (reset to 0, 0, 0, 1); w not archived
//   "sys::Vec4w"           sys::Vec4w                     x, y, z, w (reset to 0, 0, 0, 1); w may be missing
//   "sys::Angle"           sys::Angle                     one float
//   "sys::AngleVec3"       sys::AngleVec3                 three floats
//   "sys::AngleVec4"       sys::AngleVec4                 the first three floats
//   "eObjId"               sys::ObjIdValue                the object id's name (serializeObjId)
//   "DynamicIntArray"      lib::DynamicIntArray           "size", then one "value" per element
//   "DynamicVec3Array"     lib::DynamicVec3Array          "size", then one "value" (a cVec3) per element
//   "DynamicStringArray"   lib::DynamicStringArray        "size", then one "value" (a string) per element
//
// The two string kinds convert to and from text raw (no quoting); every other
// kind through the text archives.
#include <string>

#include "lib/serialize/MetaParam.h"
#include "lib/serialize/ScalarValues.h"
#include "lib/serialize/SerializableAny.h"
#include "lib/serialize/ValueTypes.h"
#include "lib/string/HashedString.h"
#include "lib/string/StringSystem.h"
#include "system/container/Allocators.h"
#include "system/container/Array.h"
#include "system/math/Types.h"

namespace sys {
using StdString = std::basic_string<char, std::char_traits<char>, StringSystem::StdAllocator<char>>;
}

namespace lib {
using DynamicIntArray = DynamicArray<int, sys::GlobalAllocator>;
using DynamicVec3Array = DynamicArray<Hw::cVec3, sys::GlobalAllocator>;
using DynamicStringArray = DynamicArray<HashedString<>, sys::GlobalAllocator>;
}  // namespace lib

namespace lib::sany_detail {

template <>
struct ValueKind<HashedString<>> {
    static constexpr const char* kName = "sys::String";
    static bool serialize(Archive& archive, HashedString<>& value);
    static bool writeText(HashedString<>& value, Array<char>& out);
    static bool readText(HashedString<>& value, const char* text);
};

template <>
struct ValueKind<sys::StdString> {
    static constexpr const char* kName = "sys::StdString";
    static bool serialize(Archive& archive, sys::StdString& value);
    static bool writeText(sys::StdString& value, Array<char>& out);
    static bool readText(sys::StdString& value, const char* text);
    // Copies that cannot be allocated leave the destination empty.
    static void copy(sys::StdString& to, const sys::StdString& from);
    static void move(sys::StdString& to, sys::StdString& from) { to.swap(from); }
};

template <>
struct ValueKind<MetaParam> {
    static constexpr const char* kName = "sys::MetaParam";
    static bool serialize(Archive& archive, MetaParam& value) { return value.serialize(archive); }
};

template <>
struct ValueKind<Hw::cVec3> {
    static constexpr const char* kName = "cVec3";
    static bool serialize(Archive& archive, Hw::cVec3& value);
};

template <>
struct ValueKind<Hw::cVec4> {
    static constexpr const char* kName = "cVec4";
    static bool serialize(Archive& archive, Hw::cVec4& value);
};

template <>
struct ValueKind<sys::Vec4w> {
    static constexpr const char* kName = "sys::Vec4w";
    static bool serialize(Archive& archive, sys::Vec4w& value);
};

template <>
struct ValueKind<sys::Angle> {
    static constexpr const char* kName = "sys::Angle";
    static bool serialize(Archive& archive, sys::Angle& value) { return archive.serialize(value.value); }
};

template <>
struct ValueKind<sys::AngleVec3> {
    static constexpr const char* kName = "sys::AngleVec3";
    static bool serialize(Archive& archive, sys::AngleVec3& value);
};

template <>
struct ValueKind<sys::AngleVec4> {
    static constexpr const char* kName = "sys::AngleVec4";
    static bool serialize(Archive& archive, sys::AngleVec4& value);
};

template <>
struct ValueKind<sys::ObjIdValue> {
    static constexpr const char* kName = "eObjId";
    static bool serialize(Archive& archive, sys::ObjIdValue& value);
};

template <>
struct ValueKind<DynamicIntArray> {
    static constexpr const char* kName = "DynamicIntArray";
    static bool serialize(Archive& archive, DynamicIntArray& value);
    static void copy(DynamicIntArray& to, const DynamicIntArray& from);
    static void move(DynamicIntArray& to, DynamicIntArray& from) { to.swap(from); }
};

template <>
struct ValueKind<DynamicVec3Array> {
    static constexpr const char* kName = "DynamicVec3Array";
    static bool serialize(Archive& archive, DynamicVec3Array& value);
    static void copy(DynamicVec3Array& to, const DynamicVec3Array& from);
    static void move(DynamicVec3Array& to, DynamicVec3Array& from) { to.swap(from); }
};

template <>
struct ValueKind<DynamicStringArray> {
    static constexpr const char* kName = "DynamicStringArray";
    static bool serialize(Archive& archive, DynamicStringArray& value);
    static void copy(DynamicStringArray& to, const DynamicStringArray& from);
    static void move(DynamicStringArray& to, DynamicStringArray& from) { to.swap(from); }
};

}  // namespace lib::sany_detail
