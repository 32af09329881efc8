#include "render/SceneModelServices.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "hw/device/ShaderSetting.h"
#include "model/ModelHooks.h"
#include "player/Pl0000.h"
#include "render/OtManager.h"

namespace SceneModelServices {

namespace {

// The work that makes view slot 0 current for the model sub-layers.
void selectModelView(Hw::_OT_INFO*, void*)
{
    Hw::setView(0);
    Hw::uploadView();
}

std::atomic<uint64_t> gViewRegisteredFor{~0ull};

bool registerDrawWork(uint32_t layer, uint32_t subLayer, uint32_t key, Hw::OtCallback callback, void* item)
{
    cOtManager& table = cOtManager::instance();
    // Once per frame of the table: the view work first on the first sub-layer.
    const uint64_t frame = Hw::viewUpdateCount();
    uint64_t seen = gViewRegisteredFor.load(std::memory_order_relaxed);
    if (seen != frame && gViewRegisteredFor.compare_exchange_strong(seen, frame))
        table.registerDrawWork(kFirstModelSubLayer, 0, &selectModelView, nullptr, 1);
    return table.registerDrawWork(subLayer, key, callback, item, layer);
}

bool testPlayerSpheres(const float point[4], uint32_t kind, float margin)
{
    return Pl0000::testPointInSpheres(point, kind, margin);
}

}  // namespace

uint32_t makeTranslucentKey(float distance, int32_t offset)
{
    // Farther draws first: the key falls with the distance (0.1 steps over
    // 0-6553.5), the offset added on top.
    const float d = std::isfinite(distance) ? std::clamp(distance, 0.0f, 6553.5f) : 6553.5f;
    const int64_t key = int64_t(65535 - int32_t(d * 10.0f)) + offset;
    return uint32_t(std::clamp<int64_t>(key, 0, 0x7FFFFFFF));
}

bool getCascadeSubLayer(uint32_t, uint32_t*) { return false; }

int32_t lookupAreaKey(const float*, uint32_t) { return -1; }

const MaterialTextureList* getLightSetOfKey(int32_t) { return nullptr; }

void registerModelLights(cModel*, bool, bool) {}

void install()
{
    ModelHooks hooks = modelHooks();
    hooks.registerDrawWork = registerDrawWork;
    hooks.getCascadeSubLayer = getCascadeSubLayer;
    hooks.makeTranslucentKey = makeTranslucentKey;
    hooks.testPointInPlayerSpheres = testPlayerSpheres;
    hooks.registerModelLights = registerModelLights;
    hooks.lookupAreaKey = lookupAreaKey;
    hooks.getLightSetOfKey = getLightSetOfKey;
    hooks.rendererModes = nullptr;  // forward drawing, no G-buffer pass
    setModelHooks(hooks);
}

}  // namespace SceneModelServices
