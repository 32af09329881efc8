#include "hw/shader/ShaderSettingRegistry.h"

#include <strings.h>

namespace {
constexpr const char* kShaderList[] = {"Scr", "Scr_I"};
}

uint16_t findShaderSettingIndex(const char* name)
{
    if (name == nullptr) return 0;
    for (uint16_t i = 0; i < sizeof(kShaderList) / sizeof(kShaderList[0]); ++i)
        if (strcasecmp(kShaderList[i], name) == 0) return i;
    for (int i = 0; i < 8; ++i)
        if (name[i] == '\0') return 0;  // shorter than nine characters
    return (name[8] == 'B' || name[8] == 'b') ? 1 : 0;
}
