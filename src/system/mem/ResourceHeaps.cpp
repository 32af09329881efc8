#include "system/mem/ResourceHeaps.h"

#include <atomic>
#include <cstring>

#include "system/thread/CriticalSection.h"

namespace {

// The global heap is constructed before the named heaps so that it is
// destroyed after them at exit.
Hw::cHeapGlobal& g_globalHeapFirst = Hw::cHeapGlobal::GetInstance();

}  // namespace

Hw::cHeapPhysical g_CoreVHeap;
Hw::cHeapPhysical g_PlVHeap;
Hw::cHeapPhysical g_PlSkinVHeap;
Hw::cHeapPhysical g_PlWep1VHeap;
Hw::cHeapPhysical g_PlWep2VHeap;
Hw::cHeapPhysical g_PlWep3VHeap;
Hw::cHeapPhysical g_PlBulletVHeap;
Hw::cHeapPhysical g_EnemyBgVHeap;
Hw::cHeapPhysical g_EffectVHeap;
Hw::cHeapPhysical g_UiVHeap;
Hw::cHeapPhysical g_UiCodecVHeap;
Hw::cHeapPhysical g_UiMessageVHeap;

Hw::cHeapVariable g_GlobalHeap;
Hw::cHeapVariable g_HavokHeap;
Hw::cHeapVariable g_HavokUdHeap;
Hw::cHeapVariable g_HavokSmallHeap;
Hw::cHeapVariable g_SoundHeap;
Hw::cHeapVariable g_UiHeap;
Hw::cHeapVariable g_SignalHeap;
Hw::cHeapVariable g_ModelResourceHeap;
Hw::cHeapVariable g_ThreadWorkHeap[kThreadWorkHeapCount];

Hw::cHeapPhysical g_CoreFileHeap;
Hw::cHeapPhysical g_PlFileHeap;
Hw::cHeapPhysical g_PlSkinFileHeap;
Hw::cHeapPhysical g_PlWep1FileHeap;
Hw::cHeapPhysical g_PlWep2FileHeap;
Hw::cHeapPhysical g_PlWep3FileHeap;
Hw::cHeapPhysical g_EmBgFileHeap;
Hw::cHeapPhysical g_EmWpFileHeap;
Hw::cHeapPhysical g_UiFileHeap;
Hw::cHeapPhysical g_UiCodecFileHeap;
Hw::cHeapPhysical g_UiMessFileHeap;
Hw::cHeapPhysical g_ShaderFileHeap;
Hw::cHeapPhysical g_CutDataHeap;
Hw::cHeapPhysical g_SaveDataHeap;

Hw::cHeapVariable g_CutWorkHeap;
Hw::cHeapVariable g_SceneWorkHeap;
Hw::cHeapVariable g_EspWorkHeap;
Hw::cHeapVariable g_BattleWorkHeap;
Hw::cHeapVariable g_NinjaRunWorkHeap;

namespace {

const App::ResourceHeapEntry kResourceHeaps[] = {
    {"CORE_V", true, 2621440, &g_CoreVHeap},
    {"PL_V", true, 7340032, &g_PlVHeap},
    {"PL_SKIN_V", true, 16777216, &g_PlSkinVHeap},
    {"PL_WEP1_V", true, 2097152, &g_PlWep1VHeap},
    {"PL_WEP2_V", true, 1572864, &g_PlWep2VHeap},
    {"PL_WEP3_V", true, 1048576, &g_PlWep3VHeap},
    {"PL_BULLET_V", true, 3145728, &g_PlBulletVHeap},
    {"ENEMY_BG_V", true, 89128960, &g_EnemyBgVHeap},
    {"EFFECT_V", true, 37748736, &g_EffectVHeap},
    {"UI_V", true, 13631488, &g_UiVHeap},
    {"UI_CODEC_V", true, 17825792, &g_UiCodecVHeap},
    {"UI_MESSAGE_V", true, 5242880, &g_UiMessageVHeap},
    {"GLOBAL", false, 26214400, &g_GlobalHeap},
    {"HAVOK", false, 20971520, &g_HavokHeap},
    {"HAVOKUD", false, 314572, &g_HavokUdHeap},
    {"HAVOKSMALL", false, 14680064, &g_HavokSmallHeap},
    {"SOUND", false, 10485760, &g_SoundHeap},
    {"UI", false, 4194304, &g_UiHeap},
    {"SIGNAL", false, 104857, &g_SignalHeap},
    {"MODELRESOURCE", false, 1048576, &g_ModelResourceHeap},
    {"THREADWORK", false, 102400, &g_ThreadWorkHeap[0]},
    {"THREADWORK", false, 102400, &g_ThreadWorkHeap[1]},
    {"THREADWORK", false, 102400, &g_ThreadWorkHeap[2]},
    {"THREADWORK", false, 102400, &g_ThreadWorkHeap[3]},
    {"THREADWORK", false, 102400, &g_ThreadWorkHeap[4]},
    {"CORE FILE", true, 11534336, &g_CoreFileHeap},
    {"PL FILE", true, 14680064, &g_PlFileHeap},
    {"PL SKIN FILE", true, 2097152, &g_PlSkinFileHeap},
    {"PL WEP1 FILE", true, 734003, &g_PlWep1FileHeap},
    {"PL WEP2 FILE", true, 1363148, &g_PlWep2FileHeap},
    {"PL WEP3 FILE", true, 838860, &g_PlWep3FileHeap},
    {"EM BG FILE", true, 52428800, &g_EmBgFileHeap},
    {"EM WP FILE", true, 2936012, &g_EmWpFileHeap},
    {"UI FILE", true, 5242880, &g_UiFileHeap},
    {"UI CODEC FILE", true, 6291456, &g_UiCodecFileHeap},
    {"UI MESS FILE", true, 2097152, &g_UiMessFileHeap},
    {"SHADER FILE", true, 6291456, &g_ShaderFileHeap},
    {"CUT DATA", true, 31457280, &g_CutDataHeap},
    {"SAVE DATA", true, 10485760, &g_SaveDataHeap},
};

Hw::cHeap* const kDestroyOrder[] = {
    &g_SignalHeap, &g_GlobalHeap, &g_SoundHeap, &g_ModelResourceHeap, &g_HavokHeap, &g_HavokUdHeap,
    &g_HavokSmallHeap, &g_UiHeap, &g_ThreadWorkHeap[0], &g_ThreadWorkHeap[1], &g_ThreadWorkHeap[2],
    &g_ThreadWorkHeap[3], &g_ThreadWorkHeap[4],
    &g_CoreFileHeap, &g_PlFileHeap, &g_PlSkinFileHeap, &g_PlWep1FileHeap, &g_PlWep2FileHeap, &g_PlWep3FileHeap,
    &g_EmBgFileHeap, &g_EmWpFileHeap, &g_UiFileHeap, &g_UiCodecFileHeap, &g_UiMessFileHeap, &g_ShaderFileHeap,
    &g_CutDataHeap,
    &g_CoreVHeap, &g_PlVHeap, &g_PlSkinVHeap, &g_PlWep1VHeap, &g_PlWep2VHeap, &g_PlWep3VHeap, &g_PlBulletVHeap,
    &g_EnemyBgVHeap, &g_EffectVHeap, &g_UiVHeap, &g_UiCodecVHeap, &g_UiMessageVHeap,
    &g_SaveDataHeap,
};
static_assert(std::size(kDestroyOrder) == std::size(kResourceHeaps), "every resource heap is destroyed once");

struct WorkHeap {
    Hw::cHeapVariable* heap;
    std::size_t size;
    const char* name;
    const char* expression;
};

const WorkHeap kWorkHeaps[] = {
    {&g_CutWorkHeap, CUT_WORK_HEAP_SIZE, "CUT WORK",
     "g_CutWorkHeap.create( CUT_WORK_HEAP_SIZE, cHeapGlobal::GetInstance(), \"CUT WORK\" )"},
    {&g_SceneWorkHeap, SCENE_WORK_HEAP_SIZE, "SCENE",
     "g_SceneWorkHeap.create( SCENE_WORK_HEAP_SIZE, cHeapGlobal::GetInstance(), \"SCENE\" )"},
    {&g_EspWorkHeap, ESP_WORK_HEAP_SIZE, "EFFECT",
     "g_EspWorkHeap.create( ESP_WORK_HEAP_SIZE, cHeapGlobal::GetInstance(), \"EFFECT\" )"},
    {&g_BattleWorkHeap, BATTLE_HEAP_SIZE, "BATTLE",
     "g_BattleWorkHeap.create( BATTLE_HEAP_SIZE, cHeapGlobal::GetInstance(), \"BATTLE\" )"},
    {&g_NinjaRunWorkHeap, NINJARUN_HEAP_SIZE, "NINJARUN",
     "g_NinjaRunWorkHeap.create( NINJARUN_HEAP_SIZE, cHeapGlobal::GetInstance(), \"NINJARUN\" )"},
};

// Allocation hooks.
Hw::cCriticalSection g_hookLock;
std::atomic<App::AllocationHook> g_allocationHook{nullptr};
std::atomic<App::FreeHook> g_freeHook{nullptr};

thread_local int t_threadWorkIndex = 0;

}  // namespace

namespace App {

const ResourceHeapEntry* resourceHeapTable(std::size_t* count)
{
    if (count) *count = std::size(kResourceHeaps);
    return kResourceHeaps;
}

bool createResourceHeaps()
{
    g_hookLock.initialize();
    g_allocationHook.store(&hookAllocate, std::memory_order_release);
    g_freeHook.store(&hookFree, std::memory_order_release);

    Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    // The global heap lives to exit: a second start-up in the same process
    // (tests) finds it created already.
    if (!global.isCreated() && !Hw::cHeapGlobal::create(kGlobalHeapSize, "ALL RESOURCE")) return false;
    for (const ResourceHeapEntry& e : kResourceHeaps) {
        bool ok;
        if (e.physical) {
            auto* heap = static_cast<Hw::cHeapPhysical*>(e.heap);
            if (heap == &g_CutDataHeap) heap->enableSizeBins(true);
            ok = heap->create(e.size, &global, e.name);
        } else {
            ok = static_cast<Hw::cHeapVariable*>(e.heap)->create(e.size, &global, e.name);
        }
        if (!ok) return false;
    }
    g_SoundHeap.setFallbackHeap(&g_GlobalHeap);
    return true;
}

void destroyResourceHeaps()
{
    for (Hw::cHeap* heap : kDestroyOrder) heap->destroy();
}

Hw::cHeap* findHeap(const char* name)
{
    if (!name) return nullptr;
    for (const ResourceHeapEntry& e : kResourceHeaps)
        if (std::strcmp(e.name, name) == 0) return e.heap;
    for (const WorkHeap& w : kWorkHeaps)
        if (std::strcmp(w.name, name) == 0) return w.heap;
    return nullptr;
}

AllocationHook getAllocationHook() { return g_allocationHook.load(std::memory_order_acquire); }
FreeHook getFreeHook() { return g_freeHook.load(std::memory_order_acquire); }

void* hookAllocate(std::size_t size)
{
    void* p;
    {
        Hw::ScopedLock<Hw::cCriticalSection> guard(g_hookLock);
        Hw::cHeap* heap = g_SaveDataHeap.isCreated() ? static_cast<Hw::cHeap*>(&g_SaveDataHeap)
                                                     : &Hw::cHeapGlobal::GetInstance();
        p = heap->allocate(size, 32, Hw::kMemoryNormal, 0);
    }
    // The string and stream support cannot handle a failure.
    return p ? p : Hw::systemAllocate(size, 32);
}

void hookFree(void* block)
{
    if (block) Hw::deallocate(block, 0);
}

void* movieAllocate(uint32_t kind, uint32_t size)
{
    if (kind == 1) return g_HavokHeap.allocate(size, 4096, Hw::kMemoryTopDown, 0);
    return g_GlobalHeap.allocate(size, 32, Hw::kMemoryNormal, 0);
}

void movieFree(uint32_t, void* block) { Hw::deallocate(block, 0); }

}  // namespace App

bool createWorkHeaps()
{
    Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    for (const WorkHeap& w : kWorkHeaps) {
        if (!w.heap->create(w.size, &global, w.name))
            Hw::reportHeapError("ASSERT:%s src/system/mem/ResourceHeaps.cpp line:%d", w.expression, __LINE__);
    }
    return true;
}

void destroyWorkHeaps()
{
    for (int i = static_cast<int>(std::size(kWorkHeaps)) - 1; i >= 0; --i) kWorkHeaps[i].heap->destroy();
}

Hw::cHeap* getCurrentThreadWork() { return &g_ThreadWorkHeap[t_threadWorkIndex]; }

bool setCurrentThreadWorkIndex(int index)
{
    if (index < 0 || index >= kThreadWorkHeapCount) return false;
    t_threadWorkIndex = index;
    return true;
}

int getCurrentThreadWorkIndex() { return t_threadWorkIndex; }
