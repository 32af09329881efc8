#include "system/file/PackageRegistry.h"

#include "system/file/DebugPrint.h"
#include "system/file/FileMemory.h"
#include "system/file/FilePackage.h"

#include <cstring>
#include <new>
#include <string>

namespace Hw::PackageRegistry {

namespace {

struct Record {
    bool used = false;
    const uint8_t* address = nullptr;
    size_t size = 0;
    char name[kMaxNameLength + 1] = {};
};

struct Registry {
    Record* records = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;

    ~Registry() { destroy(); }
    void destroy()
    {
        if (!records) return;
        for (uint32_t i = 0; i < capacity; ++i) records[i].~Record();
        FileMemory::release(records);
        records = nullptr;
        capacity = used = 0;
    }
};

Registry gRegistry;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

const Record* recordHolding(const void* address)
{
    const auto p = reinterpret_cast<uintptr_t>(address);
    for (uint32_t i = 0; i < gRegistry.capacity; ++i) {
        const Record& r = gRegistry.records[i];
        const auto start = reinterpret_cast<uintptr_t>(r.address);
        if (r.used && p >= start && p - start < r.size) return &r;
    }
    return nullptr;
}

}  // namespace

bool create(uint32_t count, cHeap* heap)
{
    if (gRegistry.records || count == 0) return false;
    void* block = FileMemory::allocate(heap, sizeof(Record) * size_t(count), alignof(Record), "FactoryFixed");
    if (!block) return false;
    gRegistry.records = static_cast<Record*>(block);
    for (uint32_t i = 0; i < count; ++i) new (&gRegistry.records[i]) Record();
    gRegistry.capacity = count;
    gRegistry.used = 0;
    return true;
}

void destroy() { gRegistry.destroy(); }
bool isCreated() { return gRegistry.records != nullptr; }
uint32_t capacity() { return gRegistry.capacity; }
uint32_t registeredCount() { return gRegistry.used; }

bool registerPackage(const void* address, size_t size, const char* name)
{
    if (!gRegistry.records || !address || !name || !*name) return false;
    if (std::strlen(name) > kMaxNameLength) {
        debugPrint("PackageRegistry: package name too long [%s]\n", name);
        return false;
    }
    std::string why;
    if (!cFilePackage::validate(address, size, &why)) {
        debugPrint("PackageRegistry: refused package [%s]: %s\n", name, why.c_str());
        return false;
    }
    for (uint32_t i = 0; i < gRegistry.capacity; ++i) {
        Record& r = gRegistry.records[i];
        if (r.used) continue;
        r = Record{};
        r.used = true;
        r.address = static_cast<const uint8_t*>(address);
        r.size = size;
        std::strcpy(r.name, name);
        ++gRegistry.used;
        return true;
    }
    return false;
}

bool unregisterPackage(const void* address)
{
    for (uint32_t i = 0; i < gRegistry.capacity; ++i) {
        Record& r = gRegistry.records[i];
        if (r.used && r.address == address) {
            r = Record{};
            --gRegistry.used;
            return true;
        }
    }
    return false;
}

const void* findByPath(const char* path, size_t* size)
{
    if (!path) return nullptr;
    for (uint32_t i = 0; i < gRegistry.capacity; ++i) {
        const Record& r = gRegistry.records[i];
        if (!r.used) continue;
        size_t k = 0;
        for (; r.name[k]; ++k) {
            const char a = r.name[k], b = path[k];
            if (a == b || (isSeparator(a) && isSeparator(b))) continue;
            break;
        }
        if (r.name[k]) continue;  // the path does not begin with this name
        if (!path[k]) {
            if (size) *size = r.size;
            return r.address;
        }
        // Only a separator may follow the package name.
        if (!isSeparator(path[k])) continue;
        const cFilePackage view(r.address, r.size);
        if (const void* data = view.findFileDataAny(path + k + 1)) {
            if (size) *size = view.findFileSizeAny(path + k + 1);
            return data;
        }
    }
    return nullptr;
}

bool nameOfAddress(const void* address, char* out, size_t outSize)
{
    const Record* r = recordHolding(address);
    if (!r || !out) return false;
    const size_t len = std::strlen(r->name);
    if (len >= outSize) return false;
    std::memcpy(out, r->name, len + 1);
    return true;
}

bool fileNameOfAddress(char* out, size_t outSize, const void* address)
{
    const Record* r = recordHolding(address);
    if (!r) return false;
    const cFilePackage view(r->address, r->size);
    return view.copyFileNameOfData(address, out, outSize);
}

}  // namespace Hw::PackageRegistry
