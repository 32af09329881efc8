#pragma once
// Serializable values: a typed value of any registered type behind one
// interface, so that parameter sets can hold values of mixed types, copy
// them, convert them to and from text and pass them through any archive.
//
//  - SerializableAnyImpl: the interface; it knows its type id.
//  - SerializableAnyImplT<T>: holds one T. What a T does (its archived form,
//    its text form, its registered name) is ValueKind<T>.
//  - SerializableAny<Alloc>: owns one implementation object, allocated
//    through Alloc (the "sys::MetaParam" heap), or nothing.
//
// Archived form of a SerializableAny: member "code" (the CRC-32 of the held
// type's registered name; 0 for an empty holder), then member "body" with the
// value's own form. On input the code selects the type record of the registry
// whose create function builds the new holder.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "lib/archive/Archive.h"
#include "lib/archive/TextArchive.h"
#include "lib/serialize/TypeRegistry.h"
#include "system/container/Array.h"

namespace lib::sany_detail {

// What a held type does; specialised for every registered type:
//   static constexpr const char* kName;             the registered name
//   static bool serialize(Archive&, T&);            the archived form
//   static bool writeText(T&, Array<char>&);        optional, see below
//   static bool readText(T&, const char*);          optional
//   static void copy(T& to, const T& from);         optional (default =)
//   static void move(T& to, T& from);               optional (default = move)
template <class T>
struct ValueKind;

class SerializableAnyImpl {
public:
    explicit SerializableAnyImpl(uint32_t typeId) : typeId_(typeId) {}
    SerializableAnyImpl& operator=(const SerializableAnyImpl&) = delete;
    virtual ~SerializableAnyImpl() = default;

    virtual void* getValuePtr() = 0;
    // Copies this object (same type id and value) into memory of getSize()
    // bytes; returns memory, or null for null memory.
    virtual void* cloneTo(void* memory) const = 0;
    // The bytes an object of this kind occupies.
    virtual uint32_t getSize() const = 0;
    virtual bool serialize(Archive& archive) = 0;
    // Appends the value's text and a zero byte.
    virtual bool writeText(Array<char>& out) = 0;
    // Reads the value from a zero-terminated text.
    virtual bool readText(const char* text) = 0;

    uint32_t getTypeId() const { return typeId_; }

protected:
    SerializableAnyImpl(const SerializableAnyImpl&) = default;

    uint32_t typeId_;
};

// The text forms through the text archives, for kinds that do not give their
// own: the archived form written into / read from a text archive.
template <class T>
bool writeTextThroughArchive(T& value, Array<char>& out)
{
    OutputTextArchive<Array<char>, 32> archive(&out);
    if (!ValueKind<T>::serialize(archive, value)) return false;
    return out.pushBack('\0');
}

template <class T>
bool readTextThroughArchive(T& value, const char* text)
{
    InputTextArchive<const char*, 32> archive(text);
    return ValueKind<T>::serialize(archive, value);
}

template <class K, class T>
concept HasOwnWriteText = requires(T& v, Array<char>& out) { K::writeText(v, out); };
template <class K, class T>
concept HasOwnReadText = requires(T& v, const char* text) { K::readText(v, text); };
template <class K, class T>
concept HasOwnCopy = requires(T& to, const T& from) { K::copy(to, from); };
template <class K, class T>
concept HasOwnMove = requires(T& to, T& from) { K::move(to, from); };

template <class T>
class SerializableAnyImplT final : public SerializableAnyImpl {
public:
    using Kind = ValueKind<T>;

    explicit SerializableAnyImplT(const T& value) : SerializableAnyImpl(lib::getTypeId<T>()), value_()
    {
        copyValue(value_, value);
    }
    // Takes the value over (its source is left valid but unspecified).
    explicit SerializableAnyImplT(T&& value) : SerializableAnyImpl(lib::getTypeId<T>()), value_()
    {
        if constexpr (HasOwnMove<Kind, T>) Kind::move(value_, value);
        else value_ = std::move(value);
    }
    SerializableAnyImplT(const SerializableAnyImplT& other) : SerializableAnyImpl(other), value_()
    {
        copyValue(value_, other.value_);
    }

    void* getValuePtr() override { return &value_; }
    void* cloneTo(void* memory) const override { return memory ? new (memory) SerializableAnyImplT(*this) : nullptr; }
    uint32_t getSize() const override { return uint32_t(sizeof(SerializableAnyImplT)); }
    bool serialize(Archive& archive) override { return Kind::serialize(archive, value_); }
    bool writeText(Array<char>& out) override
    {
        if constexpr (HasOwnWriteText<Kind, T>) return Kind::writeText(value_, out);
        else return writeTextThroughArchive(value_, out);
    }
    bool readText(const char* text) override
    {
        if constexpr (HasOwnReadText<Kind, T>) return Kind::readText(value_, text);
        else return readTextThroughArchive(value_, text);
    }

    T& value() { return value_; }
    const T& value() const { return value_; }

private:
    static void copyValue(T& to, const T& from)
    {
        if constexpr (HasOwnCopy<Kind, T>) Kind::copy(to, from);
        else to = from;
    }

    T value_;
};

// The create function of T's type record: reads a value (starting from a
// value-initialised one) with T's archived form and, when memory is given,
// builds the holder there. True in every case; a failed read shows in the
// archive's own state and leaves the value the read left.
template <class T>
bool createHolder(Archive& archive, void* memory)
{
    T value{};
    ValueKind<T>::serialize(archive, value);
    if (memory) new (memory) SerializableAnyImplT<T>(std::move(value));
    return true;
}

// Holder size of T's record: taken from the holder's own layout.
template <class T>
constexpr uint32_t holderSize()
{
    return uint32_t(sizeof(SerializableAnyImplT<T>));
}

}  // namespace lib::sany_detail

namespace lib {

template <class Alloc>
class SerializableAny {
public:
    using Impl = sany_detail::SerializableAnyImpl;

    SerializableAny() = default;
    SerializableAny(const SerializableAny& other) { copyFrom(other); }
    SerializableAny(SerializableAny&& other) noexcept : impl_(other.impl_) { other.impl_ = nullptr; }
    SerializableAny& operator=(const SerializableAny& other)
    {
        if (this != &other) {
            SerializableAny copy(other);
            std::swap(impl_, copy.impl_);
        }
        return *this;
    }
    SerializableAny& operator=(SerializableAny&& other) noexcept
    {
        if (this != &other) {
            release();
            impl_ = other.impl_;
            other.impl_ = nullptr;
        }
        return *this;
    }
    ~SerializableAny() { release(); }

    // Holds a copy of value (a type with a ValueKind). False, and empty, when
    // the heap has no room.
    template <class T>
    bool set(const T& value)
    {
        release();
        void* memory = alloc_.allocate(sizeof(sany_detail::SerializableAnyImplT<T>), 32);
        if (memory == nullptr) return false;
        impl_ = new (memory) sany_detail::SerializableAnyImplT<T>(value);
        return true;
    }

    // The held T, or null when empty or holding another type.
    template <class T>
    T* get()
    {
        return impl_ && impl_->getTypeId() == lib::getTypeId<T>() ? static_cast<T*>(impl_->getValuePtr()) : nullptr;
    }
    template <class T>
    const T* get() const
    {
        return const_cast<SerializableAny*>(this)->template get<T>();
    }

    // Runs the implementation's destructor and frees its memory.
    void release()
    {
        if (impl_ == nullptr) return;
        impl_->~Impl();
        alloc_.deallocate(impl_);
        impl_ = nullptr;
    }

    bool empty() const { return impl_ == nullptr; }
    // The held type's id; 0 when empty.
    uint32_t getTypeId() const { return impl_ ? impl_->getTypeId() : 0; }
    Impl* impl() { return impl_; }
    const Impl* impl() const { return impl_; }

    bool serialize(Archive& archive)
    {
        const uint32_t codeId = lib::getTypeId<unsigned int>();
        if (!archive.isInput()) {
            uint32_t code = 0;
            if (impl_ != nullptr) {
                code = sany_detail::typeHashOf(impl_->getTypeId());
                if (code == 0) return false;  // not a registered type
            }
            if (!archive.beginNode("code", codeId)) return false;
            const bool written = archive.serialize(code);
            archive.endNode("code", codeId);
            if (!written || impl_ == nullptr) return written;
            const bool body = archive.beginNode("body", kTypeIdNone);
            const bool ok = impl_->serialize(archive);
            if (body) archive.endNode("body", kTypeIdNone);
            return ok;
        }

        uint32_t code = 0;
        if (!archive.beginNode("code", codeId)) return false;
        const bool read = archive.serialize(code);
        archive.endNode("code", codeId);
        if (!read) return false;
        if (code == 0) return true;

        const bool body = archive.beginNode("body", kTypeIdNone);
        const sany_detail::TypeRecord* record = sany_detail::findTypeByHash(code);
        void* memory = nullptr;
        bool created = false;
        if (record != nullptr && record->create != nullptr) {
            memory = alloc_.allocate(record->holderSize, 32);
            created = memory != nullptr && record->create(archive, memory);
        }
        if (created) {
            release();
            impl_ = static_cast<Impl*>(memory);
        } else if (memory != nullptr) {
            alloc_.deallocate(memory);
        }
        if (body) archive.endNode("body", kTypeIdNone);
        return created;
    }

private:
    void copyFrom(const SerializableAny& other)
    {
        if (other.impl_ == nullptr) return;
        void* memory = alloc_.allocate(other.impl_->getSize(), 32);
        if (memory == nullptr) return;  // an allocation failure gives an empty copy
        impl_ = static_cast<Impl*>(other.impl_->cloneTo(memory));
    }

    Impl* impl_ = nullptr;
    [[no_unique_address]] Alloc alloc_;
};

}  // namespace lib
