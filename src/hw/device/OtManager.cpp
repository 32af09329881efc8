#include "hw/device/OtManager.h"

#include "hw/device/OtWork.h"

#include <algorithm>

namespace Hw {

void OtManager::endWorks(uint32_t set)
{
    for (Entry& e : entries_[set])
        if (e.work) {
            // A work registered twice (at two priorities) is ended once.
            cOtWork* work = e.work;
            for (Entry& other : entries_[set])
                if (other.work == work) other.work = nullptr;
            work->~cOtWork();
        }
    entries_[set].clear();
    memory_[set].reset();
}

bool OtManager::initialize(OtManager* manager, uint32_t workBytes)
{
    if (!manager) return false;
    std::lock_guard<std::mutex> guard(manager->lock_);
    for (uint32_t set = 0; set < 2; ++set) {
        manager->endWorks(set);
        manager->memory_[set].create(workBytes);
    }
    return manager->memory_[0].isCreated();
}

void OtManager::flip(OtManager* manager)
{
    if (!manager) return;
    std::lock_guard<std::mutex> guard(manager->lock_);
    manager->currentSet ^= 1u;
    manager->endWorks(manager->currentSet);
    ++manager->flips;
}

void OtManager::draw(OtManager* manager)
{
    if (!manager) return;
    std::vector<Entry> built = manager->builtEntries();
    std::stable_sort(built.begin(), built.end(),
                     [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
    for (const Entry& e : built)
        if (e.work) {
            e.work->draw();
            ++manager->worksDrawn;
        }
    ++manager->draws;
}

void OtManager::buildParallel(OtManager* manager, void*, uint32_t)
{
    if (manager) ++manager->builds;
}

void OtManager::terminate(OtManager* manager)
{
    if (!manager) return;
    std::lock_guard<std::mutex> guard(manager->lock_);
    for (uint32_t set = 0; set < 2; ++set) {
        manager->endWorks(set);
        manager->memory_[set].destroy();
    }
    manager->currentSet = 0;
    manager->flips = manager->builds = manager->draws = manager->worksDrawn = 0;
}

bool OtManager::registerWork(cOtWork* work, uint32_t priority, uint32_t flag)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!work || !memory_[currentSet].isCreated()) return false;
    entries_[currentSet].push_back({work, priority, flag});
    return true;
}

LinearBuffer* OtManager::workMemory()
{
    std::lock_guard<std::mutex> guard(lock_);
    return memory_[currentSet].isCreated() ? &memory_[currentSet] : nullptr;
}

std::vector<OtManager::Entry> OtManager::currentEntries() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return entries_[currentSet];
}

std::vector<OtManager::Entry> OtManager::builtEntries() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return entries_[currentSet ^ 1u];
}

OtManager* sceneOtManager()
{
    static OtManager manager;
    return &manager;
}

}  // namespace Hw
