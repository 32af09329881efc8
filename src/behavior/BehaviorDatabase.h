#pragma once
// Unique records and the behaviour database. A unique record is a small
// reference-counted token from a pool of 2048; it keys a BehaviorData record
// that outlives the actor for a short while: when the last reference goes,
// the pair is kept 0.5 s before the data is freed and the record returns to
// the pool, so an actor created again for the same record in that time
// continues with the old data.
//
// Both the pool and the database live per scene on "SCENE".
#include <cstdint>

#include "system/thread/CriticalSection.h"

struct BehaviorUniqueRecord {
    uint32_t id = 0;  // index in the pool; the identity the database compares
    uint32_t referenceCount = 0;
    Hw::cCriticalSection lock;

    // One more holder (an actor handed the record by its creator).
    void addReference();
    // One holder less; the count left.
    uint32_t dropReference();
    uint32_t references() const;
};

class BehaviorUniqueAllocator {
public:
    virtual BehaviorUniqueRecord* allocate() = 0;
    virtual void free(BehaviorUniqueRecord* record) = 0;
    virtual uint32_t reserved() { return 0; }
    virtual uint32_t usedCount() const = 0;
    virtual float usagePercent() const = 0;
    virtual ~BehaviorUniqueAllocator() = default;
};

class BehaviorUniqueAllocatorImplement : public BehaviorUniqueAllocator {
public:
    static constexpr uint32_t kCapacity = 2048;

    BehaviorUniqueAllocatorImplement();
    ~BehaviorUniqueAllocatorImplement() override;

    // The top of the free stack with its count raised by one; null when
    // every record is in use. Not locked: callers hold the database lock.
    BehaviorUniqueRecord* allocate() override;
    // Pushes the record back (count unchanged); nothing for null.
    void free(BehaviorUniqueRecord* record) override;
    uint32_t usedCount() const override { return kCapacity - freeCount_; }
    float usagePercent() const override { return float(usedCount()) / float(kCapacity) * 100.0f; }

private:
    BehaviorUniqueRecord records_[kCapacity];
    BehaviorUniqueRecord* freeStack_[kCapacity];
    uint32_t freeCount_ = 0;
};

bool createBehaviorUniqueAllocator();
void destroyBehaviorUniqueAllocator();
BehaviorUniqueAllocator* getBehaviorUniqueAllocator();

// The data an actor keeps across a re-creation for the same record.
struct BehaviorData {
    static constexpr uint32_t kWords = 16;

    // Back to the state of fresh data: every word 0, the matrix identity.
    void reset();

    BehaviorUniqueRecord* record = nullptr;
    Hw::cCriticalSection lock;
    uint32_t creationWord = 0;
    uint32_t words[kWords] = {};
    float values[kWords] = {};
    float matrix[4][4] = {};
};

class BehaviorDatabase {
public:
    // The data of a record (also one released less than 0.5 s ago), made
    // fresh when there is none; null when it cannot be allocated.
    virtual BehaviorData* getOrCreate(BehaviorUniqueRecord* record) = 0;
    // The data whose record has the same id; null when none.
    virtual BehaviorData* find(const BehaviorUniqueRecord* record) = 0;
    // A new record (count 1) from the pool; null when the pool is empty.
    virtual BehaviorUniqueRecord* allocateUniqueRecord() = 0;
    // One holder of the record lets go; at 0 the pair waits 0.5 s.
    virtual void release(BehaviorUniqueRecord* record, BehaviorData* data) = 0;
    // Ages the waiting pairs; at 0.5 s one whose record is still unheld is
    // freed, one held again is dropped from the wait.
    virtual void update(float step) = 0;
    virtual ~BehaviorDatabase() = default;
};

class BehaviorDatabaseImplement : public BehaviorDatabase {
public:
    static constexpr uint32_t kCapacity = 2048;
    static constexpr float kKeepSeconds = 0.5f;

    BehaviorDatabaseImplement() { lock_.initialize(); }
    ~BehaviorDatabaseImplement() override;

    BehaviorData* getOrCreate(BehaviorUniqueRecord* record) override;
    BehaviorData* find(const BehaviorUniqueRecord* record) override;
    BehaviorUniqueRecord* allocateUniqueRecord() override;
    void release(BehaviorUniqueRecord* record, BehaviorData* data) override;
    void update(float step) override;

    uint32_t liveCount() const { return liveCount_; }
    uint32_t pendingCount() const { return pendingCount_; }

private:
    struct Pending {
        BehaviorUniqueRecord* record;
        BehaviorData* data;
        float timer;
    };
    void freeData(BehaviorData* data);

    Hw::cCriticalSection lock_;
    BehaviorData* live_[kCapacity] = {};
    uint32_t liveCount_ = 0;
    Pending pending_[kCapacity] = {};
    uint32_t pendingCount_ = 0;
};

BehaviorDatabase* getBehaviorDatabase();
// The scene's database and record pool on "SCENE".
bool createBehaviorDatabaseAndAllocator();
void destroyBehaviorDatabaseAndAllocator();
