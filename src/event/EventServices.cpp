#include "event/EventServices.h"

#include <atomic>

#include "model/MeshPattern.h"
#include "model/ModelHooks.h"

namespace EventPlayer {
uint32_t initializeGame() { return 1; }
void finalizeGame() {}
int32_t flagReadyUnits() { return 0; }
int32_t flagReadyUnitsForward() { return flagReadyUnits(); }
void frame() {}
void update() {}
void updateEvent() {}
uint32_t isIdle() { return 1; }
void stop() {}
float timeScale() { return 1.0f; }
}  // namespace EventPlayer

namespace EventReadUnits {
uint32_t create() { return 1; }
void destroy() {}
}  // namespace EventReadUnits

namespace EventSystem {
void update() {}
}

namespace Event {
namespace {
std::atomic<int32_t> gThirdKind{0};
}
uint32_t modeQuery() { return gThirdKind.load(std::memory_order_acquire) > 0 ? 3 : 1; }
void beginThirdKind() { gThirdKind.fetch_add(1, std::memory_order_acq_rel); }
void endThirdKind()
{
    int32_t n = gThirdKind.load(std::memory_order_relaxed);
    while (n > 0 && !gThirdKind.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {
    }
}
void takeOverObject(cObj* obj, bool patternDisabled)
{
    if (obj != nullptr && !patternDisabled) MeshPattern::apply(obj, -1);
}
void installModelHooks()
{
    ModelHooks hooks = modelHooks();
    hooks.eventModeQuery = modeQuery;
    setModelHooks(hooks);
}
}  // namespace Event
