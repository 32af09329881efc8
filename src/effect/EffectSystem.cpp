#include "effect/EffectSystem.h"

namespace EffectSystem {
void setRenderTargets() {}
}
