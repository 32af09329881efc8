// UI drawing's per-draw shader work on the null device (logging off): the
// custom-object matrix palette of 40 matrices sent (one changed each time)
// or found already in the registers, and the Gaussian shader's taps
// computed and written.
#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "hw/shader/UIShader.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"

#include "null_device.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using benchsupport::NullDevice;

namespace {

std::vector<Hw::cMatrix> palette()
{
    std::vector<Hw::cMatrix> m(kMatrixPaletteMax);
    for (size_t k = 0; k < m.size(); ++k)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[k].m[r][c] = float(k + r * 4 + c);
    return m;
}

void BM_MatrixPaletteSent(benchmark::State& state)
{
    NullDevice device;
    if (!device.ok) return state.SkipWithError("no device");
    std::vector<Hw::cMatrix> m = palette();
    float step = 0.0f;
    for (auto _ : state) {
        m[39].m[3][2] = (step += 1.0f);
        benchmark::DoNotOptimize(uploadMatrixPalette(m.data(), kMatrixPaletteMax));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMatrixPaletteMax);
}
BENCHMARK(BM_MatrixPaletteSent);

void BM_MatrixPaletteCached(benchmark::State& state)
{
    NullDevice device;
    if (!device.ok) return state.SkipWithError("no device");
    const std::vector<Hw::cMatrix> m = palette();
    uploadMatrixPalette(m.data(), kMatrixPaletteMax);
    for (auto _ : state) benchmark::DoNotOptimize(uploadMatrixPalette(m.data(), kMatrixPaletteMax));
    state.SetItemsProcessed(int64_t(state.iterations()) * kMatrixPaletteMax);
}
BENCHMARK(BM_MatrixPaletteCached);

void BM_GaussianBlurSetup(benchmark::State& state)
{
    NullDevice device;
    if (!device.ok) return state.SkipWithError("no device");
    qtxtools::ShaderPackWriter pack;
    std::string error;
    if (!pack.addFolder(qtxtools::defaultShaderFolder(), &error)) return state.SkipWithError(error.c_str());
    Hw::ShaderCode vs, ps;
    for (const auto& o : pack.outputs()) {
        if (o.fileName == "uigaussshader.vso") vs = {o.bytes.data(), o.bytes.size(), o.fileName.c_str()};
        if (o.fileName == "uigaussshader.pso") ps = {o.bytes.data(), o.bytes.size(), o.fileName.c_str()};
    }
    cUIGaussShader shader;
    if (!shader.create(vs, ps)) return state.SkipWithError("uigaussshader cannot be made");
    const std::string dds = qtxtools::makeDdsArgb(64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFFu));
    Hw::cTextureInstance texture;
    texture.createFromDds(dds.data(), dds.size(), false);
    bool vertical = false;
    for (auto _ : state) {
        // Alternating directions, as a two-pass blur does.
        benchmark::DoNotOptimize(shader.setBlur(&texture, 2.0f, vertical = !vertical));
    }
    shader.release();
}
BENCHMARK(BM_GaussianBlurSetup);

}  // namespace
