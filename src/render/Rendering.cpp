#include "render/Rendering.h"
#include "render/SceneState.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hw/device/Device.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/ShaderLibrary.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "render/ShaderBuild.h"
#include "render/ScreenShaderBuild.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/ShaderPreset.h"
#include "system/file/ErrorLog.h"
#include "system/file/FilePackage.h"
#include "system/file/FileUtil.h"
#include "system/mem/Heap.h"
#include "model/ModelData.h"
#include "system/mem/ResourceHeaps.h"
#include "system/option/GraphicOption.h"
#include "system/window/OsWindow.h"

namespace Rendering {

static bool gInitialized = false;

namespace {
// The set-up's shader package: read once, kept for the program's life.
std::unique_ptr<std::byte[]> gShaderFile;
size_t gShaderFileSize = 0;
Hw::cFilePackage gShaderPackage;
// The start-up shader work's package ("shader.dat"), and the one lookups
// use now.
std::unique_ptr<std::byte[]> gStoreFile;
Hw::cFilePackage gStorePackage;
std::atomic<const Hw::cFilePackage*> gCurrentPackage{&gShaderPackage};
std::string gDataFolder;

std::string folderOf(const char* path)
{
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The two basic model shaders of the set-up, the weighted one first.
bool createBasicModelShaders(std::string* why)
{
    const Hw::ShaderCode weightVs = findModelShaderCode("ModelShaderWeight.vso");
    const Hw::ShaderCode fixedVs = findModelShaderCode("ModelShaderFixed.vso");
    const Hw::ShaderCode fixedPs = findModelShaderCode("ModelShaderFixed.pso");
    if (!g_ModelShaderWeight.create(&weightVs, &fixedPs)) {
        *why = "model shader \"ModelShaderWeight.vso\" / \"ModelShaderFixed.pso\" cannot be made";
        return false;
    }
    if (!g_ModelShaderFixed.create(&fixedVs, &fixedPs)) {
        *why = "model shader \"ModelShaderFixed.vso\" / \"ModelShaderFixed.pso\" cannot be made";
        return false;
    }
    return true;
}

bool loadShaderPackage(const char* path)
{
    gShaderPackage.clear();
    gShaderFile.reset();
    void* buffer = nullptr;
    size_t size = 0;
    if (!path || !Hw::FileUtil::readWholeFile(path, nullptr, 4096, &buffer, &size) || !buffer) {
        Hw::cErrorLog::instance().error("rendering: cannot read the shader package %s", path ? path : "(none)");
        return false;
    }
    gShaderFile.reset(new std::byte[size]);
    std::memcpy(gShaderFile.get(), buffer, size);
    Hw::deallocate(buffer);
    gShaderFileSize = size;
    std::string why;
    if (!gShaderPackage.setArchive(0, gShaderFile.get(), gShaderFileSize, &why)) {
        Hw::cErrorLog::instance().error("rendering: shader package %s refused: %s", path, why.c_str());
        return false;
    }
    return true;
}
}  // namespace

bool loadShaderPresets(const Hw::cFilePackage& package, std::string* why)
{
    for (const Hw::PresetFiles& p : Hw::kPresetFiles) {
        const Hw::ShaderCode vertex = SceneRenderer::findShaderProgram(package, p.vertexFile);
        const Hw::ShaderCode pixel = SceneRenderer::findShaderProgram(package, p.pixelFile);
        const char* missing = !vertex.data ? p.vertexFile : !pixel.data ? p.pixelFile : nullptr;
        if (missing || !p.preset->initialize(&vertex, &pixel)) {
            if (why)
                *why = missing ? std::string("shader file \"") + missing + "\" is missing"
                               : std::string("shader preset of \"") + p.vertexFile + "\" and \"" + p.pixelFile +
                                     "\" cannot be made";
            return false;
        }
    }
    return true;
}

bool initialize(uint32_t resolutionOption, uint32_t samples, const char* shaderPackagePath)
{
    Hw::LayerDesc desc;
    GraphicOption::windowSizeForResolution(resolutionOption, desc.width, desc.height);
    desc.frameRateMode = 0;
    desc.queryCount = 1024;
    Hw::requestAntiAlias(samples);
    if (!Hw::initialize(&desc, nullptr)) return false;
    SceneRenderer::installSceneHooks();
    gDataFolder = folderOf(shaderPackagePath);
    gCurrentPackage.store(&gShaderPackage);
    if (!loadShaderPackage(shaderPackagePath)) return false;
    std::string why;
    if (!loadShaderPresets(gShaderPackage, &why)) {
        Hw::cErrorLog::instance().error("rendering: %s", why.c_str());
        return false;
    }
    // The shader library, the model vertex formats and the two basic model
    // shaders.
    if (!g_ShaderLibrary.initialize(g_GlobalHeap.isCreated() ? &g_GlobalHeap : nullptr)) {
        Hw::cErrorLog::instance().error("rendering: the shader library cannot be set up");
        return false;
    }
    if (!g_ModelVertexFormatTable.create()) {
        Hw::cErrorLog::instance().error("rendering: the model vertex formats cannot be made");
        return false;
    }
    g_ModelShaderPackage = gShaderPackage;
    if (!createBasicModelShaders(&why)) {
        Hw::cErrorLog::instance().error("rendering: %s", why.c_str());
        return false;
    }
    // The model-data cache follows the shader files (512 models at once).
    if (!cModelDataManager::initialize(512, g_GlobalHeap.isCreated() ? &g_GlobalHeap : nullptr))
        std::fprintf(stderr, "qtx: model data cache not set up: no model-data heap\n");
    gInitialized = true;
    return true;
}

bool isInitialized() { return gInitialized; }
const std::string& dataFolder() { return gDataFolder; }

bool switchShaderPackage(const char* path)
{
    void* buffer = nullptr;
    size_t size = 0;
    if (!path || !Hw::FileUtil::readWholeFile(path, nullptr, 4096, &buffer, &size) || !buffer) return false;
    std::unique_ptr<std::byte[]> file(new std::byte[size]);
    std::memcpy(file.get(), buffer, size);
    Hw::deallocate(buffer);
    std::string why;
    Hw::cFilePackage package;
    if (!package.setArchive(0, file.get(), size, &why)) {
        Hw::cErrorLog::instance().error("rendering: shader package %s refused: %s", path, why.c_str());
        return false;
    }
    // Lookups go to the set-up's package while the store's is replaced.
    gCurrentPackage.store(&gShaderPackage);
    gStoreFile = std::move(file);
    gStorePackage = package;
    gCurrentPackage.store(&gStorePackage);
    return true;
}

}  // namespace Rendering

namespace ScreenFilter {

void setDefaults(Params& params) { params = Params{}; }
bool initialize(const Params& params)
{
    Hw::cHeap* heap = g_GlobalHeap.isCreated() ? &g_GlobalHeap : nullptr;
    return Hw::g_PrimHeapPair.initialize(params.sizes[0], params.sizes[1], params.sizes[2], heap);
}
void shutdown() { Hw::g_PrimHeapPair.release(); }
void* beginFrame() { return nullptr; }
void apply() {}
void deviceLostPath() {}
void drawLoadingDisplay() {}
void captureLoadingDisplay() {}

}  // namespace ScreenFilter

namespace EffectListManager {
bool initialize(uint32_t) { return true; }
void shutdown() {}
void sweep() {}
void update() {}
}  // namespace EffectListManager

namespace SceneRenderer {
Hw::ShaderCode findShaderProgram(const Hw::cFilePackage& package, const char* name)
{
    const uint32_t index = package.findFileIndexExact(name);
    const void* data = package.getFileData(index);
    if (!data) return {};
    return {data, package.getFileSize(index), package.getFileName(index)};
}
const Hw::cFilePackage& shaderPackage() { return *Rendering::gCurrentPackage.load(); }
void releaseModelShaders()
{
    g_ModelVertexFormatTable.release();
    releaseScreenShaders();
    releaseShaderSettings();
    // The list's entries may point at the settings destroyed here.
    g_ShaderSettingManager.destroyAll();
    resetShaderList();
    releasePassShaders();
    g_ModelShaderEventWeight.release();
    g_ModelShaderEventFixed.release();
    g_ModelShaderEventFixed_I.release();
    g_ModelShaderWeight2.release();
    g_ModelShaderWeightDepth.release();
    g_ModelShaderFixedDepth.release();
    g_ModelShaderVelocityWeight.release();
    g_ModelShaderVelocityFixed.release();
    g_ModelShaderFixed_I.release();
    g_ModelShaderWeight.release();
    g_ModelShaderFixed.release();
    g_ShaderLibrary.release();
}

uint32_t releaseTargets()
{
    releaseModelShaders();
    cModelDataManager::finalize();
    Hw::finalize();
    Rendering::gInitialized = false;
    return 1;
}
}  // namespace SceneRenderer
