// A frame of 10,000 batches applied through the static model settings
// ("Scr", "Scr_I", "Obj" in turn), each with its colour and diffuse texture,
// on the null device (logging off). The frame should stay within 1 ms.
#include "hw/device/Device.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/Texture.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "platform/gfx.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

qtxtools::ShaderTableEntry constant(const std::string& name, uint16_t reg, uint16_t count = 1)
{
    return {name, 2, reg, count, 1, uint16_t(count > 1 ? 3 : 1), 3};
}
qtxtools::ShaderTableEntry sampler(const std::string& name, uint16_t reg) { return {name, 3, reg, 1, 1, 4, 12}; }

void BM_StaticSettingFrame(benchmark::State& state)
{
    auto backend = platform::createNullGraphics();
    platform::nullGraphicsSetLogging(*backend, false);
    Hw::setNextBackend(std::move(backend));
    Hw::LayerDesc desc;
    desc.width = desc.height = 64;
    if (!Hw::initialize(&desc, nullptr) || !g_ModelVertexFormatTable.create()) {
        state.SkipWithError("no null device");
        Hw::finalize();
        return;
    }
    const std::string glsl = "#version 450 core\nvoid main() {}\n";
    const std::string vs = qtxtools::buildShaderContainer(
        0, glsl,
        {constant("g_WorldViewProj", 16, 4), constant("g_WorldArray", 40, 4), constant("g_SetTangent", 30),
         constant("g_SetNormal", 31), constant("g_SetColor", 32)});
    const std::string ps =
        qtxtools::buildShaderContainer(1, glsl, {constant("g_MatrialColor", 5), sampler("g_Sampler0", 0)});
    const Hw::ShaderCode v{vs.data(), vs.size(), "b.vso"}, p{ps.data(), ps.size(), "b.pso"};
    g_ModelShaderFixed.create(&v, &p);
    g_ModelShaderFixed_I.create(&v, &p);
    g_ModelShaderWeight.create(&v, &p);
    cShaderSetting* settings[3] = {&g_ShaderSettingScr, &g_ShaderSettingScr_I, &g_ShaderSettingObj};
    for (cShaderSetting* s : settings) s->initialize();

    Hw::DeviceTexture textures[4];
    Hw::cTextureInstance entries[4];
    ShaderParamBlock units[4];
    for (int i = 0; i < 4; ++i) {
        entries[i].texture = &textures[i];
        units[i].diffuse = &entries[i];
    }
    const float colours[4][4] = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 1}, {0.2f, 0.4f, 0.6f, 0.8f}};
    constexpr int kBatches = 10000;
    for (auto _ : state) {
        Hw::beginFrame();
        for (int i = 0; i < kBatches; ++i)
            benchmark::DoNotOptimize(settings[i % 3]->apply(nullptr, colours[(i / 3) % 4], &units[(i / 7) % 4]));
        Hw::endScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatches);
    for (auto& e : entries) e.texture = nullptr;
    g_ModelShaderFixed.release();
    g_ModelShaderFixed_I.release();
    g_ModelShaderWeight.release();
    g_ModelVertexFormatTable.release();
    Hw::finalize();
}
BENCHMARK(BM_StaticSettingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
