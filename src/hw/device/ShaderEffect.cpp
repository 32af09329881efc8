#include "hw/device/ShaderEffect.h"

namespace Hw {

uint32_t ShaderEffect::setIntArrayByName(int32_t parent, const char* name, const int32_t* values, uint32_t count)
{
    const int32_t index = findParameter(parent, name);
    if (index == -1) return 0;
    setIntArray(index, values, count);
    return 1;
}

uint32_t ShaderEffect::setFloatArrayByName(int32_t parent, const char* name, const float* values, uint32_t count)
{
    const int32_t index = findParameter(parent, name);
    if (index == -1) return 0;
    setFloatArray(index, values, count);
    return 1;
}

}  // namespace Hw
