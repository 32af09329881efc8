#pragma once
// The main character's state context as far as others reach it: the blade
// timer the cut-target table sets when a cut lies on the slash's plane.
// Thin until the character's states exist: the timer is kept per player.
#include <cstdint>

class Entity;

class StateContextPl0010 {
public:
    static void setBladeTimer(Entity* player, float frames);
    // The last timer set for the player; 0 when none was.
    static float getBladeTimer(const Entity* player);
};
