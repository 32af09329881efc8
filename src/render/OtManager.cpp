#include "render/OtManager.h"

#include "hw/device/MovieFrameDraw.h"

#include "system/flags/GameFlags.h"
#include "system/flags/RenderSwitches.h"

namespace {
constexpr uint32_t kFlagTablesReady = 304;  // A304
constexpr uint32_t kPassOrdinary = 1;
constexpr uint32_t kSubLayerAlsoBelow = 73;  // registered on the sub-layer below as well
}  // namespace

cOtManager& cOtManager::instance()
{
    static cOtManager table;
    return table;
}

bool cOtManager::initialize(const Hw::_OT_DESC& desc, Hw::cHeap* heap)
{
    shutdown();
    if (!create(&desc, heap)) return false;
    setGameFlagA(kFlagTablesReady);
    Hw::setMovieTable(this, 1, kMovieSubLayer);
    return true;
}

void cOtManager::shutdown()
{
    Hw::setMovieTable(nullptr, 0, 0);
    release();
}

uint32_t cOtManager::isLayerMasked(uint32_t, uint32_t) { return 0; }

bool cOtManager::registerDrawWork(uint32_t subLayer, uint32_t key, Hw::OtCallback callback, void* item,
                                  uint32_t layer)
{
    if (layer == 0 && !testRenderSwitch(kLayer0Switch)) return true;
    if (subLayer == kSubLayerAlsoBelow && !OtAddWork(layer, subLayer - 1, kPassOrdinary, key, callback, item))
        return false;
    return OtAddWork(layer, subLayer, kPassOrdinary, key, callback, item);
}
