#include "havok/world/HkDataManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "havok/collision/CollisionData.h"
#include "havok/collision/HkPhysicsSystemContainer.h"
#include "system/file/FilePackage.h"
#include "system/mem/Heap.h"
#include "system/mem/ResourceHeaps.h"

namespace {

HkDataManager* gInstance = nullptr;
HkDataManager::Conditions gConditions;

struct LoaderEntry {
    char magic[4];
    HkDataManager::Loader loader;
};
std::mutex gLoaderLock;
LoaderEntry gLoaders[HkDataManager::kMaxLoaders];
uint32_t gLoaderCount = 0;

HkDataManager::Loader findLoader(const void* data, uint32_t size)
{
    if (size < 4) return nullptr;
    std::lock_guard<std::mutex> guard(gLoaderLock);
    for (uint32_t i = 0; i < gLoaderCount; ++i)
        if (std::memcmp(gLoaders[i].magic, data, 4) == 0) return gLoaders[i].loader;
    return nullptr;
}

// Calls `fn(data, size)` for every "hkx" file of the package's first
// archive.
template <typename Fn>
void forEachPackfile(const Hw::cFilePackage& package, Fn fn)
{
    const uint32_t files = package.fileCount(0);
    for (uint32_t i = 0; i < files; ++i) {
        char extension[4];
        if (!package.getExtension(extension, i) || std::memcmp(extension, "hkx", 4) != 0) continue;
        const uint32_t index = Hw::cFilePackage::makeIndex(0, i);
        fn(package.getFileData(index), package.getFileSize(index));
    }
}

}  // namespace

bool HkDataManager::registerLoader(const char magic[4], Loader loader)
{
    std::lock_guard<std::mutex> guard(gLoaderLock);
    if (!loader || gLoaderCount >= kMaxLoaders) return false;
    for (uint32_t i = 0; i < gLoaderCount; ++i)
        if (std::memcmp(gLoaders[i].magic, magic, 4) == 0) return false;
    std::memcpy(gLoaders[gLoaderCount].magic, magic, 4);
    gLoaders[gLoaderCount++].loader = loader;
    return true;
}

void HkDataManager::unregisterLoader(const char magic[4])
{
    std::lock_guard<std::mutex> guard(gLoaderLock);
    for (uint32_t i = 0; i < gLoaderCount; ++i)
        if (std::memcmp(gLoaders[i].magic, magic, 4) == 0) {
            gLoaders[i] = gLoaders[--gLoaderCount];
            return;
        }
}

void HkDataManager::setConditions(const Conditions& conditions) { gConditions = conditions; }

bool HkDataManager::isReserveMode()
{
    const Conditions& c = gConditions;
    const uint32_t movie = c.movieState ? c.movieState() : 0;
    bool reserve = (c.moviePlaying && c.moviePlaying()) || (movie >= 3 && movie <= 6) ||
                   (c.sceneState && c.sceneState() < 2);
    if (c.phaseState) {
        const uint32_t phase = c.phaseState();
        if (phase == 0 || phase == 9) reserve = false;
    }
    return reserve;
}

bool HkDataManager::create()
{
    if (gInstance) return true;
    disableKitMessages();
    CollisionResource::registerLoader();
    auto* manager = new (&g_HavokHeap) HkDataManagerImplement;
    if (!manager) return false;
    if (!manager->isReady()) {
        delete manager;
        return false;
    }
    gInstance = manager;
    return true;
}

void HkDataManager::destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

HkDataManager* HkDataManager::getInstance() { return gInstance; }

HkDataManagerImplement::HkDataManagerImplement()
{
    lock_.initialize();
    factory_.create(sizeof(Record), kRecordCount, alignof(Record), &g_HavokHeap, "HkxFactory");
    reserve_ = static_cast<ReserveUnit*>(g_HavokHeap.allocate(sizeof(ReserveUnit) * kReserveCapacity, alignof(ReserveUnit)));
}

HkDataManagerImplement::~HkDataManagerImplement()
{
    Hw::deallocate(reserve_);
    // Every loaded resource goes with the manager.
    for (auto& entry : loaded_) {
        delete entry.second->resource;
        factory_.dealloc(entry.second, 0);
    }
    loaded_.clear();
    factory_.destroy();
    lock_.terminate();
}

bool HkDataManagerImplement::load(const void* data, uint32_t size)
{
    lock_.lockRaw();
    auto found = loaded_.find(data);
    if (found != loaded_.end()) {
        found->second->resource->addReference();
        lock_.unlockRaw();
        return true;
    }
    void* block = factory_.allocateBlock();
    if (!block) {
        lock_.unlockRaw();
        std::fprintf(stderr, "HkDataManager: all %u packfile records are in use\n", kRecordCount);
        return false;
    }
    auto* record = static_cast<Record*>(block);
    std::memset(record, 0, sizeof *record);
    Loader loader = findLoader(data, size);
    record->resource = loader ? loader(data, size) : nullptr;
    if (!record->resource) {
        factory_.dealloc(block, 0);
        lock_.unlockRaw();
        return false;
    }
    record->contents = record->resource->getContents();
    loaded_.emplace(data, record);
    lock_.unlockRaw();
    return true;
}

void HkDataManagerImplement::flushReserved()
{
    lock_.lockRaw();
    for (uint32_t i = 0; i < reserveCount_; ++i) load(reserve_[i].data, reserve_[i].size);
    reserveCount_ = 0;
    lock_.unlockRaw();
}

void HkDataManagerImplement::clearReserved()
{
    lock_.lockRaw();
    reserveCount_ = 0;
    lock_.unlockRaw();
}

bool HkDataManagerImplement::registerPackage(const Hw::cFilePackage& package, uint32_t)
{
    const bool reserve = isReserveMode();
    lock_.lockRaw();
    forEachPackfile(package, [&](const void* data, uint32_t size) {
        if (!data || size == 0) return;
        if (reserve && reserveCount_ < kReserveCapacity) {
            reserve_[reserveCount_++] = {data, size};
            return;
        }
        // A full reserve list does not lose the packfile: it loads now.
        if (reserve) std::fprintf(stderr, "HkDataManager: the reserve list is full; a packfile loads at once\n");
        load(data, size);
    });
    lock_.unlockRaw();
    return true;
}

void HkDataManagerImplement::drop(const void* data)
{
    ReserveUnit* end = std::remove_if(reserve_, reserve_ + reserveCount_, [&](const ReserveUnit& u) { return u.data == data; });
    reserveCount_ = static_cast<uint32_t>(end - reserve_);
    auto found = loaded_.find(data);
    if (found == loaded_.end()) return;
    delete found->second->resource;
    factory_.dealloc(found->second, 0);
    loaded_.erase(found);
}

void HkDataManagerImplement::unregisterPackage(const Hw::cFilePackage& package)
{
    lock_.lockRaw();
    forEachPackfile(package, [&](const void* data, uint32_t) {
        if (data) drop(data);
    });
    lock_.unlockRaw();
}

HkResource* HkDataManagerImplement::getResource(const void* data) const
{
    lock_.lockRaw();
    auto found = loaded_.find(data);
    HkResource* resource = found != loaded_.end() ? found->second->resource : nullptr;
    lock_.unlockRaw();
    return resource;
}

void* HkDataManagerImplement::getContents(const void* data) const
{
    lock_.lockRaw();
    auto found = loaded_.find(data);
    void* contents = found != loaded_.end() ? found->second->contents : nullptr;
    lock_.unlockRaw();
    return contents;
}

uint32_t HkDataManagerImplement::getLoadedCount() const
{
    lock_.lockRaw();
    const auto n = static_cast<uint32_t>(loaded_.size());
    lock_.unlockRaw();
    return n;
}

uint32_t HkDataManagerImplement::getReservedCount() const
{
    lock_.lockRaw();
    const uint32_t n = reserveCount_;
    lock_.unlockRaw();
    return n;
}
