#pragma once
// Sound output over OpenAL Soft: one device and context for the process,
// opened by the first audioStart and closed by the last audioStop. Without
// an audio device the output is silent: streams accept their samples and
// drop them, so everything above works the same with or without sound.
//
// Streams may be fed from one thread and controlled from another.
#include <cstdint>
#include <memory>

namespace platform {

// Opens the output (reference-counted). True when a real device is open;
// false when the output is silent (it can still be used).
bool audioStart();
void audioStop();
bool audioHasDevice();
// Starts whose device could not be opened count as silent starts.
uint32_t audioStartCount();

// A stream of interleaved signed 16-bit samples played through one source.
class AudioStream {
public:
    // Buffers a stream keeps queued at most.
    static constexpr uint32_t kMaxBuffers = 32;

    AudioStream();
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Sets the stream up for a rate and 1 or 2 channels. A stream opened
    // while the output is silent stays silent. False for a bad format.
    bool open(uint32_t sampleRate, uint32_t channels);
    void close();
    bool isOpen() const;
    bool isSilent() const;

    // Queues `frames` sample frames. False while all buffers are queued
    // (feed again once some have played); a silent stream takes everything.
    bool queue(const int16_t* samples, uint32_t frames);
    // Seconds of sound queued and not yet played (0 for a silent stream).
    double queuedSeconds() const;

    void play();
    void pause();
    // Stops and drops everything queued.
    void stop();
    void setGain(float gain);
    float gain() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
