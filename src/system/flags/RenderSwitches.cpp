#include "system/flags/RenderSwitches.h"

std::atomic<uint32_t> g_RenderSwitches[kRenderSwitchWords];
