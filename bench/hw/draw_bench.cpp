// A frame of 10,000 draws, each with a shader switch, 12 constant registers
// and two sampler binds: the device layer's own time on the null backend
// (logging off), and frames a second on OpenGL (SDL's offscreen driver).
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/Shader.h"
#include "hw/device/Texture.h"
#include "hw/device/VertexBuffer.h"
#include "hw/device/VertexFormat.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "platform/gfx.h"
#include "../support/offscreen_gl.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kDraws = 10000;

struct PositionFormat : Hw::cVertexFormat {
    bool create() override
    {
        static const Hw::VertexElement list[] = {{0, 0, platform::kDeclFloat3, 0, platform::kUsagePosition, 0},
                                                 {0, 12, platform::kDeclFloat2, 0, platform::kUsageTexCoord, 0},
                                                 Hw::kDeclEnd};
        return cVertexFormat::create(list);
    }
};

// Everything one frame draws with.
struct Scene {
    qtxtools::ShaderPackWriter pack;
    Hw::cShader shaders[2];
    Hw::ShaderConstantHandle matrix[2], colour[2];
    Hw::SamplerHandle sampler0[2], sampler1[2];
    Hw::DeviceTexture textures[2];
    Hw::cVertexBuffer vertices;
    PositionFormat format;

    bool make()
    {
        if (!pack.addFolder(qtxtools::defaultShaderFolder())) return false;
        auto code = [&](const char* name) {
            for (const auto& o : pack.outputs())
                if (o.fileName == name) return Hw::ShaderCode{o.bytes.data(), o.bytes.size(), o.fileName.c_str()};
            return Hw::ShaderCode{};
        };
        for (int i = 0; i < 2; ++i) {
            if (!shaders[i].create(code("basic_tex.vso"), code("basic_tex.pso"))) return false;
            shaders[i].findConstant(&matrix[i], "g_WorldViewProj");
            shaders[i].findConstant(&colour[i], "g_MatrialColor");
            shaders[i].findSampler(&sampler0[i], "g_SamplerTexture[0]");
            shaders[i].findSampler(&sampler1[i], "g_SamplerTexture[1]");
            textures[i].width = textures[i].height = 2;
            textures[i].format = Hw::kFormatA8R8G8B8;
            textures[i].faces = textures[i].levels = 1;
            textures[i].image.assign(16, uint8_t(0x40 + i * 0x80));
            textures[i].level = {Hw::DdsLevel{0, 16, 2, 2}};
        }
        const float tri[15] = {-0.1f, 0.1f, 0.5f, 0, 0, 0.1f, 0.1f, 0.5f, 1, 0, -0.1f, -0.1f, 0.5f, 0, 1};
        return vertices.create(tri, 20, 3, 0) && format.create();
    }
    bool frame()
    {
        if (!Hw::beginFrame()) return false;
        Hw::setVertexFormat(&format);
        Hw::setStreamSource(0, &vertices);
        for (int d = 0; d < kDraws; ++d) {
            const int s = d & 1;
            Hw::setShader(&shaders[s]);
            Hw::cMatrix m{};
            for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
            m.m[3][0] = float(d % 97) * 0.01f - 0.5f;
            m.m[3][1] = float(d % 89) * 0.01f - 0.5f;
            Hw::setShaderMatrix(&matrix[s], m);  // 4 registers
            const float c[4] = {float(d & 255) / 255.0f, 0.5f, 0.5f, 1.0f};
            Hw::setShaderConstantF(&colour[s], c, 4);  // 1 register
            float extra[28];
            for (int i = 0; i < 28; ++i) extra[i] = float(d + i);
            Hw::setVertexShaderConstantF(8, extra, 28);  // 7 registers
            Hw::setSamplerTexture(&sampler0[s], &textures[s]);
            Hw::setSamplerTexture(&sampler1[s], &textures[s ^ 1]);
            Hw::drawPrimitiveAuto(platform::kPrimTriangleList);
        }
        return Hw::endScene();
    }
    void release()
    {
        for (auto& s : shaders) s.release();
        vertices.release();
        format.release();
    }
};

void BM_FrameNull(benchmark::State& state)
{
    auto backend = platform::createNullGraphics();
    platform::nullGraphicsSetLogging(*backend, false);
    Hw::setNextBackend(std::move(backend));
    Hw::LayerDesc desc;
    desc.width = 640;
    desc.height = 360;
    if (!Hw::initialize(&desc, nullptr)) {
        state.SkipWithError("no null device");
        return;
    }
    {
        Scene scene;
        if (!scene.make()) {
            state.SkipWithError("scene not made");
        } else {
            for (auto _ : state) benchmark::DoNotOptimize(scene.frame());
            state.counters["draws_per_frame"] = kDraws;
            state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        }
        scene.release();
    }
    Hw::finalize();
}
BENCHMARK(BM_FrameNull)->Unit(benchmark::kMillisecond);

void BM_FrameGl(benchmark::State& state)
{
    benchsupport::OffscreenGl gl(640, 360);
    if (gl.error) {
        state.SkipWithError(gl.error);
        return;
    }
    Scene scene;
    if (!scene.make()) {
        state.SkipWithError("scene not made");
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(scene.frame());
            std::vector<uint32_t> p;
            Hw::Device::backend()->readPixels(0, 0, 1, 1, p);  // waits for the frame
        }
        state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["skipped_draws"] = double(Hw::Device::backend()->stats().skippedDraws);
    }
    scene.release();
}
BENCHMARK(BM_FrameGl)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
