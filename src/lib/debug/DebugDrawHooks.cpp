#include "lib/debug/DebugDrawHooks.h"

namespace lib {

namespace {
DebugDrawHooks gHooks;
}

void setDebugDrawHooks(const DebugDrawHooks& hooks) { gHooks = hooks; }
const DebugDrawHooks& debugDrawHooks() { return gHooks; }

}  // namespace lib
