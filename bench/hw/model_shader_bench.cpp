// The shader list read from a full "shadersetting.bxm" (1496 entries), a
// lookup among 3000 library records, and bone palettes of 24 matrices sent
// or found already in the registers, on the null device (logging off).
#include "hw/device/Device.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/ShaderLibrary.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/xml/XmlTree.h"
#include "platform/gfx.h"

#include "null_device.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using benchsupport::NullDevice;

namespace {

std::vector<uint8_t> fullList()
{
    cXmlTree tree;
    tree.setNodeName(0, "ShaderSetting");
    for (uint32_t i = 0; i < kShaderListFileEntries; ++i) {
        const int32_t node = tree.addChild(0, "Shader");
        const std::string name = "Xyz" + std::to_string(i);
        for (const char* key : {"shader_name", "use_vsoname", "use_psoname"})
            tree.setNodeValue(tree.addChild(node, key), name.c_str());
        tree.setNodeValue(tree.addChild(node, "shader_vso"), (name + ".vso").c_str());
        tree.setNodeValue(tree.addChild(node, "shader_pso"), (name + ".pso").c_str());
    }
    std::vector<uint8_t> out;
    tree.writeBinary(out);
    return out;
}

void BM_ShaderListRead(benchmark::State& state)
{
    const std::vector<uint8_t> image = fullList();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cShaderSetting::readScrShaderList(image.data(), uint32_t(image.size())));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kShaderListFileEntries);
    resetShaderList();
}
BENCHMARK(BM_ShaderListRead)->Unit(benchmark::kMicrosecond);

void BM_LibraryFindLast(benchmark::State& state)
{
    NullDevice device;
    if (!device.ok) {
        state.SkipWithError("no null device");
        return;
    }
    const std::string ps = qtxtools::buildShaderContainer(1, "#version 450 core\nvoid main() {}\n", {});
    cShaderLibrary library;
    library.initialize(nullptr);
    for (uint32_t i = 0; i < cShaderLibrary::kPoolNodes; ++i)
        library.addPixelShader(("gbuffer_" + std::to_string(i)).c_str(), {ps.data(), ps.size(), "p.pso"});
    const std::string last = "gbuffer_" + std::to_string(cShaderLibrary::kPoolNodes - 1);
    for (auto _ : state) benchmark::DoNotOptimize(library.findPixelShader(last.c_str()));
    library.release();
}
BENCHMARK(BM_LibraryFindLast);

void BM_BonePalette(benchmark::State& state)
{
    NullDevice device;
    if (!device.ok) {
        state.SkipWithError("no null device");
        return;
    }
    const bool changing = state.range(0) != 0;
    std::vector<float> poses[2] = {std::vector<float>(24 * 12, 1.0f), std::vector<float>(24 * 12, 2.0f)};
    uint32_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(setBonePalette(poses[changing ? (n++ & 1) : 0].data(), 24));
    state.SetLabel(changing ? "a new pose each call" : "the same pose");
}
BENCHMARK(BM_BonePalette)->Arg(0)->Arg(1);

// The create step of a G-buffer material variant on the packaged programs:
// the mask from the name, the parts shared, the names bound by the mask.
void BM_GBufferVariantCreate(benchmark::State& state)
{
    NullDevice device;
    if (!device.ok) {
        state.SkipWithError("no null device");
        return;
    }
    qtxtools::ShaderPackWriter pack;
    std::string error;
    if (!pack.addFolder(qtxtools::defaultShaderFolder(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Hw::cShader source;
    Hw::ShaderCode vs{}, ps{};
    for (const auto& o : pack.outputs()) {
        if (o.fileName == "gbuffer_xbcxx.vso") vs = {o.bytes.data(), o.bytes.size(), o.fileName.c_str()};
        if (o.fileName == "gbuffer_xxddx.pso") ps = {o.bytes.data(), o.bytes.size(), o.fileName.c_str()};
    }
    if (!source.create(vs, ps)) {
        state.SkipWithError("no gbuffer programs");
        return;
    }
    cModelShaderGBufferFeature shader;
    for (auto _ : state) {
        uint32_t mask = 0;
        GBufferFeature::maskOfVariant("gbuffer_xxddx", &mask);
        benchmark::DoNotOptimize(shader.create(&source, &source, mask));
    }
    shader.release();
    source.release();
}
BENCHMARK(BM_GBufferVariantCreate);

}  // namespace
