#include "hw/device/ShaderSetting.h"

namespace Hw::ShaderSetting {
namespace {
uint64_t gUpdates = 0;
}
uint32_t update()
{
    ++gUpdates;
    return 1;
}
uint64_t updateCount() { return gUpdates; }
}  // namespace Hw::ShaderSetting
