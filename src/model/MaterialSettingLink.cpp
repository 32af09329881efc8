// SETTING LINK (see the header): the thin answers until the shading
// settings carry options, samplers and pass groups.
#include "model/MaterialSettingLink.h"

#include "hw/shader/ShaderSettingRegistry.h"

namespace MaterialSettingLink {

const cShaderSetting* settingOf(uint32_t index)
{
    if (index >= shaderListCount()) return nullptr;
    return shaderList()[index].setting;
}

uint32_t option(const cShaderSetting*, uint32_t) { return 0; }

int32_t samplerOfKind(const cShaderSetting* setting, uint32_t kind)
{
    return setting != nullptr && kind < 11 ? int32_t(kind) : -1;
}

int32_t environmentSampler(const cShaderSetting*) { return -1; }
uint32_t parameterCount(const cShaderSetting*) { return 0; }

const char* shaderName(const cShaderSetting* setting)
{
    if (setting == nullptr) return nullptr;
    const ShaderListEntry* list = shaderList();
    for (uint32_t i = 0; i < kShaderListCapacity && list[i].setting != nullptr; ++i)
        if (list[i].setting == setting) return list[i].shader_name;
    return nullptr;
}

const cShaderSetting* passSetting(Pass, bool, const cShaderSetting*, uint32_t) { return nullptr; }
const cShaderSetting* replacementDepthPass() { return nullptr; }
const cShaderSetting* findVfxSetting(const void*, bool) { return nullptr; }
const cShaderSetting* findWtrSetting(const void*, bool) { return nullptr; }

}  // namespace MaterialSettingLink
