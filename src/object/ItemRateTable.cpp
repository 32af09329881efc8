#include "object/ItemRateTable.h"

#include "system/util/CountedIdTable.h"

namespace {
CountedIdTable<ItemRateTable::Entry, ItemRateTable::kCapacity> gTable;
}  // namespace

namespace ItemRateTable {
const Entry* load(uint32_t objId, const void* data)
{
    if (data == nullptr) return nullptr;
    return gTable.acquire(objId, [data](Entry& e) { e.data = data; });
}

void release(uint32_t objId) { gTable.release(objId); }

const Entry* find(uint32_t objId) { return gTable.find(objId); }
}  // namespace ItemRateTable
