// A frame of 2,000 scenery draws on the null device (logging off): each
// prepares its material's constants, applies its setting and uploads its
// constants, over eight settings of different signatures with a light
// record and changing colours. The frame should stay within 1.5 ms.
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/Texture.h"
#include "hw/shader/ScenerySetting.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/ShaderSignWriter.h"
#include "null_device.h"

#include <benchmark/benchmark.h>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

void BM_SceneryFrame(benchmark::State& state)
{
    benchsupport::NullDevice device;
    if (!device.ok || !g_ModelVertexFormatTable.create()) {
        state.SkipWithError("no null device");
        return;
    }
    const std::string glsl = "#version 450 core\nvoid main() {}\n";
    const std::string vs = qtxtools::buildShaderContainer(0, glsl, {});
    const std::string ps = qtxtools::buildShaderContainer(1, glsl, {{"g_Colour1", 3, 0, 1, 1, 4, 12}});
    Hw::cShader source;
    source.create({vs.data(), vs.size(), "s.vso"}, {ps.data(), ps.size(), "s.pso"});
    static const char* kSignatures[] = {"0:80 1:01",      "0:80 0:02 1:01", "0:80 0:40 10:01", "0:80 0:08 4:04",
                                        "0:20 0:01 3:20", "5:08 0:01",      "8:08 0:80",       "0:80 0:10 6:10"};
    std::vector<std::unique_ptr<cShaderSettingScenery>> settings;
    for (const char* sig : kSignatures) {
        uint8_t bits[qtxtools::ShaderSignWriter::kBitBytes];
        qtxtools::ShaderSignWriter::parse(sig, bits);
        auto s = std::make_unique<cShaderSettingScenery>();
        if (!s->configure(bits) || !s->createShaders(&source, &source, &source, nullptr)) {
            state.SkipWithError(sig);
            return;
        }
        settings.push_back(std::move(s));
    }
    constexpr int kMaterials = 64, kDraws = 2000;
    Hw::DeviceTexture textures[4];
    Hw::cTextureInstance entries[4];
    for (int i = 0; i < 4; ++i) entries[i].texture = &textures[i];
    std::vector<ShaderParamBlock> blocks(kMaterials);
    std::vector<std::array<float, 64>> data(kMaterials);
    for (int m = 0; m < kMaterials; ++m) {
        for (int k = 0; k < 64; ++k) data[m][k] = 0.01f * float(m + k);
        blocks[m].parameterData = data[m].data();
        for (int k = 0; k < 4; ++k) blocks[m].samplers[k] = &entries[(m + k) % 4];
    }
    SceneLightRecord record;
    for (int l = 0; l < 6; ++l) record.lights[l] = {true, {1, 2, 3, 1}, {0.5f, 0.5f, 0.5f, 1}, 2.0f, 10.0f, 1.0f, 1};
    ShaderDrawContext context;
    context.lightRecord = &record;
    for (int v = 0; v < 9; ++v) context.vectors[v] = {0.1f * float(v), 0.5f, 0.25f, 2.0f};
    float colours[4][8] = {{1, 1, 1, 1, 1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 1},
                           {1, 0, 0, 0.5f, 1, 0.5f, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 0.5f, 1}};
    for (auto _ : state) {
        Hw::beginFrame();
        for (int i = 0; i < kDraws; ++i) {
            cShaderSettingScenery& s = *settings[size_t(i % 8)];
            ShaderParamBlock& block = blocks[size_t((i / 8) % kMaterials)];
            s.prepareDraw(&block, nullptr, &context);
            benchmark::DoNotOptimize(s.apply(&context, colours[(i / 3) % 4], &block));
        }
        Hw::endScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
    for (auto& e : entries) e.texture = nullptr;
    settings.clear();
    source.release();
    g_ModelVertexFormatTable.release();
}
BENCHMARK(BM_SceneryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
