#pragma once
// The team tables of the armoured units (Em0060 and its downloadable
// counterparts) that the scene task creates, steps and releases. Thin until
// those enemies exist.
namespace Hw {
class cHeap;
}

#define QTX_ENEMY_TEAM(Name)          \
    namespace Name {                  \
    bool init(Hw::cHeap* heap);       \
    void release();                   \
    void update();                    \
    bool exists();                    \
    }
QTX_ENEMY_TEAM(Em0060Team)
QTX_ENEMY_TEAM(Emc060Team)
QTX_ENEMY_TEAM(Em8060Team)
#undef QTX_ENEMY_TEAM
