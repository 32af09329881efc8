#pragma once
// The scene renderer's services that the boot, the game start and the scene
// task call: the scene's begin and end, its shared values, lights, view,
// stencil records, the screen-filter bindings, the start-up texture, the
// room filters and the shader settings. Thin until the scene renderer exists:
// each keeps the state its callers and tests look at.
#include <cstdint>

namespace Hw {
class cFilePackage;
class cTexture;
}

namespace SceneRenderer {
// Scene-active word: 1 from createScene to endScene.
void createScene();
void endScene();
void clearScene();
bool isSceneActive();
// The renderer's scene word that the phase start clears.
void clearSceneWord();
// A factor of the renderer (negative values are stored as 0.0).
void setFadeFactor(float value);
float fadeFactor();
// The clear colour: each channel halved; and the unchanged colour beside it.
void setClearColor(uint32_t argb);
void setClearColorArgb(uint32_t argb);
uint32_t clearColor();
uint32_t clearColorArgb();
// An empty routine (parallel job 2).
void frame();
// The shared scene value that the renderer reads (the scene start sets 0).
void setSharedSceneValue(uint32_t value);
uint32_t sharedSceneValue();
}  // namespace SceneRenderer

namespace SceneLights {
void resetScene();
void release();
bool isActive();
}  // namespace SceneLights

namespace SceneView {
void resetScene();
void release();
bool isActive();
}  // namespace SceneView

namespace StencilWorkRecords {
bool initialize();
void release();
}  // namespace StencilWorkRecords

namespace ScreenFilter {
// Releases the screen-filter manager's bindings to the scene.
void releaseBindings();
// Resets the manager's entries to none.
bool reset();
// The per-scene step (room filter interpolation).
float sceneStep();
}  // namespace ScreenFilter

namespace cFilterTable {
void reset();
}

// The start-up texture of the core package ("pre_texture.wta" with
// "pre_texture.wtp", or "pre_texture.wtb"), loaded as a texture set.
namespace PreTexture {
void reset();
// Releases what was loaded, then loads the package's; 0 when it has none
// or its texture package is refused.
uint32_t load(const Hw::cFilePackage& package);
uint32_t release();
bool isLoaded();
// The loaded set, or null.
const Hw::cTexture* get();
}  // namespace PreTexture

namespace RoomFilter {
// The interpolation records back to no room.
void reset();
// Every record back to no room and zero values.
void clear();
}  // namespace RoomFilter

namespace GaaData {
// Clears the scene's graphics settings and reads the default graphic-area
// data of the core package.
int32_t setUpScene();
void releaseScene();
}  // namespace GaaData

namespace ShaderSettings {
// The start-up shader work: shader settings, tables, files and graphic
// settings. Counts its runs.
uint32_t read();
uint32_t runs();
// Test hook: while held, the start-up shader work does not finish.
void holdForTest(bool hold);
}  // namespace ShaderSettings
