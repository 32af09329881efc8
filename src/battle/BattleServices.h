#pragma once
// The battle managers the scene task creates, steps and destroys. Thin until
// the battle rules exist.
#include <cstdint>

#include "system/thread/CriticalSection.h"

#include "system/util/CountedIdTable.h"

namespace Hw {
class cHeap;
class cFilePackage;
}  // namespace Hw
class Collision;

namespace BattleCollisionFilter {
bool create(Hw::cHeap* heap);
void destroy();
}  // namespace BattleCollisionFilter

class BattleCollisionManager {
public:
    // The manager and the two id allocators on the heap.
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static BattleCollisionManager* getInstance();
    void update();

    // The two collision lists: each listed collision holds one reference
    // of the list. Adding refuses a full list (false) and a collision
    // already listed (true, nothing added); removal drops the listed
    // reference of the entry with the same serial (nothing when absent).
    static constexpr uint32_t kListCapacity = 2048;
    BattleCollisionManager();
    ~BattleCollisionManager();
    bool addToList1(Collision* collision);
    bool addToList2(Collision* collision);
    void removeFromList1(Collision* collision);
    void removeFromList2(Collision* collision);
    // The non-released collisions of the first list, under its lock; the
    // count copied (at most max).
    uint32_t copyList1(Collision** out, uint32_t max);
    uint32_t list1Count() const { return count_[0]; }
    uint32_t list2Count() const { return count_[1]; }

private:
    bool add(int list, Collision* collision);
    void remove(int list, Collision* collision);

    Hw::cCriticalSection lock_;
    Collision** lists_[2] = {};
    uint32_t count_[2] = {};
};

class BattleParameterManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static BattleParameterManager* getInstance();
    void frameEnd();

    // The battle parameter entry of an object id, shared by every actor of
    // that id (counted); null without a free entry.
    struct Entry {
        uint32_t objId = 0;
        uint32_t references = 0;
        const void* file = nullptr;
        uint32_t fileSize = 0;
    };
    static constexpr uint32_t kEntryCapacity = 64;
    const Entry* acquire(uint32_t objId, const Hw::cFilePackage& package);
    void release(uint32_t objId);
    const Entry* find(uint32_t objId);

private:
    CountedIdTable<Entry, kEntryCapacity> entries_;
};

namespace BattleSituationManager {
bool create(Hw::cHeap* heap);
void destroy();
}  // namespace BattleSituationManager
