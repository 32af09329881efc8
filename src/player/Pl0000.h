#pragma once
// The player character as the model drawing asks after it. Thin until the
// player exists: no player object and no hit spheres.
#include <cstdint>

class cObj;

class Pl0000 {
public:
    // Whether a point lies in one of the player's spheres of a kind (with a
    // margin added to each radius). No spheres yet: false.
    static bool testPointInSpheres(const float point[4], uint32_t kind, float margin);

    // While the countdown value is above 0.
    bool isCountdownActive() const { return countdown > 0.0f; }
    float countdown = 0.0f;
};

// The player's object; null while there is none.
extern cObj* g_PlayerObject;
