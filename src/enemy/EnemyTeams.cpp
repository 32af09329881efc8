#include "enemy/EnemyTeams.h"

#include "system/util/HeapSingleton.h"

// Three team records of 64 bytes each on the heap the scene names.
#define QTX_ENEMY_TEAM(Name)                                                      \
    namespace Name {                                                              \
    namespace {                                                                   \
    HeapBlock gTeams;                                                             \
    }                                                                             \
    bool init(Hw::cHeap* heap) { return gTeams.create(heap, 3 * 64); }            \
    void release() { gTeams.release(); }                                          \
    void update() {}                                                              \
    bool exists() { return gTeams.exists(); }                                     \
    }
QTX_ENEMY_TEAM(Em0060Team)
QTX_ENEMY_TEAM(Emc060Team)
QTX_ENEMY_TEAM(Em8060Team)
#undef QTX_ENEMY_TEAM
