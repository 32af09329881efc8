#include "lib/string/StringSystem.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace sys {
namespace {

constexpr size_t kRecordHeader = sizeof(StringSystem::Record);

alignas(StringSystem) unsigned char gStorage[sizeof(StringSystem)];

}  // namespace

StringSystem::StringSystem()
{
    // The program-wide lock is set up before any other code runs.
    lock_.initialize();
}

StringSystem& StringSystem::instance()
{
    // Built on first use and never destroyed: hashed strings held by static
    // objects may be released after every other static is gone.
    static StringSystem* system = new (gStorage) StringSystem();
    return *system;
}

bool StringSystem::setup()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    if (stringHeapExists_) return false;
    if (!stringHeap_.create(kStringHeapSize, &Hw::cHeapGlobal::GetInstance(), kStringHeapName)) return false;
    stringHeapExists_ = true;
    return true;
}

void StringSystem::shutdown()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    clearTable();
    if (stringHeapExists_) stringHeap_.destroy();
    stringHeapExists_ = false;
}

void* StringSystem::allocateString(size_t size)
{
    if (!stringHeapExists_) return nullptr;
    return stringHeap_.allocate(size, 4);
}

void StringSystem::freeString(void* block)
{
    if (!stringHeapExists_ || block == nullptr) return;
    Hw::deallocate(block);
}

bool StringSystem::setupMetaParam()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    if (metaParamHeapExists_) return false;
    if (!metaParamHeap_.create(kMetaParamHeapSize, &Hw::cHeapGlobal::GetInstance(), kMetaParamHeapName))
        return false;
    metaParamHeapExists_ = true;
    return true;
}

void StringSystem::shutdownMetaParam()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    if (metaParamHeapExists_) metaParamHeap_.destroy();
    metaParamHeapExists_ = false;
}

void* StringSystem::allocateMetaParam(size_t size)
{
    if (!metaParamHeapExists_) return nullptr;
    return metaParamHeap_.allocate(size, 32);
}

void StringSystem::freeMetaParam(void* block)
{
    if (!metaParamHeapExists_ || block == nullptr) return;
    Hw::deallocate(block);
}

StringSystem::Record* StringSystem::intern(uint32_t hash, const char* text, uint32_t length)
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    auto it = table_.lower_bound(hash);
    if (it != table_.end() && it->first == hash) {
        Record* record = it->second;
        if (std::strlen(record->text) != length || std::memcmp(record->text, text, length) != 0) {
            ++collisions_;
            std::fprintf(stderr, "sys::String: hash collision 0x%08X: \"%s\" shares the record of \"%s\"\n", hash,
                         text, record->text);
        }
        ++record->refCount;
        return record;
    }
    void* block = allocateString(kRecordHeader + length + 1);
    if (block == nullptr) return nullptr;
    auto* record = static_cast<Record*>(block);
    char* copy = static_cast<char*>(block) + kRecordHeader;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    record->hash = hash;
    record->text = copy;
    record->refCount = 1;
    table_.emplace_hint(it, hash, record);
    return record;
}

bool StringSystem::release(Record* record)
{
    if (record == nullptr) return false;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    // After shutdown the table is empty and the record already freed.
    if (table_.empty()) return false;
    if (record->refCount-- == 1) {
        table_.erase(record->hash);
        freeString(record);
    }
    return true;
}

void StringSystem::addRef(Record* record)
{
    if (record == nullptr) return;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    ++record->refCount;
}

size_t StringSystem::recordCount()
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    return table_.size();
}

void StringSystem::clearTable()
{
    for (auto& [hash, record] : table_) freeString(record);
    table_.clear();
}

}  // namespace sys
