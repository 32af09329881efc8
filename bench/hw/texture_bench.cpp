// 64 generated 1024x1024 DXT5 textures with full mip chains, each in its own
// ".wtb", loaded through createFromWtb and bound once (the upload), against
// raw GL compressed uploads of the same levels: vs_gl_upload = raw GL time /
// our time (above 1: we are faster). Both sides run alternately in every
// iteration, on SDL's offscreen driver. Beside it, the CPU DXT5 decoder's
// throughput in megabytes of blocks a second.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/dxt.h"
#include "platform/gfx.h"
#include "system/window/OsWindow.h"

namespace {

constexpr uint32_t kTextures = 64;
constexpr uint32_t kSide = 1024;
constexpr uint32_t kLevels = 11;

std::string makeImage()
{
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            px[size_t(y) * kSide + x] = uint32_t((x ^ y) & 255) << 24 | (x & 255) << 16 | (y & 255) << 8 | ((x + y) & 255);
    return qtxtools::makeDds(qtxtools::DdsFormat::Dxt5, kSide, kSide, {px}, 0);
}

struct Fixture {
    bool ready = false;
    std::string dds;
    std::vector<std::string> packages;  // one ".wtb" a texture, each at its own address

    Fixture()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        unsetenv("QTX_GRAPHICS");
        if (!HW::OsWindow::initialize()) return;
        Hw::LayerDesc desc;
        desc.width = 64;
        desc.height = 64;
        if (!Hw::initialize(&desc, nullptr) || !Hw::Device::backend() ||
            Hw::Device::backend()->kind() != platform::GraphicsKind::OpenGL)
            return;
        dds = makeImage();
        for (uint32_t i = 0; i < kTextures; ++i) {
            std::string dds1 = dds;
            dds1[128] = char(i);  // each image its own
            packages.push_back(qtxtools::makeWtb({{dds1, 0, 0}}));
        }
        ready = true;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_PackageTexturesThroughTheDevice(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("no OpenGL 4.5 on the offscreen driver");
        return;
    }
    const bool compressed = Hw::Device::backend()->compressedTextures();
    double ours = 0, peer = 0;
    std::vector<Hw::cTexture> handles(kTextures);
    std::vector<GLuint> names(kTextures);
    for (auto _ : state) {
        // Ours: the package read, its texture made and uploaded at first bind.
        auto t0 = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < kTextures; ++i) {
            handles[i].createFromWtb(f.packages[i].data(), f.packages[i].size());
            benchmark::DoNotOptimize(Hw::textureBackendHandle(handles[i].getEntry(0)));
        }
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        ours += seconds(t0, t1);
        for (uint32_t i = 0; i < kTextures; ++i) {
            Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(f.packages[i].data()));
            handles[i].reset();
        }
        // Raw GL: the same levels straight from the package bytes.
        t0 = std::chrono::steady_clock::now();
        glGenTextures(GLsizei(kTextures), names.data());
        std::vector<uint32_t> decoded;
        for (uint32_t i = 0; i < kTextures; ++i) {
            glBindTexture(GL_TEXTURE_2D, names[i]);
            glTexStorage2D(GL_TEXTURE_2D, kLevels, compressed ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_RGBA8, kSide, kSide);
            uint32_t image = 0;
            std::memcpy(&image, f.packages[i].data() + 28, 4);  // the first data offset
            const char* at = f.packages[i].data() + image + 128;
            for (uint32_t l = 0; l < kLevels; ++l) {
                const uint32_t side = kSide >> l;
                const uint32_t bytes = uint32_t(platform::dxtImageBytes(platform::DxtKind::Dxt5, side, side));
                if (compressed) {
                    glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(l), 0, 0, GLsizei(side), GLsizei(side),
                                              GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GLsizei(bytes), at);
                } else {
                    decoded.resize(size_t(side) * side);
                    platform::decodeDxt(platform::DxtKind::Dxt5, side, side, at, bytes, decoded.data());
                    glTexSubImage2D(GL_TEXTURE_2D, GLint(l), 0, 0, GLsizei(side), GLsizei(side), GL_BGRA,
                                    GL_UNSIGNED_INT_8_8_8_8_REV, decoded.data());
                }
                at += bytes;
            }
        }
        glFinish();
        t1 = std::chrono::steady_clock::now();
        peer += seconds(t0, t1);
        glDeleteTextures(GLsizei(kTextures), names.data());
    }
    state.counters["vs_gl_upload"] = ours > 0 ? peer / ours : 0;
    state.counters["s3tc"] = compressed ? 1 : 0;
    state.counters["textures_per_s"] = benchmark::Counter(double(kTextures) * double(state.iterations()) / ours);
}
BENCHMARK(BM_PackageTexturesThroughTheDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CpuDxt5Decode(benchmark::State& state)
{
    static const std::string dds = makeImage();
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    const uint64_t bytes = platform::dxtImageBytes(platform::DxtKind::Dxt5, kSide, kSide);
    for (auto _ : state) {
        platform::decodeDxt(platform::DxtKind::Dxt5, kSide, kSide, dds.data() + 128, bytes, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["MB_per_s"] =
        benchmark::Counter(double(bytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuDxt5Decode)->Unit(benchmark::kMillisecond);

}  // namespace
