#pragma once
// The scene's ordering table for tests: set up on the process heap with its
// building buffer selected, and the works queued into that buffer.
#include "hw/device/OtManager.h"
#include "render/OtManager.h"
#include "system/mem/HeapVariable.h"

#include <vector>

namespace testsupport {

inline bool openSceneTable()
{
    Hw::cHeapGlobal& heap = Hw::cHeapGlobal::GetInstance();
    if (!heap.isCreated()) Hw::cHeapGlobal::create(std::size_t(1) << 30, "ALL RESOURCE");
    if (!cOtManager::instance().initialize(cOtManager::kSceneDesc, &heap)) return false;
    cOtManager::instance().swapBuffer();
    return true;
}

struct QueuedWork {
    uint32_t layer, subLayer, pass, priority;
    const Hw::cOtWork* work;  // null for an entry of another callback
};

inline std::vector<QueuedWork> queuedWorks()
{
    std::vector<QueuedWork> out;
    const cOtManager& table = cOtManager::instance();
    const Hw::_OT_ENTRY* entries = table.buildingEntries();
    for (uint32_t i = 0; i < table.buildingCount(); ++i) {
        const Hw::_OT_ENTRY& e = entries[i];
        out.push_back({e.key >> 30, e.key >> 23 & 127u, e.key >> 20 & 7u, e.key & 0xFFFFFu,
                       e.callback == &Hw::drawOtWork ? static_cast<const Hw::cOtWork*>(e.argument) : nullptr});
    }
    return out;
}

}  // namespace testsupport
