#include "cut/CutServices.h"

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
