#include "model/ModelHooks.h"

namespace {
ModelHooks gHooks;
}

const ModelHooks& modelHooks() { return gHooks; }
void setModelHooks(const ModelHooks& hooks) { gHooks = hooks; }
