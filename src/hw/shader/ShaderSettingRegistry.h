#pragma once
// Lookups of shading settings by shader name. Thin for now: the shader list
// holds only the two fallback settings, "Scr" (0) and "Scr_I" (1).
#include <cstdint>

// The index of the first shader-list entry whose name equals `name` without
// regard to case; when none does, 1 when the name's ninth character is 'B'
// or 'b', else 0.
uint16_t findShaderSettingIndex(const char* name);
