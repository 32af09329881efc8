#pragma once
// The battle managers the scene task creates, steps and destroys. Thin until
// the battle rules exist.
#include <cstdint>
#include <mutex>

class Collision;
namespace Hw {
class cHeap;
class cFilePackage;
}  // namespace Hw
namespace lib {
template <class T>
class Array;
}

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

    // The two lists of registered collisions (thin: fixed capacity, by
    // address). An add is refused (false) when the list is full.
    static constexpr uint32_t kListCapacity = 1024;
    bool addToList1(Collision* collision);
    bool addToList2(Collision* collision);
    void removeFromList1(const Collision* collision);
    void removeFromList2(const Collision* collision);
    // The non-released collisions of the first list.
    void copyList1(lib::Array<Collision*>& out);
    bool isInList1(const Collision* collision);
    bool isInList2(const Collision* collision);

private:
    std::mutex lock_;
    Collision* list1_[kListCapacity] = {};
    Collision* list2_[kListCapacity] = {};
    uint32_t count1_ = 0, count2_ = 0;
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
    std::mutex lock_;
    Entry entries_[kEntryCapacity];
};

namespace BattleSituationManager {
bool create(Hw::cHeap* heap);
void destroy();
}  // namespace BattleSituationManager
