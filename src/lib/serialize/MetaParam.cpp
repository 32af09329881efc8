#include "lib/serialize/MetaParam.h"

#include <new>
#include <utility>

#include "lib/archive/ArchiveHelpers.h"
#include "lib/archive/TypeId.h"

namespace lib {

namespace {

// Reserving more than this up front is left to growth, so that a damaged
// count cannot ask for a huge block before any entry has been read.
constexpr uint32_t kMaxReserve = 1024;

}  // namespace

MetaParam::MetaParam(const MetaParam& other)
{
    for (uint32_t i = 0; i < other.size(); ++i)
        if (!append(other[i])) {
            clear();
            return;
        }
}

MetaParam& MetaParam::operator=(const MetaParam& other)
{
    if (this != &other) {
        MetaParam copy(other);
        std::swap(entries_, copy.entries_);
    }
    return *this;
}

MetaParam& MetaParam::operator=(MetaParam&& other) noexcept
{
    if (this != &other) {
        clear();
        entries_ = other.entries_;
        other.entries_ = nullptr;
    }
    return *this;
}

bool MetaParam::createArray()
{
    if (entries_) return true;
    void* memory = sys::MetaParamSystem::Allocator().allocate(sizeof(Entries), 32);
    if (memory == nullptr) return false;
    entries_ = new (memory) Entries();
    return true;
}

void MetaParam::clear()
{
    if (entries_ == nullptr) return;
    entries_->~Entries();
    sys::MetaParamSystem::Allocator().deallocate(entries_);
    entries_ = nullptr;
}

bool MetaParam::append(const Entry& entry)
{
    if (!createArray()) return false;
    // A value that could not be cloned (no room) is a failed append.
    Entry copy(entry);
    if (copy.value.empty() != entry.value.empty()) return false;
    return entries_->pushBack(copy);
}

bool MetaParam::append(const char* name, const Value& value)
{
    Entry entry;
    entry.name = name;
    entry.value = value;
    return append(entry);
}

bool MetaParam::serialize(Archive& archive)
{
    const uint32_t entryTypeId = getTypeId<Entry>();
    if (!archive.isInput()) {
        uint32_t count = size();
        if (!serializeNamedU32(archive, "count", &count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            Entry& entry = (*entries_)[i];
            if (!archive.beginNode("value", entryTypeId)) return false;
            const bool ok = serializeNamedString(archive, "name", entry.name) && entry.value.serialize(archive);
            archive.endNode("value", entryTypeId);
            if (!ok) return false;
        }
        return true;
    }

    clear();
    uint32_t count = 0;
    if (!serializeNamedU32(archive, "count", &count)) return false;
    if (count == 0) return true;
    if (!createArray()) return false;
    entries_->reserve(count < kMaxReserve ? count : kMaxReserve);
    for (uint32_t i = 0; i < count; ++i) {
        Entry temp;
        bool ok = archive.beginNode("value", entryTypeId);
        if (ok) {
            ok = serializeNamedString(archive, "name", temp.name) && temp.value.serialize(archive);
            archive.endNode("value", entryTypeId);
        }
        // A damaged entry ends the read; the entries before it stay.
        if (!ok || !append(temp)) return false;
    }
    return true;
}

}  // namespace lib
