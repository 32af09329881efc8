#include "system/service/PlatformGlue.h"

namespace PlatformGlue {
void update() {}
void shutdown() {}
}  // namespace PlatformGlue
