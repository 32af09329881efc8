#include "render/Rendering.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "hw/device/Device.h"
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
    if (!loadShaderPackage(shaderPackagePath)) return false;
    std::string why;
    if (!loadShaderPresets(gShaderPackage, &why)) {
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
const Hw::cFilePackage& shaderPackage() { return Rendering::gShaderPackage; }
uint32_t releaseTargets()
{
    cModelDataManager::finalize();
    Hw::finalize();
    Rendering::gInitialized = false;
    return 1;
}
}  // namespace SceneRenderer
