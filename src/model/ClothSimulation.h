#pragma once
// The cloth of an actor's model. Thin until the cloth exists: it counts
// the re-seats that actors ask for after a jump of their object.
#include <cstdint>

class ClothSimulation {
public:
    // Re-seats the cloth on the model (after a teleport).
    void resetToModel() { ++resetCount; }

    uint32_t resetCount = 0;
};
