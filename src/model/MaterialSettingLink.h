#pragma once
// What the materials ask of the shading settings: the setting of a shader-
// list index, its option words and sampler map, its shader name, the pass
// settings of the velocity, depth and shadow passes, and the Vfx and Wtr
// variants of the settings manager.
//
// SETTING LINK: the shading settings do not carry their option words,
// sampler maps or pass-setting groups yet. Until they do, every option reads
// 0, a texture kind k maps to sampler k, no setting has an environment
// sampler or parameters, no pass setting is chosen and no Vfx or Wtr variant
// exists. Everything the materials need of the settings goes through this
// file alone, so that it is the one place to wire when the settings grow.
#include <cstdint>

class cShaderSetting;

namespace MaterialSettingLink {

enum class Pass { Depth, Shadow, Velocity };

// The setting of shader-list entry `index`; null when the entry has none.
const cShaderSetting* settingOf(uint32_t index);
// Option word n (1 to 29) of a setting.
uint32_t option(const cShaderSetting* setting, uint32_t n);
// The sampler of texture kind 0-10 (-1: the setting has none), the
// environment sampler (-1: none) and the number of parameter vectors.
int32_t samplerOfKind(const cShaderSetting* setting, uint32_t kind);
int32_t environmentSampler(const cShaderSetting* setting);
uint32_t parameterCount(const cShaderSetting* setting);
// The shader name of the list entry holding the setting; null when none.
const char* shaderName(const cShaderSetting* setting);
// The pass setting of a pass for a material's skinning, options and
// special pass; null when there is none. The fixed replacement depth pass
// of materials whose setting changed.
const cShaderSetting* passSetting(Pass pass, bool skinned, const cShaderSetting* setting, uint32_t specialPass);
const cShaderSetting* replacementDepthPass();
// The settings manager's Vfx and Wtr variants for a parameter record.
const cShaderSetting* findVfxSetting(const void* record, bool flag);
const cShaderSetting* findWtrSetting(const void* record, bool flag);

}  // namespace MaterialSettingLink
