#include "platform/audio.h"

#include "platform/leak_ignore.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Output {
    std::mutex lock;
    uint32_t references = 0;
    uint32_t starts = 0;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

Output& output()
{
    static Output* o = new Output();  // lives to exit: streams may end late
    return *o;
}

}  // namespace

bool audioStart()
{
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    ++o.starts;
    if (o.references++ == 0) {
        [[maybe_unused]] ScopedDriverAllocations driver;
        o.device = alcOpenDevice(nullptr);
        if (o.device) {
            o.context = alcCreateContext(o.device, nullptr);
            if (!o.context || !alcMakeContextCurrent(o.context)) {
                if (o.context) alcDestroyContext(o.context);
                alcCloseDevice(o.device);
                o.context = nullptr;
                o.device = nullptr;
            }
        }
    }
    return o.context != nullptr;
}

void audioStop()
{
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    if (o.references == 0 || --o.references > 0) return;
    if (o.context) {
        [[maybe_unused]] ScopedDriverAllocations driver;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(o.context);
        alcCloseDevice(o.device);
    }
    o.context = nullptr;
    o.device = nullptr;
}

bool audioHasDevice()
{
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.context != nullptr;
}

uint32_t audioStartCount()
{
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.starts;
}

struct AudioStream::Impl {
    mutable std::mutex lock;
    bool open = false;
    bool silent = true;
    bool playing = false;
    uint32_t rate = 0;
    uint32_t channels = 0;
    float gain = 1.0f;
    ALuint source = 0;
    ALuint buffers[kMaxBuffers] = {};
    std::vector<ALuint> freeBuffers;
    // Queued buffers in order with their frame counts.
    std::vector<std::pair<ALuint, uint32_t>> queued;

    void recycle()
    {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !queued.empty()) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            auto it = std::find_if(queued.begin(), queued.end(), [&](const auto& q) { return q.first == b; });
            if (it != queued.end()) queued.erase(it);
            freeBuffers.push_back(b);
        }
    }

    void dropAll()
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        for (const auto& q : queued) freeBuffers.push_back(q.first);
        queued.clear();
    }
};

AudioStream::AudioStream() : impl_(std::make_unique<Impl>()) {}
AudioStream::~AudioStream() { close(); }

bool AudioStream::open(uint32_t sampleRate, uint32_t channels)
{
    close();
    if (sampleRate == 0 || sampleRate > 384000 || channels < 1 || channels > 2) return false;
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    s.rate = sampleRate;
    s.channels = channels;
    s.silent = true;
    s.playing = false;
    s.open = true;
    if (!audioHasDevice()) return true;
    alGetError();
    alGenSources(1, &s.source);
    if (alGetError() != AL_NO_ERROR) return true;
    alGenBuffers(kMaxBuffers, s.buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &s.source);
        s.source = 0;
        return true;
    }
    s.freeBuffers.assign(s.buffers, s.buffers + kMaxBuffers);
    alSourcef(s.source, AL_GAIN, s.gain);
    s.silent = false;
    return true;
}

void AudioStream::close()
{
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.silent) {
        s.dropAll();
        alDeleteSources(1, &s.source);
        alDeleteBuffers(kMaxBuffers, s.buffers);
    }
    s.source = 0;
    s.freeBuffers.clear();
    s.queued.clear();
    s.silent = true;
    s.open = false;
    s.playing = false;
}

bool AudioStream::isOpen() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->open;
}

bool AudioStream::isSilent() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->silent;
}

bool AudioStream::queue(const int16_t* samples, uint32_t frames)
{
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.open) return false;
    if (s.silent || frames == 0) return true;
    if (!samples) return false;
    s.recycle();
    if (s.freeBuffers.empty()) return false;
    const ALuint b = s.freeBuffers.back();
    const ALenum format = s.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alGetError();
    alBufferData(b, format, samples, ALsizei(size_t(frames) * s.channels * sizeof(int16_t)), ALsizei(s.rate));
    if (alGetError() != AL_NO_ERROR) return false;
    alSourceQueueBuffers(s.source, 1, &b);
    s.freeBuffers.pop_back();
    s.queued.emplace_back(b, frames);
    if (s.playing) {
        // A source that ran dry stops by itself: start it again.
        ALint state = 0;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(s.source);
    }
    return true;
}

double AudioStream::queuedSeconds() const
{
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.silent || s.rate == 0) return 0.0;
    ALint processed = 0, offset = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    alGetSourcei(s.source, AL_SAMPLE_OFFSET, &offset);
    uint64_t frames = 0;
    for (size_t i = size_t(std::max(processed, 0)); i < s.queued.size(); ++i) frames += s.queued[i].second;
    frames = frames > uint64_t(std::max(offset, 0)) ? frames - uint64_t(offset) : 0;
    return double(frames) / s.rate;
}

void AudioStream::play()
{
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    s.playing = true;
    if (!s.silent && !s.queued.empty()) alSourcePlay(s.source);
}

void AudioStream::pause()
{
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    s.playing = false;
    if (!s.silent) alSourcePause(s.source);
}

void AudioStream::stop()
{
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    s.playing = false;
    if (!s.silent) s.dropAll();
}

void AudioStream::setGain(float gain)
{
    Impl& s = *impl_;
    std::lock_guard<std::mutex> guard(s.lock);
    s.gain = std::max(gain, 0.0f);
    if (!s.silent) alSourcef(s.source, AL_GAIN, s.gain);
}

float AudioStream::gain() const
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->gain;
}

}  // namespace platform
