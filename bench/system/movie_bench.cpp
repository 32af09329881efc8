// Movie decoding speed: a generated 1280x720 clip with camera-like content
// (noise over a moving pattern, eight seconds at 30 frames a second, with
// sound; x264 at its "medium" preset) decoded on one thread, in frames a
// second and as a multiple of the 60 frames a second the game shows
// ("realtime60"; at least 2 is the aim).
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/movie_decoder.h"
#include "platform/movie_encoder.h"

namespace {

constexpr uint32_t kFrames = 240;
constexpr uint32_t kFrameRate = 30;

struct Memory {
    const std::vector<uint8_t>* bytes;
};

int64_t readMemory(void* context, uint64_t offset, void* buffer, uint64_t length)
{
    const auto& bytes = *static_cast<Memory*>(context)->bytes;
    if (offset >= bytes.size()) return 0;
    const uint64_t n = std::min<uint64_t>(length, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, n);
    return int64_t(n);
}

const std::vector<uint8_t>* clip(const std::string& codec, bool alpha)
{
    static std::map<std::string, std::vector<uint8_t>> clips;
    const std::string key = codec + (alpha ? "+alpha" : "");
    auto it = clips.find(key);
    if (it == clips.end()) {
        platform::MovieEncodeSpec spec;
        spec.width = 1280;
        spec.height = 720;
        spec.frames = kFrames;
        spec.frameRate = kFrameRate;
        spec.alpha = alpha;
        spec.soundTracks = 1;
        spec.videoCodec = codec;
        spec.detailed = true;
        spec.cameraLike = true;
        spec.x264Preset = "medium";
        std::vector<uint8_t> bytes;
        if (!platform::encodeMovie(spec, bytes)) bytes.clear();
        it = clips.emplace(key, std::move(bytes)).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

void decodeClip(benchmark::State& state, const std::string& codec, bool alpha)
{
    const std::vector<uint8_t>* bytes = clip(codec, alpha);
    if (!bytes) {
        state.SkipWithError(("no encoder " + codec).c_str());
        return;
    }
    Memory memory{bytes};
    uint64_t frames = 0;
    uint64_t checksum = 0;
    for (auto _ : state) {
        platform::MovieDecoder decoder;
        decoder.setThreadCount(1);
        if (!decoder.open({&memory, bytes->size(), &readMemory})) {
            state.SkipWithError(decoder.error().c_str());
            return;
        }
        for (;;) {
            const auto r = decoder.decodeNext();
            if (r == platform::MovieDecoder::Result::End || r == platform::MovieDecoder::Result::Error) break;
            if (r == platform::MovieDecoder::Result::Video) {
                checksum += decoder.video().planes[0][0];
                ++frames;
            }
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["realtime60"] = benchmark::Counter(double(frames) / 60.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(decodeClip, mpeg4_1280x720, std::string("mpeg4"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeClip, h264_1280x720, std::string("libx264"), false)->Unit(benchmark::kMillisecond);
