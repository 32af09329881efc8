#pragma once
// The model-slicing services the scene task calls. Thin until slicing exists.
#include <atomic>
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

class cObj;
class cModelData;
class cCutJobList;
struct CutTargetDesc;
namespace Hw {
class cHeap;
}

class Behavior;

// The cut information of a model: whether a blade hit may slice it and the
// hand-over of such a hit. Thin until slicing exists: a hit may cut while
// the enable word is set, and applying one answers the same.
class CutInfo {
public:
    virtual ~CutInfo() = default;
    virtual bool canCut(Behavior* actor, bool attackerIsPlayer, uint32_t wordA, uint32_t wordB, uint32_t zero);
    virtual bool applyHit(Behavior* actor, const void* cutBlock, float floatA, float floatB, uint32_t wordA,
                          uint32_t wordB, bool attackerIsPlayer);

    uint32_t enableWord = 1;
    Behavior* owner = nullptr;
    uint32_t ownerWord = 0;
};

// The slicing work of a model. Thin until slicing exists: set-up checks the
// model data has a slicing extension.
class cCutWork {
public:
    bool setup(cObj* model, const cModelData* data, Hw::cHeap* heap);
    void release();
    // Advances the cut by one stage for a target; may queue job works.
    void step(cCutJobList& jobs, cObj* owner, const CutTargetDesc& target);

    uint32_t words[3] = {};
    // The cut job running on the model; -1 while none runs (the model's
    // release waits for it).
    int32_t runningJob = -1;
    cObj* model = nullptr;
    const cModelData* data = nullptr;
    std::atomic<uint32_t> stage{0};
    // The model's cut information (null: none).
    CutInfo* cutInfo = nullptr;
};

// Installs the slicing entries into the model layer's hooks.
void installCutModelHooks();
