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

class cObj;
class cModelData;
namespace Hw {
class cHeap;
}

// The slicing work of a model. Thin until slicing exists: set-up checks the
// model data has a slicing extension.
class cCutWork {
public:
    bool setup(cObj* model, const cModelData* data, Hw::cHeap* heap);
    void release();

    uint32_t words[3] = {};
    cObj* model = nullptr;
    const cModelData* data = nullptr;
};

// Installs the slicing entries into the model layer's hooks.
void installCutModelHooks();
