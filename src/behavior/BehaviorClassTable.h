#pragma once
// The object registry: one read-only table from a 32-bit object id to the
// record of the actor class that implements it (its create function, its
// update priority and its name), and actor creation by id over it.
//
// Lookup order: the two range rows (signed comparison; the hit carries the
// range's base id), then the exact rows (first row of an id wins), then the
// kind rows (id & 0xF0000), then the default row (plain Behavior, priority
// 17). The invalid id 0xFFFFFFFF falls on the kind row of 0xF0000.
#include <cstddef>
#include <cstdint>

class Behavior;
class Entity;
struct BehaviorUniqueRecord;
namespace Hw {
class cHeap;
}

// Allocates and constructs one actor of a class on the heap (zero-filled,
// 32-byte aligned); null when the heap and its fallback have no room.
using BehaviorCreateFunction = Behavior* (*)(Hw::cHeap* heap);

struct BehaviorClassRecord {
    uint32_t objId;
    BehaviorCreateFunction createFunction;
    int32_t priority;
    const char* className;
};

struct BehaviorClassRangeRecord {
    int32_t low;
    int32_t high;  // inclusive
    BehaviorClassRecord record;
};

// What Behavior::setCreateParams receives at creation.
struct BehaviorCreateParams {
    int32_t priority;
    // Another actor's unique record to share, or null for a fresh one.
    BehaviorUniqueRecord* uniqueRecord;
};

namespace BehaviorClassTable {
inline constexpr uint32_t kInvalidId = 0xFFFFFFFFu;
inline constexpr uint32_t kKindMask = 0xF0000u;

// The record of the id; never null.
const BehaviorClassRecord* find(uint32_t id);
// The class name of find(id); "Behavior" for ids of the default row.
const char* getClassName(uint32_t id);

// The table itself, by part (tests and tools).
const BehaviorClassRecord* exactRows(size_t* count);
const BehaviorClassRecord* kindRows(size_t* count);
const BehaviorClassRecord* defaultRow();
const BehaviorClassRangeRecord* rangeRows(size_t* count);

// Creates the actor of the id on the heap: its row's priority in both
// priority words, the creation parameters delivered; bound and set up only
// when the entity asks for immediate set-up (a failed set-up is cleaned up
// and freed). Null for a null entity, the invalid id, a full heap or a
// failed set-up.
Behavior* createBehavior(Entity* entity, uint32_t id, Hw::cHeap* heap, BehaviorUniqueRecord* parameter);

// Test classes: an installed id is created with `create` ahead of the
// table; priority < 0 keeps the priority the class's constructor set.
bool installClass(uint32_t id, BehaviorCreateFunction create, int32_t priority = -1);
void removeClass(uint32_t id);
}  // namespace BehaviorClassTable
