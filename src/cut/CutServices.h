#pragma once
// The model-slicing services the scene task calls. Thin until slicing exists.
#include <atomic>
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
class cCutJobList;
struct CutTargetDesc;
namespace Hw {
class cHeap;
}

// The slicing work of a model. Thin until slicing exists: set-up checks the
// model data has a slicing extension.
class cCutWork {
public:
    bool setup(cObj* model, const cModelData* data, Hw::cHeap* heap);
    void release();
    // Advances the cut by one stage for a target; may queue job works.
    void step(cCutJobList& jobs, cObj* owner, const CutTargetDesc& target);

    uint32_t words[3] = {};
    cObj* model = nullptr;
    const cModelData* data = nullptr;
    std::atomic<uint32_t> stage{0};
};

// Installs the slicing entries into the model layer's hooks.
void installCutModelHooks();
