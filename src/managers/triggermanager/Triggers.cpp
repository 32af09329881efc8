#include "managers/triggermanager/Triggers.h"

#include "system/mem/ResourceHeaps.h"
#include "system/util/HeapSingleton.h"

ProgressFlag gProgressFlag;
ProgressFlagDlc2 gProgressFlagDlc2;
ProgressFlagDlc3 gProgressFlagDlc3;

namespace {
HeapBlock gActionBuffer;
HeapBlock gTaskLists;
HeapBlock gMissionData;
}  // namespace

namespace TriggerActionList {
int32_t create() { return gActionBuffer.create(&g_SceneWorkHeap, 0x10000 + 16 * 32) ? 1 : 0; }
uint32_t destroy()
{
    gActionBuffer.release();
    return 1;
}
void update() {}
}  // namespace TriggerActionList

namespace TriggerLists {
bool create(Hw::cHeap* heap) { return gTaskLists.create(heap, 4096); }
void destroy() { gTaskLists.release(); }
void update() {}
}  // namespace TriggerLists

namespace VRMissionData {
bool create() { return gMissionData.create(&g_SceneWorkHeap, 1024); }
uint32_t destroy()
{
    gMissionData.release();
    return 1;
}
void update(uint32_t) {}
uint32_t updateActions() { return 1; }
}  // namespace VRMissionData
