#include "render/SceneServices.h"

#include "render/SceneFrame.h"
#include "render/ScreenFade.h"
#include "hw/device/Texture.h"
#include "system/file/FilePackage.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct SceneRendererState {
    uint32_t sceneActive = 0;
    uint32_t sceneWord = 0;
    float fadeFactor = 0.0f;
    uint32_t clearColor = 0;
    uint32_t clearColorArgb = 0;
    uint32_t sharedValue = 0;
};
SceneRendererState gRenderer;
bool gLightsActive = false;
bool gViewActive = false;
bool gStencilReady = false;
bool gFilterExists = false;
const void* gColourTable = nullptr;
bool gPreTextureLoaded = false;
std::atomic<uint32_t> gShaderSettingRuns{0};
std::atomic<bool> gShaderSettingHeld{false};

}  // namespace

namespace SceneRenderer {
void createScene() { gRenderer.sceneActive = 1; }
void endScene() { gRenderer.sceneActive = 0; }
void clearScene() {}
bool isSceneActive() { return gRenderer.sceneActive != 0; }
void clearSceneWord() { gRenderer.sceneWord = 0; }
void setFadeFactor(float value) { gRenderer.fadeFactor = value < 0.0f ? 0.0f : value; }
float fadeFactor() { return gRenderer.fadeFactor; }
void setClearColor(uint32_t argb) { gRenderer.clearColor = (argb >> 1) & 0x7F7F7F7Fu; }
void setClearColorArgb(uint32_t argb) { gRenderer.clearColorArgb = argb; }
uint32_t clearColor() { return gRenderer.clearColor; }
uint32_t clearColorArgb() { return gRenderer.clearColorArgb; }
void frame() {}
void setSharedSceneValue(uint32_t value) { gRenderer.sharedValue = value; }
uint32_t sharedSceneValue() { return gRenderer.sharedValue; }
}  // namespace SceneRenderer

namespace SceneLights {
void resetScene() { gLightsActive = true; }
void release() { gLightsActive = false; }
bool isActive() { return gLightsActive; }
}  // namespace SceneLights

namespace SceneView {
void resetScene() { gViewActive = true; }
void release() { gViewActive = false; }
bool isActive() { return gViewActive; }
}  // namespace SceneView

namespace StencilWorkRecords {
bool initialize()
{
    gStencilReady = true;
    return true;
}
void release() { gStencilReady = false; }
}  // namespace StencilWorkRecords

namespace ScreenFilter {
void releaseBindings() {}
bool reset() { return true; }
float sceneStep() { return 0.0f; }
}  // namespace ScreenFilter

void cFilterOwner::init(const void* colourTable)
{
    if (gFilterExists) return;
    gFilterExists = true;
    gColourTable = colourTable;
}

void cFilterOwner::frame()
{
    if (gFilterExists) cFilter::step();
}

void cFilterOwner::release()
{
    gFilterExists = false;
    gColourTable = nullptr;
    cFilter::clearAll();  // the fades end with the filter
}

void cFilterOwner::removeEntry(uint32_t key)
{
    if (key == 0xFFFD) gColourTable = nullptr;
}

bool cFilterOwner::hasFilter() { return gFilterExists; }
const void* cFilterOwner::colourTable() { return gColourTable; }

namespace cFilterTable {
void reset() {}
}

namespace PreTexture {
namespace {
// The package's texture set, made through the texture manager.
Hw::cTexture& texture()
{
    static auto* t = new Hw::cTexture();
    return *t;
}
}  // namespace
void reset() { gPreTextureLoaded = false; }
uint32_t load(const Hw::cFilePackage& package)
{
    release();
    const void* wta = package.findFileDataAny("pre_texture.wta");
    const void* wtp = package.findFileDataAny("pre_texture.wtp");
    const void* wtb = package.findFileDataAny("pre_texture.wtb");
    if (wta && wtp)
        gPreTextureLoaded = texture().createFromWtaWtp(wta, package.findFileSizeAny("pre_texture.wta"), wtp,
                                                       package.findFileSizeAny("pre_texture.wtp"));
    else if (wtb)
        gPreTextureLoaded = texture().createFromWtb(wtb, package.findFileSizeAny("pre_texture.wtb"));
    return gPreTextureLoaded ? 1u : 0u;
}
uint32_t release()
{
    Hw::cTexture& t = texture();
    if (const void* key = t.tableImage() ? t.tableImage() : t.image())
        Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(key));
    t.reset();
    gPreTextureLoaded = false;
    return 1;
}
bool isLoaded() { return gPreTextureLoaded; }
const Hw::cTexture* get() { return gPreTextureLoaded ? &texture() : nullptr; }
}  // namespace PreTexture

namespace RoomFilter {
void reset() {}
void clear() {}
}  // namespace RoomFilter

namespace GaaData {
int32_t setUpScene() { return 1; }
void releaseScene() {}
}  // namespace GaaData

namespace ShaderSettings {
uint32_t read()
{
    while (gShaderSettingHeld.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gShaderSettingRuns.fetch_add(1, std::memory_order_relaxed);
    return 1;
}
void holdForTest(bool hold) { gShaderSettingHeld.store(hold, std::memory_order_release); }
uint32_t runs() { return gShaderSettingRuns.load(std::memory_order_relaxed); }
}  // namespace ShaderSettings
