#include "lib/serialize/ValueKinds.h"

#include <cstring>
#include <new>

#include "lib/archive/ArchiveHelpers.h"
#include "lib/archive/InputBxmArchive.h"
#include "lib/archive/TypeId.h"

namespace lib::sany_detail {

namespace {

// Appends the raw characters and a zero byte; false at the first one that
// does not fit.
bool appendRaw(const char* text, size_t length, Array<char>& out)
{
    for (size_t i = 0; i < length; ++i)
        if (!out.pushBack(text[i])) return false;
    return out.pushBack('\0');
}

// Reads a string token whole (the array grows as needed).
bool readToken(Archive& archive, DynamicArray<char, sys::StringSystem::Allocator>& buffer)
{
    buffer.reserve(1024);
    return archive.readString(&buffer);
}

// Reserving more than this up front is left to growth, so that a damaged
// count cannot ask for a huge block before any element has been read.
constexpr uint32_t kMaxReserve = 1024;
// Missing elements are appended as defaults, so a damaged count alone could
// make an array of billions of elements; counts above this are refused.
constexpr uint32_t kMaxElements = 1u << 20;

// The array kinds' form: "size" (written signed, read unsigned), then one
// "value" per element. Input appends an element for every counted one, read
// or not, each read into a fresh value-initialised temporary; it ends with
// false when the count is above kMaxElements (the array stays empty) or an
// element cannot be appended (no room).
template <class T, class ReadElement>
bool serializeArray(Archive& archive, DynamicArray<T, sys::GlobalAllocator>& array, uint32_t elementTypeId,
                    ReadElement element)
{
    if (!archive.isInput()) {
        int32_t count = int32_t(array.size());
        if (archive.beginNode("size", getTypeId<int>())) {
            archive.serialize(count);
            archive.endNode("size", getTypeId<int>());
        }
        for (uint32_t i = 0; i < array.size(); ++i) {
            if (!archive.beginNode("value", elementTypeId)) return false;
            const bool ok = element(archive, array[i]);
            archive.endNode("value", elementTypeId);
            if (!ok) return false;
        }
        return true;
    }

    uint32_t count = 0;
    serializeNamedU32(archive, "size", &count);
    array.clear();
    if (count > kMaxElements) return false;
    array.reserve(count < kMaxReserve ? count : kMaxReserve);
    for (uint32_t i = 0; i < count; ++i) {
        T temp{};
        if (archive.beginNode("value", elementTypeId)) {
            element(archive, temp);
            archive.endNode("value", elementTypeId);
        }
        if (!array.pushBack(temp)) return false;
    }
    return true;
}

template <class T>
void copyArray(DynamicArray<T, sys::GlobalAllocator>& to, const DynamicArray<T, sys::GlobalAllocator>& from)
{
    to.clear();
    to.reserve(from.size());
    for (const T& element : from)
        if (!to.pushBack(element)) return;
}

}  // namespace

// ---- strings ----

bool ValueKind<HashedString<>>::serialize(Archive& archive, HashedString<>& value)
{
    return serializeString(archive, value);
}

bool ValueKind<HashedString<>>::writeText(HashedString<>& value, Array<char>& out)
{
    const char* text = value.c_str();
    return appendRaw(text, std::strlen(text), out);
}

bool ValueKind<HashedString<>>::readText(HashedString<>& value, const char* text)
{
    value = text;
    return true;
}

bool ValueKind<sys::StdString>::serialize(Archive& archive, sys::StdString& value)
{
    if (!archive.isInput()) return archive.writeString(value.c_str());
    DynamicArray<char, sys::StringSystem::Allocator> buffer;
    if (!readToken(archive, buffer)) return false;
    return readText(value, buffer.data());
}

bool ValueKind<sys::StdString>::writeText(sys::StdString& value, Array<char>& out)
{
    return appendRaw(value.data(), value.size(), out);
}

bool ValueKind<sys::StdString>::readText(sys::StdString& value, const char* text)
{
    try {
        value = text ? text : "";
    } catch (const std::bad_alloc&) {
        return false;  // the string heap has no room
    }
    return true;
}

void ValueKind<sys::StdString>::copy(sys::StdString& to, const sys::StdString& from)
{
    try {
        to = from;
    } catch (const std::bad_alloc&) {
        to.clear();
    }
}

// ---- vectors and angles ----

bool ValueKind<Hw::cVec3>::serialize(Archive& archive, Hw::cVec3& value) { return serializeVec3(archive, &value.x); }

bool ValueKind<Hw::cVec4>::serialize(Archive& archive, Hw::cVec4& value) { return serializeVec4(archive, &value.x); }

bool ValueKind<sys::Vec4w>::serialize(Archive& archive, sys::Vec4w& value)
{
    if (archive.isInput()) value = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!serializeComponentFloat(archive, "x", &value.x) || !serializeComponentFloat(archive, "y", &value.y) ||
        !serializeComponentFloat(archive, "z", &value.z))
        return false;
    serializeComponentFloat(archive, "w", &value.w);  // may be missing
    return true;
}

bool ValueKind<sys::AngleVec3>::serialize(Archive& archive, sys::AngleVec3& value)
{
    return archive.serialize(value.x) && archive.serialize(value.y) && archive.serialize(value.z);
}

bool ValueKind<sys::AngleVec4>::serialize(Archive& archive, sys::AngleVec4& value)
{
    return archive.serialize(value.x) && archive.serialize(value.y) && archive.serialize(value.z);
}

bool ValueKind<sys::ObjIdValue>::serialize(Archive& archive, sys::ObjIdValue& value)
{
    return sys::serializeObjId(archive, value.id);
}

// ---- arrays ----

bool ValueKind<DynamicIntArray>::serialize(Archive& archive, DynamicIntArray& value)
{
    return serializeArray(archive, value, getTypeId<int>(), [](Archive& a, int& e) { return a.serialize(e); });
}

void ValueKind<DynamicIntArray>::copy(DynamicIntArray& to, const DynamicIntArray& from) { copyArray(to, from); }

bool ValueKind<DynamicVec3Array>::serialize(Archive& archive, DynamicVec3Array& value)
{
    return serializeArray(archive, value, getTypeId<Hw::cVec3>(),
                          [](Archive& a, Hw::cVec3& e) { return serializeVec3(a, &e.x); });
}

void ValueKind<DynamicVec3Array>::copy(DynamicVec3Array& to, const DynamicVec3Array& from) { copyArray(to, from); }

bool ValueKind<DynamicStringArray>::serialize(Archive& archive, DynamicStringArray& value)
{
    return serializeArray(archive, value, getTypeId<HashedString<>>(),
                          [](Archive& a, HashedString<>& e) { return serializeString(a, e); });
}

void ValueKind<DynamicStringArray>::copy(DynamicStringArray& to, const DynamicStringArray& from)
{
    copyArray(to, from);
}

}  // namespace lib::sany_detail
