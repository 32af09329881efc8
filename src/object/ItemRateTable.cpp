#include "object/ItemRateTable.h"

#include <mutex>

namespace {
std::mutex gLock;
ItemRateTable::Entry gEntries[ItemRateTable::kCapacity];
}  // namespace

namespace ItemRateTable {
const Entry* load(uint32_t objId, const void* data)
{
    if (data == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(gLock);
    Entry* freeEntry = nullptr;
    for (Entry& e : gEntries) {
        if (e.references != 0 && e.objId == objId) {
            ++e.references;
            return &e;
        }
        if (e.references == 0 && freeEntry == nullptr) freeEntry = &e;
    }
    if (freeEntry == nullptr) return nullptr;
    *freeEntry = {objId, 1, data};
    return freeEntry;
}

void release(uint32_t objId)
{
    std::lock_guard<std::mutex> guard(gLock);
    for (Entry& e : gEntries)
        if (e.references != 0 && e.objId == objId) {
            if (--e.references == 0) e = Entry{};
            return;
        }
}

const Entry* find(uint32_t objId)
{
    std::lock_guard<std::mutex> guard(gLock);
    for (Entry& e : gEntries)
        if (e.references != 0 && e.objId == objId) return &e;
    return nullptr;
}
}  // namespace ItemRateTable
