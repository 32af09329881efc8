#pragma once
// A hashed string: a handle to one shared, reference-counted record per
// CRC-32 value of its text. Equal texts share one record and compare by
// handle; the null string reads as the empty text with hash 0.
#include <cstdint>
#include <cstring>

#include "lib/hash/Crc32.h"
#include "lib/string/StringSystem.h"

namespace lib {

template <class Alloc = sys::StringSystem::Allocator>
class HashedString {
public:
    using Record = typename Alloc::Record;

    HashedString() = default;
    HashedString(const char* text) { assign(text); }
    HashedString(const HashedString& other) : record_(other.record_)
    {
        if (record_) Alloc::addRef(record_);
    }
    HashedString(HashedString&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
    ~HashedString()
    {
        if (record_) Alloc::release(record_);
    }

    HashedString& operator=(const char* text)
    {
        assign(text);
        return *this;
    }
    HashedString& operator=(const HashedString& other)
    {
        if (other.record_) Alloc::addRef(other.record_);
        Record* old = record_;
        record_ = other.record_;
        if (old) Alloc::release(old);
        return *this;
    }
    HashedString& operator=(HashedString&& other) noexcept
    {
        if (this != &other) {
            Record* old = record_;
            record_ = other.record_;
            other.record_ = nullptr;
            if (old) Alloc::release(old);
        }
        return *this;
    }

    // Hash the text, intern it, keep the new record, then release the old
    // one (in this order, so assigning a string its own text keeps it alive).
    // A null text, or one that cannot be interned, gives the null string.
    void assign(const char* text)
    {
        Record* fresh = nullptr;
        if (text != nullptr) {
            const uint32_t length = static_cast<uint32_t>(std::strlen(text));
            fresh = Alloc::intern(CalcCrc32(text, length), text, length);
        }
        Record* old = record_;
        record_ = fresh;
        if (old) Alloc::release(old);
    }

    const char* c_str() const { return record_ ? record_->text : ""; }
    uint32_t hash() const { return record_ ? record_->hash : 0; }
    bool isNull() const { return record_ == nullptr; }
    const Record* record() const { return record_; }

    bool operator==(const HashedString& other) const { return record_ == other.record_; }
    bool operator!=(const HashedString& other) const { return record_ != other.record_; }

private:
    Record* record_ = nullptr;
};

}  // namespace lib
