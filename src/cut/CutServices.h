#pragma once
// The model-slicing services the scene task calls. Thin until slicing exists.
#include <cstdint>

namespace CutDataManager {
// The free list of 256 cut-data works on "SCENE".
bool initialize();
void release();
int32_t update();
}  // namespace CutDataManager

namespace CutSystem {
// The cut-target list (16 entries on "SCENE") and the cut-job list.
bool createLists();
void destroyLists();
uint32_t update();
}  // namespace CutSystem
