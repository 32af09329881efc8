#include "behavior/BehaviorDatabase.h"

#include <new>

#include "behavior/BehaviorHeaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {
BehaviorUniqueAllocator* gAllocator = nullptr;
BehaviorDatabase* gDatabase = nullptr;
}  // namespace

// ---------------------------------------------------------------------------
// Records and their pool

void BehaviorUniqueRecord::addReference()
{
    lock.lockRaw();
    ++referenceCount;
    lock.unlockRaw();
}

uint32_t BehaviorUniqueRecord::dropReference()
{
    lock.lockRaw();
    if (referenceCount > 0) --referenceCount;
    const uint32_t left = referenceCount;
    lock.unlockRaw();
    return left;
}

uint32_t BehaviorUniqueRecord::references() const
{
    auto& l = const_cast<Hw::cCriticalSection&>(lock);
    l.lockRaw();
    const uint32_t n = referenceCount;
    l.unlockRaw();
    return n;
}

BehaviorUniqueAllocatorImplement::BehaviorUniqueAllocatorImplement()
{
    for (uint32_t i = 0; i < kCapacity; ++i) {
        records_[i].id = i;
        records_[i].referenceCount = 0;
        records_[i].lock.initialize();
    }
    for (uint32_t i = kCapacity; i-- > 0;) freeStack_[freeCount_++] = &records_[i];
}

BehaviorUniqueAllocatorImplement::~BehaviorUniqueAllocatorImplement()
{
    for (BehaviorUniqueRecord& r : records_) r.lock.terminate();
}

BehaviorUniqueRecord* BehaviorUniqueAllocatorImplement::allocate()
{
    if (freeCount_ == 0) return nullptr;
    BehaviorUniqueRecord* record = freeStack_[--freeCount_];
    freeStack_[freeCount_] = nullptr;
    record->addReference();
    return record;
}

void BehaviorUniqueAllocatorImplement::free(BehaviorUniqueRecord* record)
{
    if (record == nullptr || freeCount_ == kCapacity) return;
    freeStack_[freeCount_++] = record;
}

bool createBehaviorUniqueAllocator()
{
    if (gAllocator) return true;
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(BehaviorUniqueAllocatorImplement));
    gAllocator = block ? new (block) BehaviorUniqueAllocatorImplement() : nullptr;
    return gAllocator != nullptr;
}

void destroyBehaviorUniqueAllocator()
{
    delete gAllocator;
    gAllocator = nullptr;
}

BehaviorUniqueAllocator* getBehaviorUniqueAllocator() { return gAllocator; }

// ---------------------------------------------------------------------------
// Data and the database

void BehaviorData::reset()
{
    for (uint32_t i = 0; i < kWords; ++i) {
        words[i] = 0;
        values[i] = 0.0f;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = r == c ? 1.0f : 0.0f;
}

BehaviorDatabaseImplement::~BehaviorDatabaseImplement()
{
    for (uint32_t i = 0; i < liveCount_; ++i) freeData(live_[i]);
    liveCount_ = 0;
    pendingCount_ = 0;
    lock_.terminate();
}

void BehaviorDatabaseImplement::freeData(BehaviorData* data)
{
    data->lock.terminate();
    delete data;
}

BehaviorData* BehaviorDatabaseImplement::find(const BehaviorUniqueRecord* record)
{
    if (record == nullptr) return nullptr;
    for (uint32_t i = 0; i < liveCount_; ++i)
        if (live_[i]->record->id == record->id) return live_[i];
    return nullptr;
}

BehaviorData* BehaviorDatabaseImplement::getOrCreate(BehaviorUniqueRecord* record)
{
    if (record == nullptr) return nullptr;
    lock_.lockRaw();
    BehaviorData* data = find(record);
    if (data == nullptr && liveCount_ < kCapacity) {
        void* block = allocateFrom(g_SceneWorkHeap, sizeof(BehaviorData));
        if (block != nullptr) {
            data = new (block) BehaviorData();
            data->record = record;
            data->creationWord = 0;
            data->lock.initialize();
            data->reset();
            live_[liveCount_++] = data;
        }
    }
    lock_.unlockRaw();
    return data;
}

BehaviorUniqueRecord* BehaviorDatabaseImplement::allocateUniqueRecord()
{
    lock_.lockRaw();
    BehaviorUniqueRecord* record = gAllocator ? gAllocator->allocate() : nullptr;
    lock_.unlockRaw();
    return record;
}

void BehaviorDatabaseImplement::release(BehaviorUniqueRecord* record, BehaviorData* data)
{
    if (record == nullptr) return;
    lock_.lockRaw();
    if (record->dropReference() == 0) {
        // A record let go again while it still waits starts its wait anew.
        bool waiting = false;
        for (uint32_t i = 0; i < pendingCount_ && !waiting; ++i)
            if (pending_[i].record == record) {
                pending_[i].timer = 0.0f;
                pending_[i].data = data;
                waiting = true;
            }
        if (!waiting && pendingCount_ < kCapacity) pending_[pendingCount_++] = {record, data, 0.0f};
    }
    lock_.unlockRaw();
}

void BehaviorDatabaseImplement::update(float step)
{
    lock_.lockRaw();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < pendingCount_; ++i) {
        Pending p = pending_[i];
        p.timer += step;
        if (p.timer < kKeepSeconds) {
            pending_[kept++] = p;
            continue;
        }
        // Held again in the meantime: the record and its data stay live.
        if (p.record->references() != 0) continue;
        for (uint32_t j = 0; j < liveCount_; ++j)
            if (live_[j] == p.data) {
                for (uint32_t k = j + 1; k < liveCount_; ++k) live_[k - 1] = live_[k];
                --liveCount_;
                break;
            }
        if (p.data) freeData(p.data);
        if (gAllocator) gAllocator->free(p.record);
    }
    pendingCount_ = kept;
    lock_.unlockRaw();
}

BehaviorDatabase* getBehaviorDatabase() { return gDatabase; }

bool createBehaviorDatabaseAndAllocator()
{
    if (gDatabase == nullptr) {
        void* block = allocateFrom(g_SceneWorkHeap, sizeof(BehaviorDatabaseImplement));
        gDatabase = block ? new (block) BehaviorDatabaseImplement() : nullptr;
    }
    const bool allocator = createBehaviorUniqueAllocator();
    return gDatabase != nullptr && allocator;
}

void destroyBehaviorDatabaseAndAllocator()
{
    delete gDatabase;
    gDatabase = nullptr;
    destroyBehaviorUniqueAllocator();
}
