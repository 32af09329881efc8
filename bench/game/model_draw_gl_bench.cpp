// Frame time of 200 textured models on OpenGL (SDL's offscreen driver,
// 1280x720): each frame the table swaps, last frame's sorted works draw
// through the models' shading settings, the views refresh, the scene model
// system runs its update and draw passes on five workers (every cube turned
// a little), and the table is sorted on them. The frame ends by reading one
// pixel back, so the time includes the GL work. On a software GL (llvmpipe)
// and a machine shared with other work the figure is only indicative.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/BattleGeometry.h"
#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/ShaderSetting.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/PackageWriter.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "lib/qtxtools/WmbWriter.h"
#include "model/ModelData.h"
#include "model/ModelHooks.h"
#include "model/Obj.h"
#include "model/SceneModelSystem.h"
#include "platform/gfx.h"
#include "render/OtManager.h"
#include "render/SceneModelServices.h"
#include "render/TitleScene.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heap.h"
#include "system/mem/HeapVariable.h"
#include "system/thread/Thread.h"
#include "../support/offscreen_gl.h"

namespace {

constexpr int kModels = 200;
constexpr int kColumns = 20;
constexpr int kWidth = 1280, kHeight = 720;

std::string cubePackage()
{
    const std::vector<uint8_t> model = qtxtools::writeWmb(qtxtools::makeCubeModel());
    std::vector<uint32_t> checker(64);
    for (uint32_t i = 0; i < 64; ++i) checker[i] = ((i / 8 + i) & 1) ? 0xFFC0C0C0u : 0xFF404040u;
    const std::string wtb = qtxtools::makeWtb({{qtxtools::makeDdsArgb(8, 8, checker), 0x20, 0x10000001u},
                                               {qtxtools::makeDdsArgb(1, 1, {0xFF3060A0u}), 0x20, 0x10000002u}});
    qtxtools::PackageWriter writer;
    std::vector<uint8_t> out;
    if (!writer.add("cube.wmb", std::string(model.begin(), model.end())) || !writer.add("cube.wtb", wtb) ||
        !writer.build(out))
        return {};
    return std::string(out.begin(), out.end());
}

// Everything the frames draw with; `error` says what could not be made.
struct Scene {
    std::string error;
    std::string shaders, package;
    Hw::WorkerGroup group;
    Hw::cHeapVariable modelHeap;
    Hw::cTextureInstance defaultTexture;
    bool ownTextures = false;
    SceneModelSystem system{SceneModelSystem::kPoolSize, &Hw::cHeapGlobal::GetInstance()};
    std::vector<std::unique_ptr<cObj>> objects;

    bool fail(const char* what)
    {
        error = what;
        return false;
    }

    bool make()
    {
        Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(512) << 20, "ALL RESOURCE");
        Hw::ThreadEnvironment::initialize(16);
        if (!Hw::JobManager::initialize(&group, 5, nullptr, &global, nullptr, nullptr, nullptr, nullptr))
            return fail("no workers");
        qtxtools::ShaderPackWriter pack;
        if (!pack.addFolder(qtxtools::defaultShaderFolder()) || !pack.buildPackage(shaders) ||
            !g_ModelShaderPackage.setArchive(0, shaders.data(), shaders.size()))
            return fail("no shader package");
        const Hw::ShaderCode fixedVs = findModelShaderCode("ModelShaderFixed.vso");
        const Hw::ShaderCode fixedPs = findModelShaderCode("ModelShaderFixed.pso");
        if (!g_ModelShaderFixed.create(&fixedVs, &fixedPs) || !g_ModelVertexFormatTable.create())
            return fail("no model shader");
        resetShaderList();
        attachShaderSettings();
        if (!modelHeap.create(std::size_t(64) << 20, &global, "MODEL BENCH") ||
            !cModelDataManager::initialize(64, &modelHeap))
            return fail("no model data cache");
        if (!Hw::TextureInfoManager::isInitialized() && !Hw::TextureInfoManager::initialize())
            return fail("no texture registry");
        defaultTexture.flags = Hw::kTextureRowRegister;
        Hw::TextureInfoManager::registerInstance(&defaultTexture, Hw::kDefaultTextureId);
        ownTextures = Hw::TextureManager::initialize();
        if (!cOtManager::instance().initialize(cOtManager::kSceneDesc, &global)) return fail("no ordering table");
        CameraProjArray::installHooks();
        installCameraModelHooks();
        installBattleModelHooks();
        SceneModelServices::install();
        system.initialize();
        system.setWorkers(&group);
        // Above the front row, looking down the field of cubes.
        TitleScene::lookAt({0.0f, 14.0f, 22.0f}, {0.0f, 0.0f, -12.0f});
        package = cubePackage();
        if (package.empty()) return fail("no package");
        const Hw::cFilePackage files(package.data(), package.size());
        for (int i = 0; i < kModels; ++i) {
            auto obj = std::make_unique<cObj>();
            obj->bindObject(0xF0001, 0, 0xF0001, 0, files);
            if (!obj->setupModel()) return fail(("model " + std::to_string(i) + " was not set up").c_str());
            if (!system.registerModel(obj.get())) return fail("a model was not registered");
            obj->position = {{(float(i % kColumns) - (kColumns - 1) * 0.5f) * 3.0f, 0.0f, -float(i / kColumns) * 3.0f},
                             1.0f};
            obj->angles.y = float(i) * 0.3f;
            obj->requestPartsUpdate();
            objects.push_back(std::move(obj));
        }
        return true;
    }

    bool frame()
    {
        cOtManager& table = cOtManager::instance();
        table.swapBuffer();
        if (!Hw::beginFrame()) return false;
        Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil);
        table.draw();
        if (!Hw::endScene()) return false;
        for (auto& obj : objects) {
            obj->angles.y += 0.01f;
            obj->requestPartsUpdate();
        }
        Hw::updateViews();
        system.rebuildViewContext();
        system.runFrame(SceneModelSystem::kJobCount, true);
        system.freeReleased();
        table.sortWork(&group, 5);
        std::vector<uint32_t> pixel;
        return Hw::Device::backend()->readPixels(0, 0, 1, 1, pixel);  // waits for the frame's GL work
    }

    void release()
    {
        for (auto& obj : objects) {
            obj->unbindObject();
            obj->releaseMeshesAndMaterials();
            obj->releaseTextureSet();
            obj->setFilePackage(Hw::cFilePackage{});
        }
        objects.clear();
        system.finalize();
        setModelHooks(ModelHooks{});
        Hw::installSceneHooks(Hw::SceneHooks{});
        cOtManager::instance().shutdown();
        if (ownTextures) Hw::TextureManager::finalize();
        Hw::TextureInfoManager::unregisterInstance(&defaultTexture);
        cModelDataManager::finalize();
        g_ModelVertexFormatTable.release();
        g_ModelShaderFixed.release();
        g_ModelShaderPackage.clear();
        modelHeap.destroy();
        group.terminate();
    }
};

void BM_GlFrame200Models(benchmark::State& state)
{
    benchsupport::OffscreenGl gl(kWidth, kHeight);
    if (gl.error) {
        state.SkipWithError(gl.error);
        return;
    }
    Scene scene;
    if (!scene.make()) {
        state.SkipWithError(scene.error.c_str());
    } else {
        // Two frames first: the works of the first frame draw in the second.
        scene.frame();
        scene.frame();
        const platform::GraphicsStats& stats = Hw::Device::backend()->stats();
        const uint64_t drawsBefore = stats.draws;
        for (auto _ : state) benchmark::DoNotOptimize(scene.frame());
        state.counters["models"] = double(scene.system.lastDrawCount());
        state.counters["draws_per_frame"] =
            double(stats.draws - drawsBefore) / double(state.iterations() ? state.iterations() : 1);
        state.counters["skipped_draws"] = double(stats.skippedDraws);
        state.counters["frames_per_second"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    scene.release();
}
BENCHMARK(BM_GlFrame200Models)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

}  // namespace
