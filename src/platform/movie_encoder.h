#pragma once
// Writes small movies with FFmpeg's encoders, for tests, benchmarks and the
// data tools. Every frame is one flat colour whose luma tells the frame's
// number (lumaOfFrame); the alpha plane, when there is one, holds the frame
// number's alpha (alphaOfFrame). Sound is a sine tone per track.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MovieEncodeSpec {
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t frames = 8;
    uint32_t frameRate = 30;
    bool alpha = false;           // a yuva420p stream
    uint32_t soundTracks = 0;     // 0 to 2 tracks of 16-bit stereo
    uint32_t sampleRate = 48000;
    // Detailed frames (a moving pattern over the frame's luma) instead of
    // flat ones, so that codecs have real work; for benchmarks.
    bool detailed = false;
    // Camera-like frames for benchmarks: per-pixel noise over the moving
    // pattern, a GOP of two seconds with B-frames, and this x264 preset
    // (empty: "ultrafast" with the short GOP of the test clips).
    bool cameraLike = false;
    std::string x264Preset;
    // Codec and container names; empty picks "ffv1" for alpha, else
    // "mpeg4", in "matroska".
    std::string videoCodec;
    std::string container;
};

// Luma and alpha of frame n.
uint8_t lumaOfFrame(uint32_t frame);
uint8_t alphaOfFrame(uint32_t frame);

// Encodes the movie into `out`. False with the reason in `error`.
bool encodeMovie(const MovieEncodeSpec& spec, std::vector<uint8_t>& out, std::string* error = nullptr);

}  // namespace platform
