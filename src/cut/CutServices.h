#pragma once
// The model-slicing services the scene task calls. Thin until slicing exists.
#include <cstdint>

// The work an object holds while its model is being cut (cModel::cutWork);
// `runningJob` is -1 while no cut job runs for it.
struct CutModelWork {
    int32_t runningJob = -1;
};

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
