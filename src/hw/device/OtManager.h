#pragma once
// The ordering tables of draw work: two table sets, one filled while the
// other is drawn. Thin until the draw-work items exist.
#include <cstdint>

namespace Hw {

class OtManager {
public:
    // Switches to the other table set and clears its entries.
    static void flip(OtManager* manager);
    // Draws the built tables in order of priority.
    static void draw(OtManager* manager);
    // Builds the next frame's tables on `workers` job workers.
    static void buildParallel(OtManager* manager, void* jobGroup, uint32_t workers);
    static void terminate(OtManager* manager);

    uint32_t currentSet = 0;
    uint64_t flips = 0;
    uint64_t builds = 0;
    uint64_t draws = 0;
};

// The program's one manager of the scene's ordering tables.
OtManager* sceneOtManager();

}  // namespace Hw
