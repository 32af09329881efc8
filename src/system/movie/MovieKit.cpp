#include "system/movie/MovieKit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/movie_decoder.h"
#include "system/file/Dvd.h"
#include "system/thread/Thread.h"

namespace MovieKit {

namespace {

constexpr uint32_t kRingFrames = 4;
constexpr uint32_t kPlaneAlignment = 32;
constexpr uint32_t kNameSize = 64;
constexpr uint32_t kMaxTracks = 2;
// The decoding thread's stack, in the 32-bit figures of the thread layer.
constexpr uint32_t kThreadStack = 0x40000;
constexpr int32_t kThreadPriority = 0;

ClockFn gClock = nullptr;
uint64_t now() { return gClock ? gClock() : platform::clockTicks(); }

constexpr uintptr_t alignUp(uintptr_t x, uintptr_t a) { return (x + a - 1) & ~(a - 1); }

// Where a player's bytes come from: an archive entry, a loose file or memory.
struct ByteSource {
    enum Kind { kNone, kArchive, kLoose, kMemory } kind = kNone;
    platform::ArchiveId archive = 0;
    std::string name;  // the archive entry, or the loose file's system path
    const uint8_t* memory = nullptr;
    uint64_t size = 0;

    static int64_t read(void* context, uint64_t offset, void* buffer, uint64_t length)
    {
        auto* s = static_cast<ByteSource*>(context);
        if (offset >= s->size) return 0;
        length = std::min(length, s->size - offset);
        switch (s->kind) {
        case kMemory: std::memcpy(buffer, s->memory + offset, length); return int64_t(length);
        case kArchive:
            return platform::archiveRead(s->archive, s->name, offset, buffer, length) ==
                           platform::ReadResult::Complete
                       ? int64_t(length)
                       : -1;
        case kLoose:
            return platform::nativeRead(s->name, offset, buffer, length) == platform::ReadResult::Complete
                       ? int64_t(length)
                       : -1;
        default: return -1;
        }
    }
};

struct SoundLibrary {
    SoundConfig config;
    uint32_t voiceCount = 0;
    platform::AudioStream* voices = nullptr;
    bool* used = nullptr;
};

struct MovieLibrary {
    uint32_t capacity = 0;
    Player** table = nullptr;
};

struct Kit {
    std::mutex lock;  // the voice pool (the decoding threads take voices)
    SoundLibrary* sound = nullptr;
    MovieLibrary* movie = nullptr;
};

Kit& kit()
{
    static Kit k;
    return k;
}

struct RingSlot {
    uint64_t serial = 0;  // frames from the movie's first frame, counting loops
    uint32_t number = 0;
};

}  // namespace

struct Player {
    // Set up on the main thread.
    bool loop = false;
    float buffering = 2.0f;
    AllocateFn metaAllocate = nullptr;
    FreeFn metaFree = nullptr;
    char* metaBlock = nullptr;
    ByteSource source;
    float volumes[kMaxTracks] = {1.0f, 1.0f};
    uint32_t seekTarget = 0;

    uint8_t* ring = nullptr;
    uint32_t ringBytes = 0;
    uint32_t planeOffsets[4] = {};
    uint32_t slotBytes = 0;

    // The decoding thread.
    uint32_t threadId = 0;
    std::atomic<bool> threadRunning{false};
    bool threadStarted = false;

    // Shared with the decoding thread, under `lock`.
    mutable std::mutex lock;
    std::condition_variable wake;
    bool stopRequested = false;
    bool prepareRequested = false;
    bool startRequested = false;
    bool headerDone = false;
    bool failed = false;
    Info info;
    uint32_t chromaWidth = 0;
    uint32_t chromaHeight = 0;
    std::string metadataText;
    bool ringReady = false;
    RingSlot slots[kRingFrames];
    uint32_t head = 0;
    uint32_t count = 0;
    bool decodeEnded = false;
    uint64_t endSerial = 0;
    platform::AudioStream* voices[kMaxTracks] = {};

    // Playback, on the main thread.
    bool playing = false;
    bool readyReported = false;  // playing begins after the status said ready
    double rate = 0.0;  // frames a second, copied when playing begins
    bool paused = false;
    bool frameHeld = false;
    uint64_t clockStart = 0;
    uint64_t pausedAt = 0;
    uint64_t pausedTotal = 0;
};

namespace {

platform::AudioStream* takeVoice(uint32_t rate)
{
    Kit& k = kit();
    std::lock_guard<std::mutex> guard(k.lock);
    SoundLibrary* s = k.sound;
    if (!s) return nullptr;
    for (uint32_t i = 0; i < s->voiceCount; ++i) {
        if (s->used[i]) continue;
        if (!s->voices[i].open(rate, 2)) return nullptr;
        s->used[i] = true;
        return &s->voices[i];
    }
    return nullptr;
}

void giveBackVoices(Player* p)
{
    Kit& k = kit();
    std::lock_guard<std::mutex> guard(k.lock);
    for (auto*& v : p->voices) {
        if (!v) continue;
        v->close();
        if (SoundLibrary* s = k.sound)
            for (uint32_t i = 0; i < s->voiceCount; ++i)
                if (&s->voices[i] == v) s->used[i] = false;
        v = nullptr;
    }
}

void fail(Player* p)
{
    std::lock_guard<std::mutex> guard(p->lock);
    p->failed = true;
}

double frameTime(const Player* p, uint64_t serial) { return p->rate > 0.0 ? double(serial) / p->rate : 0.0; }

uint32_t workSizeFor(const Info& info, uint32_t chromaWidth, uint32_t chromaHeight)
{
    const uint64_t luma = alignUp(uint64_t(info.width) * info.height, kPlaneAlignment);
    const uint64_t chroma = alignUp(uint64_t(chromaWidth) * chromaHeight, kPlaneAlignment);
    const uint64_t slot = luma * (info.alpha ? 2 : 1) + 2 * chroma;
    return uint32_t(std::min<uint64_t>(slot * kRingFrames, 0xFFFFFFFFu));
}

// The decoding thread.
void decodeBody(uintptr_t argument)
{
    auto* p = reinterpret_cast<Player*>(argument);
    platform::MovieDecoder decoder;
    decoder.setThreadCount(1);
    const platform::MovieByteSource source{&p->source, p->source.size, &ByteSource::read};
    const bool opened = decoder.open(source);
    uint32_t tracks = 0;
    if (opened) {
        const platform::MovieStreamInfo& in = decoder.info();
        tracks = std::min(in.soundTracks, kMaxTracks);
        std::lock_guard<std::mutex> guard(p->lock);
        p->info.width = in.width;
        p->info.height = in.height;
        p->info.frameCount = in.frameCount;
        p->info.frameRate = float(in.frameRate);
        p->info.alpha = in.alpha ? 1 : 0;
        p->chromaWidth = in.chromaWidth;
        p->chromaHeight = in.chromaHeight;
        p->metadataText = in.metadata;
        p->headerDone = true;
        // Playback work kept from an earlier header of the same player serves
        // again when it is large enough.
        p->ringReady = p->ring && p->ringBytes >= workSizeFor(p->info, p->chromaWidth, p->chromaHeight);
    } else {
        fail(p);
    }
    p->wake.notify_all();
    if (!opened) {
        p->threadRunning.store(false, std::memory_order_release);
        return;
    }
    for (uint32_t t = 0; t < tracks; ++t) {
        platform::AudioStream* v = takeVoice(decoder.info().sampleRate);
        std::lock_guard<std::mutex> guard(p->lock);
        if (v) v->setGain(p->volumes[t]);
        p->voices[t] = v;
    }

    uint32_t target = 0;
    {
        std::unique_lock<std::mutex> guard(p->lock);
        p->wake.wait(guard, [&] {
            return p->stopRequested || ((p->prepareRequested || p->startRequested) && p->ringReady);
        });
        if (p->stopRequested) {
            guard.unlock();
            p->threadRunning.store(false, std::memory_order_release);
            return;
        }
        target = p->seekTarget;
    }
    bool ok = target == 0 || decoder.seekToFrame(target);
    uint64_t loopBase = 0;
    int64_t lastNumber = -1;
    while (ok) {
        {
            std::lock_guard<std::mutex> guard(p->lock);
            if (p->stopRequested) break;
        }
        const auto r = decoder.decodeNext();
        if (r == platform::MovieDecoder::Result::Video) {
            const platform::MovieVideoFrame& v = decoder.video();
            uint32_t index;
            {
                std::unique_lock<std::mutex> guard(p->lock);
                p->wake.wait(guard, [&] { return p->stopRequested || p->count < kRingFrames; });
                if (p->stopRequested) break;
                index = (p->head + p->count) % kRingFrames;
            }
            // The slot past the filled ones belongs to this thread until it is published.
            uint8_t* base = p->ring + size_t(index) * p->slotBytes;
            const uint32_t planes = p->info.alpha ? 4 : 3;
            for (uint32_t i = 0; i < planes; ++i) {
                const bool chroma = i == 1 || i == 2;
                const uint32_t w = chroma ? p->chromaWidth : p->info.width;
                const uint32_t h = chroma ? p->chromaHeight : p->info.height;
                uint8_t* out = base + p->planeOffsets[i];
                for (uint32_t y = 0; y < h; ++y)
                    std::memcpy(out + size_t(y) * w, v.planes[i] + size_t(y) * v.pitches[i], w);
            }
            lastNumber = v.number;
            std::lock_guard<std::mutex> guard(p->lock);
            p->slots[index] = RingSlot{loopBase + v.number, v.number};
            ++p->count;
        } else if (r == platform::MovieDecoder::Result::Sound) {
            const platform::MovieSoundBlock& s = decoder.sound();
            platform::AudioStream* voice = s.track < kMaxTracks ? p->voices[s.track] : nullptr;
            if (!voice) continue;
            // Feed no further ahead than the buffering time.
            for (;;) {
                {
                    std::lock_guard<std::mutex> guard(p->lock);
                    if (p->stopRequested) break;
                }
                if (voice->queuedSeconds() <= p->buffering && voice->queue(s.samples, s.frames)) break;
                platform::sleepMs(2);
            }
        } else if (r == platform::MovieDecoder::Result::End) {
            if (p->loop && lastNumber >= 0) {
                loopBase += uint64_t(lastNumber) + 1;
                lastNumber = -1;
                ok = decoder.seekToFrame(0);
                continue;
            }
            std::lock_guard<std::mutex> guard(p->lock);
            p->decodeEnded = true;
            p->endSerial = lastNumber >= 0 ? loopBase + uint64_t(lastNumber) + 1 : loopBase + target;
            break;
        } else {
            ok = false;
        }
    }
    if (!ok) fail(p);
    p->threadRunning.store(false, std::memory_order_release);
}

// Ends the decoding thread (after a stop) and waits for it.
void joinThread(Player* p)
{
    if (!p->threadStarted) return;
    {
        std::lock_guard<std::mutex> guard(p->lock);
        p->stopRequested = true;
    }
    p->wake.notify_all();
    Hw::Thread::waitFor(p->threadId);
    while (p->threadRunning.load(std::memory_order_acquire)) platform::sleepMs(1);
    p->threadStarted = false;
    p->threadId = 0;
}

// Runs `action` on each voice of the player (the decoding thread sets them).
template <class Action>
void forVoices(Player* p, Action action)
{
    std::lock_guard<std::mutex> guard(p->lock);
    for (platform::AudioStream* v : p->voices)
        if (v) action(*v);
}

void stopVoices(Player* p)
{
    forVoices(p, [](platform::AudioStream& v) { v.stop(); });
}

}  // namespace

// ---- libraries -----------------------------------------------------------------

uint32_t soundWorkSize(const SoundConfig& config)
{
    const uint64_t voices = config.counts[2];
    const uint64_t size = alignUp(sizeof(SoundLibrary), alignof(platform::AudioStream)) +
                          voices * sizeof(platform::AudioStream) + voices * sizeof(bool) + 64;
    return uint32_t(std::min<uint64_t>(size, 0xFFFFFFFFu));
}

bool initializeSound(const SoundConfig& config, void* work, uint32_t size)
{
    Kit& k = kit();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.sound || !work || size < soundWorkSize(config)) return false;
    auto* s = new (work) SoundLibrary();
    s->config = config;
    s->voiceCount = config.counts[2];
    const uintptr_t voices = alignUp(uintptr_t(work) + sizeof(SoundLibrary), alignof(platform::AudioStream));
    s->voices = reinterpret_cast<platform::AudioStream*>(voices);
    for (uint32_t i = 0; i < s->voiceCount; ++i) new (&s->voices[i]) platform::AudioStream();
    s->used = reinterpret_cast<bool*>(voices + s->voiceCount * sizeof(platform::AudioStream));
    std::fill(s->used, s->used + s->voiceCount, false);
    platform::audioStart();
    k.sound = s;
    return true;
}

uint32_t movieWorkSize(uint32_t players)
{
    return uint32_t(alignUp(sizeof(MovieLibrary), alignof(Player*)) + uint64_t(players) * sizeof(Player*));
}

bool initializeMovie(uint32_t players, void* work, uint32_t size)
{
    Kit& k = kit();
    if (k.movie || !work || players == 0 || size < movieWorkSize(players)) return false;
    auto* m = new (work) MovieLibrary();
    m->capacity = players;
    m->table = reinterpret_cast<Player**>(alignUp(uintptr_t(work) + sizeof(MovieLibrary), alignof(Player*)));
    std::fill(m->table, m->table + players, nullptr);
    k.movie = m;
    return true;
}

void finalize()
{
    Kit& k = kit();
    if (MovieLibrary* m = k.movie) {
        for (uint32_t i = 0; i < m->capacity; ++i)
            if (m->table[i]) destroyPlayer(m->table[i]);
        m->~MovieLibrary();
        k.movie = nullptr;
    }
    std::lock_guard<std::mutex> guard(k.lock);
    if (SoundLibrary* s = k.sound) {
        for (uint32_t i = 0; i < s->voiceCount; ++i) s->voices[i].~AudioStream();
        s->~SoundLibrary();
        k.sound = nullptr;
        platform::audioStop();
    }
}

bool isInitialized() { return kit().movie != nullptr || kit().sound != nullptr; }

void executeMain()
{
    MovieLibrary* m = kit().movie;
    if (!m) return;
    for (uint32_t i = 0; i < m->capacity; ++i) {
        Player* p = m->table[i];
        if (!p || p->playing || !p->threadStarted || !p->readyReported) continue;
        bool begin;
        {
            std::lock_guard<std::mutex> guard(p->lock);
            begin = p->startRequested && !p->stopRequested && !p->failed && (p->count > 0 || p->decodeEnded);
            p->rate = p->info.frameRate;
        }
        if (!begin) continue;
        p->playing = true;
        p->clockStart = now();
        p->pausedTotal = 0;
        p->pausedAt = p->clockStart;
        if (!p->paused) forVoices(p, [](platform::AudioStream& v) { v.play(); });
    }
}

uint32_t livePlayers()
{
    MovieLibrary* m = kit().movie;
    if (!m) return 0;
    return uint32_t(std::count_if(m->table, m->table + m->capacity, [](Player* p) { return p != nullptr; }));
}

uint32_t voicesInUse()
{
    Kit& k = kit();
    std::lock_guard<std::mutex> guard(k.lock);
    if (!k.sound) return 0;
    return uint32_t(std::count(k.sound->used, k.sound->used + k.sound->voiceCount, true));
}

// ---- players ---------------------------------------------------------------------

uint32_t playerWorkSize() { return uint32_t(sizeof(Player)); }

Player* createPlayer(void* work, uint32_t size)
{
    MovieLibrary* m = kit().movie;
    if (!m || !work || size < sizeof(Player) || (uintptr_t(work) % alignof(Player)) != 0) return nullptr;
    Player** slot = std::find(m->table, m->table + m->capacity, nullptr);
    if (slot == m->table + m->capacity) return nullptr;
    *slot = new (work) Player();
    return *slot;
}

void destroyPlayer(Player* p)
{
    if (!p) return;
    joinThread(p);
    stopVoices(p);
    giveBackVoices(p);
    if (p->metaBlock && p->metaFree) p->metaFree(4, p->metaBlock);
    p->metaBlock = nullptr;
    if (MovieLibrary* m = kit().movie)
        for (uint32_t i = 0; i < m->capacity; ++i)
            if (m->table[i] == p) m->table[i] = nullptr;
    p->~Player();
}

void setLoop(Player* p, bool on) { p->loop = on; }

void setMetadataAllocator(Player* p, AllocateFn allocate, FreeFn free)
{
    p->metaAllocate = allocate;
    p->metaFree = free;
}

const char* metadata(const Player* p) { return p->metaBlock; }

void setBufferingTime(Player* p, float seconds) { p->buffering = std::max(seconds, 0.1f); }
float bufferingTime(const Player* p) { return p->buffering; }

bool setFile(Player* p, const char* name)
{
    char normal[Hw::Dvd::kPathLength + 1];
    if (!name || std::strlen(name) >= kNameSize || !Hw::Dvd::normalizeName(normal, sizeof normal, name)) return false;
    const uint32_t size = Hw::Dvd::getFileSize(normal);
    if (size == 0) return false;
    ByteSource s;
    s.size = size;
    Hw::cDvdBinder* binder = Hw::Dvd::findFileSource(normal);
    if (binder && binder->state == Hw::cDvdBinder::kBound) {
        s.kind = ByteSource::kArchive;
        s.archive = binder->binder;
        s.name = normal;
    } else if (Hw::Dvd::looseFilePath(normal, &s.name)) {
        s.kind = ByteSource::kLoose;
    } else {
        return false;
    }
    p->source = std::move(s);
    return true;
}

void setData(Player* p, const void* data, uint32_t size)
{
    ByteSource s;
    s.kind = data ? ByteSource::kMemory : ByteSource::kNone;
    s.memory = static_cast<const uint8_t*>(data);
    s.size = data ? size : 0;
    p->source = std::move(s);
}

void decodeHeader(Player* p)
{
    joinThread(p);
    stopVoices(p);
    giveBackVoices(p);
    {
        std::lock_guard<std::mutex> guard(p->lock);
        p->stopRequested = p->prepareRequested = p->startRequested = false;
        p->headerDone = p->failed = p->decodeEnded = false;
        p->count = p->head = 0;
        p->endSerial = 0;
        p->info = Info{};
        p->ringReady = false;
    }
    p->playing = p->paused = p->frameHeld = p->readyReported = false;
    p->seekTarget = 0;
    p->threadRunning.store(true, std::memory_order_release);
    p->threadStarted = true;
    p->threadId = Hw::Thread::create(&decodeBody, reinterpret_cast<uintptr_t>(p), kThreadStack, 0, "MovieDecode",
                                     kThreadPriority);
    if (p->threadId == 0) {
        p->threadStarted = false;
        p->threadRunning.store(false, std::memory_order_release);
        fail(p);
    }
}

Status status(Player* p)
{
    bool stopping;
    {
        std::lock_guard<std::mutex> guard(p->lock);
        stopping = p->stopRequested;
    }
    if (stopping || !p->threadStarted) {
        if (p->threadStarted && p->threadRunning.load(std::memory_order_acquire)) return kStatusStopping;
        joinThread(p);
        std::lock_guard<std::mutex> guard(p->lock);
        // A player whose thread could not start has failed.
        return p->failed && !stopping ? kStatusError : kStatusStopped;
    }
    Status result;
    bool header;
    {
        std::lock_guard<std::mutex> guard(p->lock);
        header = p->headerDone;
        if (p->failed)
            result = kStatusError;
        else if (!p->headerDone)
            result = kStatusDecodingHeader;
        else if (!p->prepareRequested && !p->startRequested)
            result = kStatusHeaderReady;
        else if (!p->playing)
            result = (p->count > 0 || p->decodeEnded) ? kStatusReady : kStatusPreparing;
        else if (p->decodeEnded && p->count == 0 && position(p) + 1e-9 >= frameTime(p, p->endSerial))
            result = kStatusEnded;
        else
            result = kStatusPlaying;
    }
    if (result == kStatusReady) p->readyReported = true;
    // The metadata goes to memory of the caller's allocator once the header is in.
    if (header && !p->metaBlock && p->metaAllocate) {
        std::string text;
        {
            std::lock_guard<std::mutex> guard(p->lock);
            text = p->metadataText;
        }
        if (auto* block = static_cast<char*>(p->metaAllocate(4, uint32_t(text.size() + 1)))) {
            std::memcpy(block, text.c_str(), text.size() + 1);
            p->metaBlock = block;
        }
    }
    return result;
}

bool getInfo(const Player* p, Info* out)
{
    std::lock_guard<std::mutex> guard(p->lock);
    if (!p->headerDone) return false;
    if (out) *out = p->info;
    return true;
}

uint32_t playbackWorkSize(const Player* p)
{
    std::lock_guard<std::mutex> guard(p->lock);
    return p->headerDone ? workSizeFor(p->info, p->chromaWidth, p->chromaHeight) : 0;
}

bool hasPlaybackWork(const Player* p)
{
    const uint32_t need = playbackWorkSize(p);
    return p->ring != nullptr && need != 0 && p->ringBytes >= need;
}

bool setPlaybackWork(Player* p, void* work, uint32_t size)
{
    const uint32_t need = playbackWorkSize(p);
    if (!work || need == 0 || size < need) return false;
    {
        std::lock_guard<std::mutex> guard(p->lock);
        const uint32_t luma = uint32_t(alignUp(uint64_t(p->info.width) * p->info.height, kPlaneAlignment));
        const uint32_t chroma = uint32_t(alignUp(uint64_t(p->chromaWidth) * p->chromaHeight, kPlaneAlignment));
        p->planeOffsets[0] = 0;
        p->planeOffsets[1] = luma;
        p->planeOffsets[2] = luma + chroma;
        p->planeOffsets[3] = luma + 2 * chroma;
        p->slotBytes = need / kRingFrames;
        p->ring = static_cast<uint8_t*>(work);
        p->ringBytes = size;
        p->ringReady = true;
    }
    p->wake.notify_all();
    return true;
}

void seek(Player* p, uint32_t frame)
{
    std::lock_guard<std::mutex> guard(p->lock);
    p->seekTarget = frame;
}

void prepare(Player* p)
{
    {
        std::lock_guard<std::mutex> guard(p->lock);
        p->prepareRequested = true;
    }
    p->wake.notify_all();
}

void start(Player* p)
{
    {
        std::lock_guard<std::mutex> guard(p->lock);
        p->startRequested = true;
    }
    p->wake.notify_all();
}

void pause(Player* p, bool on)
{
    if (on == p->paused) return;
    const uint64_t t = now();
    p->paused = on;
    if (on) {
        p->pausedAt = t;
        forVoices(p, [](platform::AudioStream& v) { v.pause(); });
    } else if (p->playing) {
        p->pausedTotal += t - p->pausedAt;
        forVoices(p, [](platform::AudioStream& v) { v.play(); });
    }
}

bool isPaused(const Player* p) { return p->paused; }

void stop(Player* p)
{
    {
        std::lock_guard<std::mutex> guard(p->lock);
        p->stopRequested = true;
    }
    p->wake.notify_all();
    stopVoices(p);
    p->playing = false;
    p->frameHeld = false;
}

float getVolume(const Player* p, int which) { return which >= 0 && which < int(kMaxTracks) ? p->volumes[which] : 0.0f; }

void setVolume(Player* p, int which, float volume)
{
    if (which < 0 || which >= int(kMaxTracks)) return;
    std::lock_guard<std::mutex> guard(p->lock);
    p->volumes[which] = volume;
    if (p->voices[which]) p->voices[which]->setGain(volume);
}

double position(const Player* p)
{
    if (!p->playing) return 0.0;
    const double start = double(p->seekTarget) / p->rate;
    const uint64_t t = p->paused ? p->pausedAt : now();
    const uint64_t elapsed = t - p->clockStart - p->pausedTotal;
    return start + double(elapsed) / double(platform::kClockFrequency);
}

bool takeFrame(Player* p, Frame* out)
{
    if (!p->playing || p->frameHeld) return false;
    const double at = position(p) + 1e-9;
    std::unique_lock<std::mutex> guard(p->lock);
    // The newest frame that is due; the older ones are dropped.
    int32_t due = -1;
    for (uint32_t i = 0; i < p->count; ++i) {
        if (frameTime(p, p->slots[(p->head + i) % kRingFrames].serial) <= at)
            due = int32_t(i);
        else
            break;
    }
    if (due < 0) return false;
    p->head = (p->head + uint32_t(due)) % kRingFrames;
    p->count -= uint32_t(due);
    const RingSlot& slot = p->slots[p->head];
    const uint8_t* base = p->ring + size_t(p->head) * p->slotBytes;
    Frame f;
    f.number = slot.number;
    const uint32_t planes = p->info.alpha ? 4 : 3;
    for (uint32_t i = 0; i < planes; ++i) {
        const bool chroma = i == 1 || i == 2;
        f.widths[i] = chroma ? p->chromaWidth : p->info.width;
        f.heights[i] = chroma ? p->chromaHeight : p->info.height;
        f.pitches[i] = f.widths[i];
        f.planes[i] = base + p->planeOffsets[i];
    }
    guard.unlock();
    if (due > 0) p->wake.notify_all();
    p->frameHeld = true;
    if (out) *out = f;
    return true;
}

void discardFrame(Player* p)
{
    if (!p->frameHeld) return;
    p->frameHeld = false;
    {
        std::lock_guard<std::mutex> guard(p->lock);
        if (p->count > 0) {
            p->head = (p->head + 1) % kRingFrames;
            --p->count;
        }
    }
    p->wake.notify_all();
}

void setClockForTest(ClockFn clock) { gClock = clock; }

}  // namespace MovieKit
