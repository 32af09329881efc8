#include "render/SceneServices.h"

#include "render/Rendering.h"
#include "render/SceneFrame.h"
#include "render/ShaderStore.h"
#include "render/ShaderBuild.h"
#include "render/ScreenShaderBuild.h"
#include "hw/shader/ShaderTestParam.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/ShaderLibrary.h"
#include "hw/shader/ScenerySetting.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "system/file/ErrorLog.h"
#include "system/file/FileUtil.h"
#include "system/mem/Heap.h"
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

namespace {

// A whole file of the data folder, freed with Hw::deallocate.
struct LoadedFile {
    void* data = nullptr;
    size_t size = 0;
    ~LoadedFile() { Hw::deallocate(data); }
};

bool loadDataFile(const char* name, LoadedFile& out)
{
    const std::string path = Rendering::dataFolder() + name;
    if (Hw::FileUtil::readWholeFile(path.c_str(), nullptr, 4096, &out.data, &out.size) && out.data &&
        out.size <= UINT32_MAX)
        return true;
    Hw::cErrorLog::instance().error("start-up shaders: cannot read %s", path.c_str());
    return false;
}

const Hw::cShader* storeVertex(const char* name) { return g_ShaderLibrary.findVertexShader(name); }
const Hw::cShader* storePixel(const char* name) { return g_ShaderLibrary.findPixelShader(name); }

bool createFromFiles(const char* what, bool made)
{
    if (!made) Hw::cErrorLog::instance().error("start-up shaders: %s cannot be made", what);
    return made;
}

template <typename Shader>
bool createFiles(Shader& shader, const char* vertexFile, const char* pixelFile)
{
    const Hw::ShaderCode vertex = SceneRenderer::findShaderProgram(SceneRenderer::shaderPackage(), vertexFile);
    const Hw::ShaderCode pixel = SceneRenderer::findShaderProgram(SceneRenderer::shaderPackage(), pixelFile);
    return createFromFiles(vertexFile, shader.create(&vertex, &pixel));
}

// The scenery setting of list entry k (k from 0 after the built-ins) with
// its shaders from the library, or null for the entry's fallback.
cShaderSetting* attachScenerySetting(uint32_t k, const ShaderListEntry& entry)
{
    auto* setting = dynamic_cast<cShaderSettingScenery*>(g_ShaderSettingManager.getSetting(k));
    if (!setting) return nullptr;
    setting->setShaderName(entry.shader_name);
    const auto pixel = [](const char* name) { return name[0] ? storePixel(name) : nullptr; };
    if (!setting->createShaders(entry.use_vsoname[0] ? storeVertex(entry.use_vsoname) : nullptr,
                                pixel(entry.use_psoname), pixel(entry.use_psoname_ev), pixel(entry.rain_shader)))
        return nullptr;
    return setting;
}

// The signature records of the list's entries: a file that is not a whole
// number of records is refused.
bool createScenerySettings()
{
    LoadedFile sign;
    if (!loadDataFile("ShaderSign.dat", sign)) return false;
    if (sign.size % cShaderSettingScenery::kRecordSize != 0) {
        Hw::cErrorLog::instance().error("start-up shaders: %sShaderSign.dat holds %zu bytes, not whole %u-byte records",
                                        Rendering::dataFolder().c_str(), sign.size, cShaderSettingScenery::kRecordSize);
        return false;
    }
    // Setting k belongs to list entry k + 3: none of an earlier run stays.
    g_ShaderSettingManager.destroyAll();
    g_ShaderSettingManager.createScenerySettings(sign.data, sign.size, nullptr);
    return true;
}

// The shader list, the package switch, the library's contents and the
// model shaders of the start-up; false at a step that must not fail.
bool startup()
{
    {
        LoadedFile list;
        if (!loadDataFile("shadersetting.bxm", list)) return false;
        if (!cShaderSetting::readScrShaderList(list.data, uint32_t(list.size))) return false;
    }
    if (!createScenerySettings()) return false;
    const std::string store = Rendering::dataFolder() + "shader.dat";
    if (!Rendering::switchShaderPackage(store.c_str())) {
        Hw::cErrorLog::instance().error("start-up shaders: cannot read %s", store.c_str());
        return false;
    }
    const Hw::cFilePackage& package = SceneRenderer::shaderPackage();
    {
        LoadedFile graphic;
        if (!loadDataFile("graphic.bxm", graphic)) return false;
        SceneRenderer::autoShaderDataSet(g_ShaderLibrary, package, graphic.data, uint32_t(graphic.size));
    }
    SceneRenderer::StartupShaderDataSet2(g_ShaderLibrary, package);
    registerListedShaders(g_ShaderLibrary, package);
    // Entries 0-2 take their static settings, the file's entries their
    // scenery settings (or their fallbacks).
    attachShaderSettings(attachScenerySetting);
    PassSettings::initializeAll();

    const Hw::cShader* eventPixel = storePixel("gbufferev_xxxxx");
    if (!createFromFiles("event shader \"ModelShaderZMapNki\"",
                         g_ModelShaderEventWeight.createShared(storeVertex("ModelShaderZMapNki"), eventPixel)) ||
        !createFromFiles("event shader \"ModelShaderZMapScrNki\"",
                         g_ModelShaderEventFixed.createShared(storeVertex("ModelShaderZMapScrNki"), eventPixel)) ||
        !createFromFiles("event shader \"ModelShaderZMapScrNki_I\"",
                         g_ModelShaderEventFixed_I.createShared(storeVertex("ModelShaderZMapScrNki_I"), eventPixel)))
        return false;
    createFiles(g_ModelShaderVelocityWeight, "ModelShaderVelocityWeight.vso", "ModelShaderVelocityWeight.pso");
    createFiles(g_ModelShaderVelocityFixed, "ModelShaderVelocityFixed.vso", "ModelShaderVelocityWeight.pso");
    // The instanced rigid form and the skinned form with scattering, which
    // settings make current.
    createFiles(g_ModelShaderFixed_I, "ModelShaderFixed_I.vso", "ModelShaderFixed.pso");
    createFiles(g_ModelShaderWeight2, "ModelShaderWeight2.vso", "ModelShaderWeight2.pso");
    SceneRenderer::createSpecialModelShaders();
    SceneRenderer::buildZMapShaders();
    SceneRenderer::buildVelocityMapShaders();
    SceneRenderer::buildGBufferShaders();
    SceneRenderer::buildGBufferVariants();
    SceneRenderer::createLightVolumeShaders();
    if (!createFiles(g_ModelShaderWeightDepth, "ModelShaderWeightDepth.vso", "ModelShaderWeightDepth.pso") ||
        !createFiles(g_ModelShaderFixedDepth, "ModelShaderFixedDepth.vso", "ModelShaderFixedDepth.pso"))
        return false;
    SceneRenderer::buildShadowShaders();
    setShaderAnisotropyLevel(4);
    g_ShaderSettingManager.buildSpecialIndexTables();
    // The screen passes and filters; their failures are logged and leave
    // the shader unresolved, so the filter draws fall through.
    SceneRenderer::createPostPassShaders();
    SceneRenderer::createFilterShaders();
    SceneRenderer::createScreenShotShaders();
    return true;
}

}  // namespace

uint32_t read()
{
    uint32_t result = 1;
    g_ShaderTestParam.setDefaults();
    // Without the rendering set-up there is no device to make shaders on.
    if (Rendering::isInitialized() && !startup()) {
        Hw::cErrorLog::instance().error("start-up shaders: the shader set is incomplete");
        result = 0;
    }
    while (gShaderSettingHeld.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gShaderSettingRuns.fetch_add(1, std::memory_order_relaxed);
    return result;
}
void holdForTest(bool hold) { gShaderSettingHeld.store(hold, std::memory_order_release); }
uint32_t runs() { return gShaderSettingRuns.load(std::memory_order_relaxed); }
}  // namespace ShaderSettings
