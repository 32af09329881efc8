#include "system/input/Input.h"

namespace Input {
bool setup() { return true; }
void shutdown() {}
void updateMerged() {}
void setKeyRepeat(uint32_t, uint32_t) {}
}  // namespace Input
