#pragma once
// Movie decoding over FFmpeg. A movie is read through a positional byte
// source (so it can come from a packed archive as well as from a file), in
// any container and codec FFmpeg reads. Video comes out as 8-bit planes: Y,
// U and V in 4:2:0 and, for streams that carry alpha, an A plane of full
// size. Sound comes out as interleaved signed 16-bit stereo at the stream's
// own rate, for up to two sound tracks.
//
// One decoder is used by one thread at a time. Every failure (unreadable or
// corrupt data, an unsupported stream, sizes out of range) is reported
// through the results; nothing in the data can make the decoder read or
// write outside its buffers.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Where a movie's bytes come from.
struct MovieByteSource {
    void* context = nullptr;
    uint64_t size = 0;
    // Reads up to `length` bytes at `offset` into `buffer`: the number of bytes
    // read (0 at the end), or -1 on an error.
    int64_t (*read)(void* context, uint64_t offset, void* buffer, uint64_t length) = nullptr;
};

struct MovieStreamInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    // Sizes of the U and V planes ((width + 1) / 2 by (height + 1) / 2).
    uint32_t chromaWidth = 0;
    uint32_t chromaHeight = 0;
    // Frames in the movie as the container states them (or as its duration
    // gives them); the stream itself may end earlier or later.
    uint32_t frameCount = 0;
    double frameRate = 0.0;
    bool alpha = false;
    uint32_t soundTracks = 0;  // 0 to 2
    uint32_t sampleRate = 0;   // of every track (0 without sound)
    // "key=value" lines of the container's metadata.
    std::string metadata;
};

struct MovieVideoFrame {
    uint32_t number = 0;  // frame index from the start of the movie
    const uint8_t* planes[4] = {};  // Y, U, V, A (A null without alpha)
    uint32_t pitches[4] = {};
};

struct MovieSoundBlock {
    uint32_t track = 0;
    double time = 0.0;  // seconds of the first sample from the start of the movie
    const int16_t* samples = nullptr;  // interleaved stereo
    uint32_t frames = 0;               // sample frames (two values each)
};

class MovieDecoder {
public:
    // Limits on what a movie may declare.
    static constexpr uint32_t kMaxDimension = 4096;
    static constexpr double kMaxFrameRate = 240.0;

    enum class Result { Video, Sound, End, Error };

    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Reads the header. False (with the reason in error()) when the data is
    // not a movie FFmpeg can read, has no video stream or is out of range.
    bool open(const MovieByteSource& source);
    void close();
    bool isOpen() const;

    const MovieStreamInfo& info() const;
    // Decoding threads of the video codec (0: FFmpeg's choice); before open.
    void setThreadCount(int count);

    // Decodes up to the next video frame or sound block. Frames before the
    // target of seekToFrame are skipped. The frame or block stays valid until
    // the next call.
    Result decodeNext();
    const MovieVideoFrame& video() const;
    const MovieSoundBlock& sound() const;

    // Positions the movie so that the next video frame is `frame` (or the
    // first one after it) and sound starts at its time. False on failure.
    bool seekToFrame(uint32_t frame);

    const std::string& error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
