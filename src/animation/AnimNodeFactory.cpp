#include "animation/AnimNodeFactory.h"

#include "system/mem/ResourceHeaps.h"
#include "system/util/HeapSingleton.h"

namespace {
HeapBlock gBlock;
}

namespace AnimNodeFactory {
bool create()
{
    if (gBlock.exists()) return false;
    return gBlock.create(&g_SceneWorkHeap, 12288);
}
void destroy() { gBlock.release(); }
bool exists() { return gBlock.exists(); }
}  // namespace AnimNodeFactory
