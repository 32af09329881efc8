#pragma once
// Input start-up and the merged per-frame update. Thin until the input
// devices exist.
#include <cstdint>

namespace Input {
bool setup();
void shutdown();
void updateMerged();
void setKeyRepeat(uint32_t firstDelayFrames, uint32_t intervalFrames);
}
