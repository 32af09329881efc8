#pragma once
// Shading settings and the shader list: the 1500-entry table through which
// a mesh's shader name leads to the setting that draws it. Thin for now: the
// settings are bare objects (their passes come with the setting registry);
// the list holds the three built-in entries and what "shadersetting.bxm"
// adds.
#include <cstdint>

class cShaderSetting {
public:
    cShaderSetting() = default;
    virtual ~cShaderSetting();
    cShaderSetting(const cShaderSetting&) = delete;
    cShaderSetting& operator=(const cShaderSetting&) = delete;
    virtual bool initialize() { return true; }
    virtual void release() {}

    // Fills the shader list from an image of "shadersetting.bxm" of `size`
    // bytes: the built-ins, then one entry per child of the root (each
    // entry starts empty, its fields cut to their size). An image
    // the binary-XML reader refuses leaves the built-ins only (false).
    // Reading stops at the list's capacity with a log line.
    static bool readScrShaderList(const void* image, uint32_t size);
};

extern cShaderSetting g_ShaderSettingScr;
extern cShaderSetting g_ShaderSettingScr_I;
extern cShaderSetting g_ShaderSettingObj;

// One entry; the name fields are zero-terminated within their size.
struct ShaderListEntry {
    cShaderSetting* setting = nullptr;  // null ends the list
    char shader_name[16] = {};
    char shader_vso[32] = {};
    char shader_pso[32] = {};
    char use_vsoname[16] = {};
    char use_psoname[16] = {};
    char shader_pso_ev[32] = {};
    char use_psoname_ev[16] = {};
    char rain_shader[24] = {};
};
inline constexpr uint32_t kShaderListCapacity = 1500;
inline constexpr uint32_t kShaderListBuiltins = 3;
// Entries from the file: the capacity less the built-ins and the end marker.
inline constexpr uint32_t kShaderListFileEntries = kShaderListCapacity - kShaderListBuiltins - 1;

// The table (kShaderListCapacity entries) and the count of entries in use.
ShaderListEntry* shaderList();
uint32_t shaderListCount();
// Back to the three built-ins.
void resetShaderList();

// The index of the first shader-list entry whose name equals `name` without
// regard to case; when none does, 1 when the name's ninth character is 'B'
// or 'b', else 0.
uint16_t findShaderSettingIndex(const char* name);
