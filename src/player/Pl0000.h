#pragma once
// The player character as the model drawing asks after it. Thin until the
// player exists: no player object and no hit spheres.
#include <cstdint>

class cObj;
class Behavior;

class Pl0000 {
public:
    // Whether a point lies in one of the player's spheres of a kind (with a
    // margin added to each radius). No spheres yet: false.
    static bool testPointInSpheres(const float point[4], uint32_t kind, float margin);
    // The player's lock-on keep word: while set, the lock-on stays on the
    // part it chose. Thin: one word for whichever player.
    static uint32_t getLockonKeep(const Behavior* player);
    static void setLockonKeep(uint32_t word);
};

// The player's object; null while there is none.
extern cObj* g_PlayerObject;
