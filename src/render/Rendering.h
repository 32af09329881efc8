#pragma once
// Rendering set-up, screen filters, the effect-list manager and the scene
// renderer's targets (the ordering table is in render/OtManager.h).
// Thin for now: the device is created and the frame runs; the passes come
// with the scene renderer.
#include <cstdint>
#include <string>

#include "hw/device/Shader.h"

namespace Hw {
class cFilePackage;
}

namespace Rendering {
// Creates the device on the main window with the resolution option's size
// and the sample count, loads the shader package at `shaderPackagePath`
// ("shader2.dat" of the data folder) and makes the device layer's shader
// presets from it; false on the first failure (a missing package or preset
// file goes to the error log by name).
bool initialize(uint32_t resolutionOption, uint32_t samples, const char* shaderPackagePath);
// Makes the nine presets from a package, in their fixed order; false (with
// the file named in `why`) at the first that fails.
bool loadShaderPresets(const Hw::cFilePackage& package, std::string* why);
bool isInitialized();
// The folder of the shader package the set-up loaded (with its trailing
// '/'; empty before the set-up or for a bare file name).
const std::string& dataFolder();
// Loads the package at `path` ("shader.dat") and makes it the one
// SceneRenderer::shaderPackage answers from now on; false (the package
// unchanged) when it cannot be read or is refused.
bool switchShaderPackage(const char* path);
}  // namespace Rendering

namespace ScreenFilter {
struct Params {
    uint32_t sizes[3] = {0, 0, 0};
    uint32_t flag = 1;
};
void setDefaults(Params& params);
// Creates the frame heaps of immediate primitives (`Hw::g_PrimHeapPair`)
// with the sizes of the record; shutdown releases them.
bool initialize(const Params& params);
void shutdown();
void* beginFrame();
void apply();
void deviceLostPath();
void drawLoadingDisplay();
void captureLoadingDisplay();
}  // namespace ScreenFilter

namespace EffectListManager {
bool initialize(uint32_t entries);
void shutdown();
void sweep();
void update();
}  // namespace EffectListManager

namespace SceneRenderer {
uint32_t releaseTargets();
// The shader file `name` of the package as shader code (data null when the
// package has no such file).
Hw::ShaderCode findShaderProgram(const Hw::cFilePackage& package, const char* name);
// The shader package: the rendering set-up's ("shader2.dat"), then the
// start-up shader work's ("shader.dat"); empty before the set-up.
const Hw::cFilePackage& shaderPackage();
// Releases the model vertex formats, the model shaders and the shader
// library (the rendering clean-up).
void releaseModelShaders();
}
