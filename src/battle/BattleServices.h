#pragma once
// The battle managers the scene task creates, steps and destroys. Thin until
// the battle rules exist.
#include <cstdint>

namespace Hw {
class cHeap;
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

private:
    uint8_t work_[64] = {};
};

class BattleParameterManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static BattleParameterManager* getInstance();
    void frameEnd();
    // Gives back an actor's record of an object id.
    void release(uint32_t objId, const void* record);

private:
    uint8_t work_[48] = {};
};

namespace BattleSituationManager {
bool create(Hw::cHeap* heap);
void destroy();
}  // namespace BattleSituationManager
