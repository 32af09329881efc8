#include "cut/CutServices.h"
#include "cut/CutJobs.h"

#include "system/mem/ResourceHeaps.h"
#include "system/util/HeapSingleton.h"

namespace {
HeapBlock gCutData;
HeapBlock gCutLists;
}  // namespace

namespace CutDataManager {
bool initialize() { return gCutData.create(&g_SceneWorkHeap, 256 * 64); }
void release() { gCutData.release(); }
int32_t update() { return 1; }
}  // namespace CutDataManager

namespace CutSystem {
bool createLists() { return gCutLists.create(&g_SceneWorkHeap, 16 * 64); }
void destroyLists() { gCutLists.release(); }
uint32_t update() { return 1; }
}  // namespace CutSystem

#include <new>

#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "system/mem/Heap.h"

bool CutInfo::canCut(Behavior*, bool, uint32_t, uint32_t, uint32_t) { return enableWord != 0; }

bool CutInfo::applyHit(Behavior* actor, const void*, float, float, uint32_t wordA, uint32_t wordB, bool fromPlayer)
{
    return canCut(actor, fromPlayer, wordA, wordB, 0);
}

bool cCutWork::setup(cObj* m, const cModelData* d, Hw::cHeap*)
{
    if (d == nullptr || !d->hasSlicing) return false;
    model = m;
    data = d;
    return true;
}

void cCutWork::step(cCutJobList&, cObj*, const CutTargetDesc&) { stage.fetch_add(1, std::memory_order_relaxed); }

void cCutWork::release()
{
    model = nullptr;
    data = nullptr;
}

void installCutModelHooks()
{
    ModelHooks hooks = modelHooks();
    hooks.createCutWork = [](cObj* model, const cModelData* data) -> void* {
        void* block = g_SceneWorkHeap.allocate(sizeof(cCutWork), alignof(cCutWork));
        if (block == nullptr) return nullptr;
        auto* work = new (block) cCutWork;
        if (!work->setup(model, data, &g_SceneWorkHeap)) {
            work->release();
            work->~cCutWork();
            Hw::deallocate(block);
            return nullptr;
        }
        work->words[0] = 0;
        work->words[1] = 1;
        work->words[2] = 1;
        return work;
    };
    hooks.releaseCutWork = [](void* block) {
        if (block == nullptr) return;
        auto* work = static_cast<cCutWork*>(block);
        work->release();
        work->~cCutWork();
        Hw::deallocate(block);
    };
    setModelHooks(hooks);
}
