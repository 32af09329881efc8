// Asynchronous reads through the file layer against plain sequential
// PhysicsFS reads of the same files: 1,000 files of 64 KiB from one archive.
// vs_physfs = PhysicsFS time / file-layer time (above 1: the layer is faster).
// The file layer checks each entry's CRC-32 as it reads; PhysicsFS does not.
// Beside it, that checksum against zlib's on 16 MiB: vs_zlib = zlib time /
// our time.
#include "lib/qtxtools/ZipWriter.h"
#include "platform/crc32.h"
#include "system/file/Dvd.h"
#include "system/file/DvdRead.h"

#include <benchmark/benchmark.h>
#include <physfs.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 1000;
constexpr uint32_t kFileSize = 64 * 1024;

std::string fileName(int i) { return "bench/file" + std::to_string(i) + ".bin"; }

struct Fixture {
    std::string root;
    std::vector<std::vector<char>> buffers;
    bool ready = false;

    Fixture()
    {
        char tmpl[] = "/tmp/qtx-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        root = tmpl;
        qtxtools::ZipWriter writer;
        std::string data(kFileSize, '\0');
        for (int i = 0; i < kFiles; ++i) {
            for (uint32_t k = 0; k < kFileSize; ++k) data[k] = char((i * 31 + k * 7) & 0xFF);
            if (!writer.add(fileName(i), data)) return;
        }
        if (!writer.writeFile(root + "/data000.cpk")) return;
        Hw::Dvd::setRequestCapacity(kFiles + 24);
        if (!Hw::Dvd::initialize(root.c_str(), 1, nullptr, nullptr, 0)) return;
        if (!Hw::Dvd::bindArchive("data000.cpk", 0)) return;
        // The peer: the same archive mounted the plain way.
        if (!PHYSFS_mount((root + "/data000.cpk").c_str(), "peer", 1)) return;
        buffers.assign(kFiles, std::vector<char>(kFileSize));
        ready = true;
    }
    ~Fixture()
    {
        PHYSFS_unmount((root + "/data000.cpk").c_str());
        Hw::Dvd::finalize();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double readAllAsync(Fixture& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<uint32_t> ids(kFiles);
    for (int i = 0; i < kFiles; ++i)
        ids[i] = Hw::Dvd::readFileIntoAsync(nullptr, f.buffers[i].data(), kFileSize, fileName(i).c_str(), 0);
    // Frames until every read is done.
    while (Hw::Dvd::activeRequestCount() != 0 || Hw::Dvd::isReading(ids.back())) {
        Hw::Dvd::update();
        Hw::Dvd::waitForReaders();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double readAllPhysfs(Fixture& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFiles; ++i) {
        PHYSFS_File* file = PHYSFS_openRead(("peer/" + fileName(i)).c_str());
        if (!file) continue;
        PHYSFS_readBytes(file, f.buffers[i].data(), kFileSize);
        PHYSFS_close(file);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AsyncArchiveReads(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("cannot build the archive fixture");
        return;
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const double t = readAllAsync(f);
        state.SetIterationTime(t);
        ours += t;
        peer += readAllPhysfs(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * kFileSize);
    state.counters["vs_physfs"] = ours > 0 ? peer / ours : 0;
}
BENCHMARK(BM_AsyncArchiveReads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ArchiveChecksum(benchmark::State& state)
{
    std::vector<uint8_t> bytes(16u << 20);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 2654435761u >> 24);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const uint32_t a = platform::crc32(0, bytes.data(), bytes.size());
        const auto t1 = std::chrono::steady_clock::now();
        const uint32_t b = uint32_t(crc32_z(0, bytes.data(), bytes.size()));
        const auto t2 = std::chrono::steady_clock::now();
        if (a != b) state.SkipWithError("checksums differ");
        const double t = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(t);
        ours += t;
        peer += std::chrono::duration<double>(t2 - t1).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["vs_zlib"] = ours > 0 ? peer / ours : 0;
}
BENCHMARK(BM_ArchiveChecksum)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
