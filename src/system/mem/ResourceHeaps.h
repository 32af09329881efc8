#pragma once
// The program's named heaps. Every one is a static object, constructed empty
// before start-up; `App::createResourceHeaps` and `createWorkHeaps` give them
// their memory, all as children of the global heap.
#include <cstddef>
#include <cstdint>

#include "system/mem/HeapPhysical.h"
#include "system/mem/HeapVariable.h"

// Device-resource heaps (physical).
extern Hw::cHeapPhysical g_CoreVHeap;       // "CORE_V"
extern Hw::cHeapPhysical g_PlVHeap;         // "PL_V"
extern Hw::cHeapPhysical g_PlSkinVHeap;     // "PL_SKIN_V"
extern Hw::cHeapPhysical g_PlWep1VHeap;     // "PL_WEP1_V"
extern Hw::cHeapPhysical g_PlWep2VHeap;     // "PL_WEP2_V"
extern Hw::cHeapPhysical g_PlWep3VHeap;     // "PL_WEP3_V"
extern Hw::cHeapPhysical g_PlBulletVHeap;   // "PL_BULLET_V"
extern Hw::cHeapPhysical g_EnemyBgVHeap;    // "ENEMY_BG_V"
extern Hw::cHeapPhysical g_EffectVHeap;     // "EFFECT_V"
extern Hw::cHeapPhysical g_UiVHeap;         // "UI_V"
extern Hw::cHeapPhysical g_UiCodecVHeap;    // "UI_CODEC_V"
extern Hw::cHeapPhysical g_UiMessageVHeap;  // "UI_MESSAGE_V"

// General heaps (variable).
extern Hw::cHeapVariable g_GlobalHeap;         // "GLOBAL"
extern Hw::cHeapVariable g_HavokHeap;          // "HAVOK"
extern Hw::cHeapVariable g_HavokUdHeap;        // "HAVOKUD"
extern Hw::cHeapVariable g_HavokSmallHeap;     // "HAVOKSMALL"
extern Hw::cHeapVariable g_SoundHeap;          // "SOUND" (falls back to "GLOBAL")
extern Hw::cHeapVariable g_UiHeap;             // "UI"
extern Hw::cHeapVariable g_SignalHeap;         // "SIGNAL"
extern Hw::cHeapVariable g_ModelResourceHeap;  // "MODELRESOURCE"
constexpr int kThreadWorkHeapCount = 5;
extern Hw::cHeapVariable g_ThreadWorkHeap[kThreadWorkHeapCount];  // "THREADWORK", one per main job worker

// File heaps (physical).
extern Hw::cHeapPhysical g_CoreFileHeap;     // "CORE FILE"
extern Hw::cHeapPhysical g_PlFileHeap;       // "PL FILE"
extern Hw::cHeapPhysical g_PlSkinFileHeap;   // "PL SKIN FILE"
extern Hw::cHeapPhysical g_PlWep1FileHeap;   // "PL WEP1 FILE"
extern Hw::cHeapPhysical g_PlWep2FileHeap;   // "PL WEP2 FILE"
extern Hw::cHeapPhysical g_PlWep3FileHeap;   // "PL WEP3 FILE"
extern Hw::cHeapPhysical g_EmBgFileHeap;     // "EM BG FILE"
extern Hw::cHeapPhysical g_EmWpFileHeap;     // "EM WP FILE"
extern Hw::cHeapPhysical g_UiFileHeap;       // "UI FILE"
extern Hw::cHeapPhysical g_UiCodecFileHeap;  // "UI CODEC FILE"
extern Hw::cHeapPhysical g_UiMessFileHeap;   // "UI MESS FILE"
extern Hw::cHeapPhysical g_ShaderFileHeap;   // "SHADER FILE"
extern Hw::cHeapPhysical g_CutDataHeap;      // "CUT DATA" (size bins on)
extern Hw::cHeapPhysical g_SaveDataHeap;     // "SAVE DATA"

// Scene work heaps (variable), alive while a scene runs.
constexpr std::size_t CUT_WORK_HEAP_SIZE = 31457280;
constexpr std::size_t SCENE_WORK_HEAP_SIZE = 26214400;
constexpr std::size_t ESP_WORK_HEAP_SIZE = 26738688;
constexpr std::size_t BATTLE_HEAP_SIZE = 1048576;
constexpr std::size_t NINJARUN_HEAP_SIZE = 10485;
extern Hw::cHeapVariable g_CutWorkHeap;       // "CUT WORK"
extern Hw::cHeapVariable g_SceneWorkHeap;     // "SCENE"
extern Hw::cHeapVariable g_EspWorkHeap;       // "EFFECT"
extern Hw::cHeapVariable g_BattleWorkHeap;    // "BATTLE"
extern Hw::cHeapVariable g_NinjaRunWorkHeap;  // "NINJARUN"

namespace App {

constexpr std::size_t kGlobalHeapSize = 1073741824;

// One row of the resource-heap table, in creation order.
struct ResourceHeapEntry {
    const char* name;
    bool physical;
    std::size_t size;
    Hw::cHeap* heap;
};
// The table of the resource heaps in creation order (the five "THREADWORK"
// heaps are five rows).
const ResourceHeapEntry* resourceHeapTable(std::size_t* count);

// Installs the allocation hooks, creates the global heap ("ALL RESOURCE",
// 1 GiB) and every resource heap in table order, then gives "SOUND" the
// fallback "GLOBAL". False at the first heap that cannot be created (the
// heaps created so far stay).
bool createResourceHeaps();
// Destroys every resource heap (not the global heap, which lives to exit).
void destroyResourceHeaps();

// A resource or work heap by its name; null when there is none.
Hw::cHeap* findHeap(const char* name);

// The allocation hooks of the standard string and stream support: 32-byte
// aligned blocks from "SAVE DATA" once it exists, else from the global heap
// (and from the C allocator when neither can give one); the free hook frees
// a non-null block through its owner. Both are null until
// `createResourceHeaps` installs them.
using AllocationHook = void* (*)(std::size_t size);
using FreeHook = void (*)(void* block);
AllocationHook getAllocationHook();
FreeHook getFreeHook();
void* hookAllocate(std::size_t size);
void hookFree(void* block);

// The movie players' memory: kind 1 from "HAVOK", 4096-byte aligned and
// placed top-down; every other kind from "GLOBAL", 32-byte aligned. The free
// callback frees through the owner and ignores the kind.
// (The signatures are those of `MovieLayerConfig::allocate` and `free`.)
void* movieAllocate(uint32_t kind, uint32_t size);
void movieFree(uint32_t kind, void* block);

}  // namespace App

// Creates the five scene work heaps in order; a heap that cannot be created
// is reported through the heap error handler and stays uncreated (its
// allocations fail). Always true.
bool createWorkHeaps();
// Destroys them in reverse order.
void destroyWorkHeaps();

// The calling thread's "THREADWORK" heap: the one whose index is the
// thread's worker index in the five-worker job group (0 for the main thread
// and for threads outside the group).
Hw::cHeap* getCurrentThreadWork();
// Set by each worker of the five-worker job group on its own thread when it
// starts (and back to 0 when it ends). False, and nothing changed, for an
// index outside 0..4.
bool setCurrentThreadWorkIndex(int index);
int getCurrentThreadWorkIndex();
