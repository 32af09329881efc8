#pragma once
// Parameter sets: ordered lists of named values of mixed types. Each entry
// pairs a hashed-string name with a serializable value. A set is itself a
// serializable kind ("sys::MetaParam"), so sets nest.
//
// Archived form: member "count" (unsigned 32-bit), then per entry a member
// "value" holding member "name" (the name's text) and the value's "code" and
// "body". In a text archive: the count in hexadecimal, then per entry the
// name token, the value's code in hexadecimal and the value's own tokens.
#include <cstdint>

#include "lib/serialize/MetaParamSystem.h"
#include "lib/serialize/SerializableAny.h"
#include "lib/string/HashedString.h"
#include "system/container/Array.h"

namespace lib {

template <class Name, class Value>
struct MetaValue {
    Name name;
    Value value;
};

class MetaParam {
public:
    using Value = SerializableAny<sys::MetaParamSystem::Allocator>;
    using Entry = MetaValue<HashedString<sys::StringSystem::Allocator>, Value>;
    using Entries = DynamicArray<Entry, sys::MetaParamSystem::Allocator>;

    MetaParam() = default;
    // Copies every entry into a new array (names shared, values cloned); an
    // allocation failure gives an empty set.
    MetaParam(const MetaParam& other);
    MetaParam(MetaParam&& other) noexcept : entries_(other.entries_) { other.entries_ = nullptr; }
    MetaParam& operator=(const MetaParam& other);
    MetaParam& operator=(MetaParam&& other) noexcept;
    ~MetaParam() { clear(); }

    // Appends a copy of the entry, creating the array when needed. False when
    // the heap has no room.
    bool append(const Entry& entry);
    // Appends name and a copy of value.
    bool append(const char* name, const Value& value);
    // Releases every entry and the array.
    void clear();

    uint32_t size() const { return entries_ ? entries_->size() : 0; }
    Entry& operator[](uint32_t i) { return (*entries_)[i]; }
    const Entry& operator[](uint32_t i) const { return (*entries_)[i]; }
    // The array, or null for a set that never held an entry.
    const Entries* entries() const { return entries_; }

    bool serialize(Archive& archive);

private:
    bool createArray();

    Entries* entries_ = nullptr;
};

}  // namespace lib
