#pragma once
// The scene renderer's ordering table: the one table the whole program
// registers its drawing into. Thin for now: no cell is masked. The frame's
// draw works take their memory from the current prim heap
// (`Hw::LinearBuffer::alloc`).
#include <cstddef>
#include <cstdint>

#include "hw/device/OtManager.h"

namespace Hw {
class cHeap;
}

class cOtManager : public Hw::cOtManagerBase {
public:
    // The scene's table: scratch 1, 81,920 entries, 2 layers, 108 sub-layers.
    static constexpr Hw::_OT_DESC kSceneDesc{1, 81920, 2, 108};
    // Layer-0 drawing is registered only while this render switch is set.
    static constexpr uint32_t kLayer0Switch = 45;
    // Movies (and their bars) in layer 1, under the screen's 2D drawing.
    static constexpr uint32_t kMovieSubLayer = 100;

    static cOtManager& instance();

    // Creates the table on the heap; on success sets game flag A304. False
    // (nothing held) on failure.
    bool initialize(const Hw::_OT_DESC& desc, Hw::cHeap* heap);
    // Releases the table.
    void shutdown();
    uint32_t endFrame() { return 1; }
    uint32_t finishFrame() { return 1; }

    uint32_t isLayerMasked(uint32_t layer, uint32_t subLayer) override;

    // Registers drawing with pass 1 in layer 1, or in layer 0 while render
    // switch 45 is set (true without registering while it is clear). An item
    // for sub-layer 73 is registered on 72 first, and on 73 once that
    // succeeded. False when the table refuses it.
    bool registerDrawWork(uint32_t subLayer, uint32_t key, Hw::OtCallback callback, void* item, uint32_t layer);
};
