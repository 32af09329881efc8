#include "system/movie/MovieLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "system/file/DvdRead.h"
#include "system/mem/Heap.h"
#include "system/mem/ResourceHeaps.h"
#include "system/movie/MovieKit.h"
#include "system/os/OsHelpers.h"
#include "system/timer/Timer.h"

namespace MovieLayer {

namespace {

// Player states.
enum PlayerState : uint32_t {
    kIdle = 0,
    kCreate = 1,
    kReadFile = 2,
    kHeader = 3,
    kStarting = 4,
    kPlaying = 5,
    kEnded = 6,
    kRepositioning = 7,
    kStopping = 8,
};

// Player state flags.
constexpr uint32_t kStateLibraryRef = 1u << 0;
constexpr uint32_t kStatePrepared = 1u << 1;
constexpr uint32_t kStateStopping = 1u << 2;
constexpr uint32_t kStateKitPaused = 1u << 3;
constexpr uint32_t kStateStayAtEnd = 1u << 4;
constexpr uint32_t kStateRepositioning = 1u << 5;
constexpr uint32_t kStateTextures = 1u << 6;

// Sources.
constexpr uint32_t kSourceFile = 1;
constexpr uint32_t kSourceFileRead = 2;
constexpr uint32_t kSourceMemory = 3;

// The kit setting fixed at player creation: seconds of sound fed ahead.
constexpr float kKitSetting = 2.0f;
constexpr int32_t kTextureDelayUpdates = 2;

struct PlayerWork {
    uint32_t flags;
    uint32_t stateFlags;
    uint32_t state;
    Hw::cHeap* heap;
    uint32_t source;
    MovieKit::Player* kitPlayer;
    void* playerWork;
    void* playbackWork;
    uint32_t control;
    float syncOffset;
    uint32_t phase;
    struct {
        uint32_t width, height, frameCount;
        float frameRate;
        uint32_t alpha;
        int32_t currentFrame;
    } info;
    Hw::cLockableTexture* textures[4];
    int32_t targetFrame;
    char fileName[kFileNameSize];
    int32_t releaseDelay;
    // The buffered source: the file's buffer and its read.
    const void* memory;
    uint32_t memorySize;
    void* fileBuffer;
    uint32_t readId;
};

struct MovieRecord {
    MovieRecord* previous;
    MovieRecord* next;
    uint32_t id;
    uint32_t flags;
    MovieStatus status;
    uint32_t control;
    float syncOffset;
    PlayerWork player;
    float display[kMovieDisplayFloats];
};

struct RecordList {
    MovieRecord* head = nullptr;
    MovieRecord* tail = nullptr;
};

struct PauseTimer {
    uint32_t id;
    uint32_t pause;
    uint32_t durationMs;
    uint32_t startMs;
};

struct Layer {
    bool initialized = false;
    MovieLayerConfig config;
    int32_t language = 1;
    uint32_t libraryRefs = 0;
    bool librariesUp = false;
    void* soundWork = nullptr;
    void* movieWork = nullptr;
    uint32_t exclusive = 0;
    float volume = 1.0f;
    float secondVolume = 1.0f;
    uint32_t nextId = 1;
    PauseTimer timers[kPauseTimers] = {};
    MovieRecord* pool = nullptr;
    uint32_t poolSize = 0;
    RecordList freeList, newList, activeList;
    const Device* device = nullptr;
    uint32_t (*milliseconds)() = nullptr;
};

Layer gLayer;

uint32_t nowMs() { return gLayer.milliseconds ? gLayer.milliseconds() : Hw::getMilliseconds(); }

void* allocate(uint32_t kind, uint32_t size)
{
    if (gLayer.config.allocate) return gLayer.config.allocate(kind, size);
    return Hw::systemAllocate(size, 32);
}

void freeBlock(uint32_t kind, void* block)
{
    if (!block) return;
    if (gLayer.config.free)
        gLayer.config.free(kind, block);
    else
        Hw::deallocate(block);
}

// ---- lists -------------------------------------------------------------------

void unlink(RecordList& list, MovieRecord* r)
{
    (r->previous ? r->previous->next : list.head) = r->next;
    (r->next ? r->next->previous : list.tail) = r->previous;
    r->previous = r->next = nullptr;
}

void insertHead(RecordList& list, MovieRecord* r)
{
    r->previous = nullptr;
    r->next = list.head;
    (list.head ? list.head->previous : list.tail) = r;
    list.head = r;
}

void insertAfter(RecordList& list, MovieRecord* after, MovieRecord* r)
{
    if (!after) return insertHead(list, r);
    r->previous = after;
    r->next = after->next;
    (after->next ? after->next->previous : list.tail) = r;
    after->next = r;
}

void append(RecordList& list, MovieRecord* r) { insertAfter(list, list.tail, r); }

MovieRecord* find(uint32_t id)
{
    if (id == 0) return nullptr;
    for (RecordList* list : {&gLayer.newList, &gLayer.activeList})
        for (MovieRecord* r = list->head; r; r = r->next)
            if (r->id == id) return r;
    return nullptr;
}

template <class Action>
void forEachInUse(uint32_t id, Action action)
{
    if (id != 0) {
        if (MovieRecord* r = find(id)) action(*r);
        return;
    }
    for (RecordList* list : {&gLayer.newList, &gLayer.activeList})
        for (MovieRecord* r = list->head; r; r = r->next) action(*r);
}

// ---- kit libraries -----------------------------------------------------------------

bool startLibraries()
{
    if (gLayer.librariesUp) return true;
    const MovieKit::SoundConfig sound;
    const uint32_t soundSize = MovieKit::soundWorkSize(sound);
    gLayer.soundWork = allocate(kMovieAllocSound, soundSize);
    const uint32_t players = gLayer.config.recordsA + 2 * gLayer.config.recordsB;
    const uint32_t movieSize = MovieKit::movieWorkSize(players);
    gLayer.movieWork = allocate(kMovieAllocMovie, movieSize);
    if (!gLayer.soundWork || !gLayer.movieWork || !MovieKit::initializeSound(sound, gLayer.soundWork, soundSize) ||
        !MovieKit::initializeMovie(players, gLayer.movieWork, movieSize)) {
        MovieKit::finalize();
        freeBlock(kMovieAllocSound, gLayer.soundWork);
        freeBlock(kMovieAllocMovie, gLayer.movieWork);
        gLayer.soundWork = gLayer.movieWork = nullptr;
        return false;
    }
    gLayer.librariesUp = true;
    return true;
}

void endLibraries()
{
    if (!gLayer.librariesUp) return;
    MovieKit::finalize();
    freeBlock(kMovieAllocSound, gLayer.soundWork);
    freeBlock(kMovieAllocMovie, gLayer.movieWork);
    gLayer.soundWork = gLayer.movieWork = nullptr;
    gLayer.librariesUp = false;
}

// ---- textures ------------------------------------------------------------------

void destroyTextures(PlayerWork& p)
{
    for (auto*& t : p.textures) {
        if (t && gLayer.device && gLayer.device->destroyTexture) gLayer.device->destroyTexture(t);
        t = nullptr;
    }
}

bool createTextures(PlayerWork& p)
{
    const Device* d = gLayer.device;
    if (!d || !d->createTexture) return false;
    const uint32_t w = p.info.width, h = p.info.height;
    if (p.stateFlags & kStateTextures) {
        p.textures[0] = d->createTexture(w, h, 3);
        p.textures[1] = d->createTexture(w / 2, h / 2, 3);
        p.textures[2] = d->createTexture(w / 2, h / 2, 3);
        bool ok = p.textures[0] && p.textures[1] && p.textures[2];
        if (ok && p.info.alpha) {
            p.textures[3] = d->createTexture(w, h, 3);
            ok = p.textures[3] != nullptr;
        }
        return ok;
    }
    p.textures[0] = d->createTexture(w, h, 2);
    return p.textures[0] != nullptr;
}

void copyPlane(Hw::cLockableTexture* texture, uint32_t width, uint32_t height, const uint8_t* plane,
               uint32_t planeWidth, uint32_t planeHeight, uint32_t planePitch)
{
    const Device* d = gLayer.device;
    void* bits = nullptr;
    uint32_t pitch = 0;
    if (!texture || !plane || !d->lockTexture || !d->lockTexture(texture, &bits, &pitch) || !bits) return;
    const uint32_t rows = std::min(height, planeHeight);
    const uint32_t columns = std::min({width, planeWidth, pitch});
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(bits) + size_t(y) * pitch, plane + size_t(y) * planePitch, columns);
    if (d->unlockTexture) d->unlockTexture(texture);
}

// ---- player steps ----------------------------------------------------------------

void stopPlayer(PlayerWork& p)
{
    if (p.stateFlags & kStateStopping) return;
    p.stateFlags |= kStateStopping;
    if (p.state == kCreate) {
        p.state = kIdle;
        p.phase = kPhaseNone;
    } else if (p.state >= kReadFile && p.state <= kRepositioning) {
        if (p.state == kReadFile && p.readId) Hw::Dvd::cancelRead(p.readId);
        if (p.kitPlayer) MovieKit::stop(p.kitPlayer);
        p.state = kStopping;
        p.phase = kPhaseStopping;
    }
}

bool setKitSource(PlayerWork& p)
{
    if (p.source == kSourceFile) return MovieKit::setFile(p.kitPlayer, p.fileName);
    MovieKit::setData(p.kitPlayer, p.memory, p.memorySize);
    return p.memory != nullptr;
}

// Hands the source to the kit and starts reading the header; when the kit
// refuses the source the player is stopped and false returned.
bool beginHeader(PlayerWork& p)
{
    p.state = kHeader;
    if (!setKitSource(p)) {
        stopPlayer(p);
        return false;
    }
    MovieKit::decodeHeader(p.kitPlayer);
    return true;
}

void stepPlayer(MovieRecord& r)
{
    PlayerWork& p = r.player;
    for (;;) {
        switch (p.state) {
        case kCreate: {
            if (!(p.stateFlags & kStateStayAtEnd) && gLayer.exclusive != 0) return;
            const uint32_t size = MovieKit::playerWorkSize();
            p.playerWork = p.heap ? p.heap->allocate(size, 32) : nullptr;
            p.kitPlayer = p.playerWork ? MovieKit::createPlayer(p.playerWork, size) : nullptr;
            if (!p.kitPlayer) {
                if (p.playerWork) Hw::deallocate(p.playerWork);
                p.playerWork = nullptr;
                stopPlayer(p);
                return;
            }
            if (!(p.flags & kFlagNotExclusive)) ++gLayer.exclusive;
            MovieKit::setVolume(p.kitPlayer, 0, gLayer.volume);
            MovieKit::setVolume(p.kitPlayer, 1, gLayer.secondVolume);
            MovieKit::setBufferingTime(p.kitPlayer, kKitSetting);
            if (p.flags & kFlagLoop) MovieKit::setLoop(p.kitPlayer, true);
            if (p.flags & kFlagMetadata) MovieKit::setMetadataAllocator(p.kitPlayer, &allocate, &freeBlock);
            if (p.source == kSourceFileRead) {
                uint32_t size = 0;
                p.readId = Hw::Dvd::readFileAsync(&p.fileBuffer, &size, p.fileName, p.heap, 4096, 0);
                p.memorySize = size;
                if (!p.readId) {
                    p.state = kReadFile;  // so that the stop releases the player
                    stopPlayer(p);
                    return;
                }
                p.state = kReadFile;
                return;
            }
            if (!beginHeader(p)) return;
            break;
        }
        case kReadFile:
            if (Hw::Dvd::isReading(p.readId)) return;
            p.readId = 0;
            p.memory = p.fileBuffer;
            if (!p.fileBuffer || !setKitSource(p)) {
                stopPlayer(p);
                return;
            }
            MovieKit::decodeHeader(p.kitPlayer);
            p.state = kHeader;
            break;
        case kHeader: {
            const MovieKit::Status s = MovieKit::status(p.kitPlayer);
            if (s == MovieKit::kStatusDecodingHeader) return;
            if (s != MovieKit::kStatusHeaderReady) {
                stopPlayer(p);
                return;
            }
            MovieKit::Info info;
            MovieKit::getInfo(p.kitPlayer, &info);
            p.info.width = info.width;
            p.info.height = info.height;
            p.info.frameCount = info.frameCount;
            p.info.frameRate = info.frameRate;
            p.info.alpha = info.alpha;
            if (!MovieKit::hasPlaybackWork(p.kitPlayer)) {
                if (p.playbackWork) Hw::deallocate(p.playbackWork);
                const uint32_t size = MovieKit::playbackWorkSize(p.kitPlayer);
                p.playbackWork = size ? p.heap->allocate(size, 32) : nullptr;
                if (!p.playbackWork || !MovieKit::setPlaybackWork(p.kitPlayer, p.playbackWork, size)) {
                    stopPlayer(p);
                    return;
                }
            }
            if (p.targetFrame >= 0) MovieKit::seek(p.kitPlayer, uint32_t(p.targetFrame));
            if (p.control & kControlHold) {
                MovieKit::prepare(p.kitPlayer);
                p.stateFlags |= kStatePrepared;
            } else {
                MovieKit::start(p.kitPlayer);
            }
            p.state = kStarting;
            break;
        }
        case kStarting: {
            const MovieKit::Status s = MovieKit::status(p.kitPlayer);
            if (s == MovieKit::kStatusHeaderReady || s == MovieKit::kStatusPreparing) return;
            if ((p.control & kControlHold) && !(p.stateFlags & kStatePrepared)) {
                MovieKit::prepare(p.kitPlayer);
                p.stateFlags |= kStatePrepared;
            }
            if (s == MovieKit::kStatusReady) {
                p.phase = kPhaseReady;
                return;
            }
            if (s == MovieKit::kStatusPlaying) {
                p.stateFlags &= ~kStateKitPaused;
                p.phase = kPhasePlaying;
                p.state = kPlaying;
                break;
            }
            stopPlayer(p);
            return;
        }
        case kPlaying: {
            const MovieKit::Status s = MovieKit::status(p.kitPlayer);
            if (s == MovieKit::kStatusPlaying) return;
            if (s == MovieKit::kStatusEnded) {
                p.phase = kPhaseEnded;
                p.state = kEnded;
                break;
            }
            stopPlayer(p);
            return;
        }
        case kEnded:
            if (p.stateFlags & kStateStayAtEnd) return;
            stopPlayer(p);
            return;
        case kRepositioning: {
            const MovieKit::Status s = MovieKit::status(p.kitPlayer);
            if (s == MovieKit::kStatusEnded) {
                p.stateFlags &= ~kStateRepositioning;
                p.phase = kPhaseEnded;
                p.state = kEnded;
                break;
            }
            if (s != MovieKit::kStatusStopped) return;
            if (!beginHeader(p)) return;
            break;
        }
        case kStopping:
            if (p.releaseDelay > 0) {
                --p.releaseDelay;
                return;
            }
            // A cancelled read may still be writing into its buffer.
            if (p.readId) {
                if (Hw::Dvd::isReading(p.readId)) return;
                p.readId = 0;
            }
            if (!p.kitPlayer || MovieKit::status(p.kitPlayer) == MovieKit::kStatusStopped) {
                p.state = kIdle;
                p.phase = kPhaseNone;
            }
            return;
        default: return;
        }
    }
}

void reposition(MovieRecord& r)
{
    PlayerWork& p = r.player;
    if ((p.state != kPlaying && p.state != kEnded) || (p.stateFlags & kStateRepositioning) || p.syncOffset == 0.0f)
        return;
    const int64_t frames = int64_t(std::trunc(double(p.syncOffset) * p.info.frameRate / 1000.0));
    const int64_t last = std::max<int64_t>(int64_t(p.info.frameCount) - 1, 0);
    const int64_t target = std::clamp<int64_t>(int64_t(p.info.currentFrame) + frames, 0, last);
    if (target == p.info.currentFrame) return;
    MovieKit::stop(p.kitPlayer);
    p.stateFlags |= kStateRepositioning;
    p.state = kRepositioning;
    p.targetFrame = int32_t(target);
}

void sync(MovieRecord& r)
{
    PlayerWork& p = r.player;
    p.control = r.control;
    p.syncOffset = r.syncOffset;
    if (p.kitPlayer) {
        const bool repositioning = p.stateFlags & kStateRepositioning;
        if ((p.control & kControlPaused) && !repositioning) {
            if (!(p.stateFlags & kStateKitPaused)) {
                MovieKit::pause(p.kitPlayer, true);
                p.stateFlags |= kStateKitPaused;
            }
        } else if (p.stateFlags & kStateKitPaused) {
            MovieKit::pause(p.kitPlayer, false);
            p.stateFlags &= ~kStateKitPaused;
        }
    }
    if (p.control & kControlRelease) stopPlayer(p);
    if (p.kitPlayer) {
        if (MovieKit::getVolume(p.kitPlayer, 0) != gLayer.volume) MovieKit::setVolume(p.kitPlayer, 0, gLayer.volume);
        if (MovieKit::getVolume(p.kitPlayer, 1) != gLayer.secondVolume)
            MovieKit::setVolume(p.kitPlayer, 1, gLayer.secondVolume);
    }
    if (p.state == kPlaying && !p.textures[0]) {
        if (!createTextures(p)) {
            destroyTextures(p);
            stopPlayer(p);
        }
    }
    if (p.state == kPlaying) {
        const bool waiting = gLayer.device && gLayer.device->isWaitingForReset && gLayer.device->isWaitingForReset();
        MovieKit::Frame f;
        if ((!(p.control & kControlPaused) || waiting) && MovieKit::takeFrame(p.kitPlayer, &f)) {
            if (p.stateFlags & kStateTextures) {
                const uint32_t w = p.info.width, h = p.info.height;
                copyPlane(p.textures[0], w, h, f.planes[0], f.widths[0], f.heights[0], f.pitches[0]);
                copyPlane(p.textures[1], w / 2, h / 2, f.planes[1], f.widths[1], f.heights[1], f.pitches[1]);
                copyPlane(p.textures[2], w / 2, h / 2, f.planes[2], f.widths[2], f.heights[2], f.pitches[2]);
                if (p.info.alpha) copyPlane(p.textures[3], w, h, f.planes[3], f.widths[3], f.heights[3], f.pitches[3]);
            }
            MovieKit::discardFrame(p.kitPlayer);
            p.stateFlags &= ~kStateRepositioning;
            p.info.currentFrame = int32_t(f.number);
        }
    }
    reposition(r);
    r.status = MovieStatus{p.phase,          p.info.width, p.info.height,      p.info.frameCount,
                           p.info.frameRate, p.info.alpha, p.info.currentFrame};
}

uint32_t frameFormat(const PlayerWork& p)
{
    if (!p.textures[0]) return kMovieFrameNone;
    if (!(p.stateFlags & kStateTextures)) return kMovieFrameRgb;
    return p.info.alpha ? kMovieFrameYuva : kMovieFrameYuv;
}

uint32_t fillFrameTextures(MovieRecord& r, MovieFrame* out)
{
    PlayerWork& p = r.player;
    const uint32_t format = frameFormat(p);
    if (format == kMovieFrameNone) return format;
    // Textures handed out live at least two more updates.
    p.releaseDelay = std::max(p.releaseDelay, kTextureDelayUpdates);
    if (out) {
        std::copy(std::begin(p.textures), std::end(p.textures), out->textures);
        out->format = format;
    }
    return format;
}

void builtInDraw(MovieRecord& r, const MovieFrame& frame)
{
    const Device* d = gLayer.device;
    if (!d) return;
    const float* display = r.display;
    const float targetW = d->renderTargetWidth ? float(d->renderTargetWidth()) : 0.0f;
    const float targetH = d->renderTargetHeight ? float(d->renderTargetHeight()) : 0.0f;
    float rect[4];
    rect[2] = display[2] >= 0.0f ? display[2] : targetW;
    rect[3] = display[3] >= 0.0f ? display[3] : targetH;
    rect[0] = display[0] >= 0.0f ? display[0] : (targetW - rect[2]) * 0.5f;
    rect[1] = display[1] >= 0.0f ? display[1] : (targetH - rect[3]) * 0.5f;
    if (frame.format == kMovieFrameYuv) {
        if (d->drawYuv) d->drawYuv(frame.textures, rect, display + 4);
    } else if (frame.format == kMovieFrameYuva) {
        if (d->drawYuva) d->drawYuva(frame.textures, rect, display + 4);
    } else if (frame.textures[0] && d->drawTexture) {
        d->drawTexture(frame.textures[0], rect);
    }
}

void releaseRecord(MovieRecord& r)
{
    PlayerWork& p = r.player;
    if (p.kitPlayer) {
        MovieKit::destroyPlayer(p.kitPlayer);
        p.kitPlayer = nullptr;
        if (!(p.flags & kFlagNotExclusive) && gLayer.exclusive > 0) --gLayer.exclusive;
    }
    if (p.readId) Hw::Dvd::cancelRead(p.readId);
    p.readId = 0;
    if (p.playerWork) Hw::deallocate(p.playerWork);
    if (p.playbackWork) Hw::deallocate(p.playbackWork);
    if (p.fileBuffer) Hw::deallocate(p.fileBuffer);
    p.playerWork = p.playbackWork = p.fileBuffer = nullptr;
    destroyTextures(p);
    p.phase = kPhaseNone;
    r.status.phase = kPhaseNone;
    if (p.stateFlags & kStateLibraryRef) {
        if (gLayer.libraryRefs > 0) --gLayer.libraryRefs;
        if (gLayer.config.onDemand && gLayer.libraryRefs == 0) endLibraries();
    }
    p.stateFlags = 0;
    r.id = 0;
    insertHead(gLayer.freeList, &r);
}

// ---- set-up ----------------------------------------------------------------------

uint32_t setUp(uint32_t source, const char* name, const void* memory, uint32_t size, const MoviePlayParams& params,
               Hw::cHeap* heap)
{
    if (!gLayer.initialized) return 0;
    if (source != kSourceMemory && (!name || std::strlen(name) >= kFileNameSize)) return 0;
    if (source == kSourceMemory && (!memory || size == 0)) return 0;
    MovieRecord* r = gLayer.freeList.head;
    if (!r) return 0;
    if (!heap) heap = &g_GlobalHeap;
    // Library reference first: a failure leaves the record free.
    if (gLayer.config.onDemand && gLayer.libraryRefs == 0 && !startLibraries()) return 0;
    ++gLayer.libraryRefs;
    unlink(gLayer.freeList, r);

    r->id = gLayer.nextId;
    gLayer.nextId = gLayer.nextId == 0xFFFFFFFFu ? 1 : gLayer.nextId + 1;
    r->status = MovieStatus{};
    r->status.currentFrame = -1;
    r->flags = params.flags;
    std::copy(std::begin(params.display), std::end(params.display), r->display);
    r->control = (params.flags & kFlagStartAtOnce) ? 0 : kControlHold;
    r->syncOffset = 0.0f;

    PlayerWork& p = r->player;
    std::memset(&p, 0, sizeof p);
    p.flags = params.flags;
    p.state = kCreate;
    p.stateFlags = kStateLibraryRef;
    p.phase = kPhaseRequested;
    p.targetFrame = -1;
    p.info.currentFrame = -1;
    p.source = source;
    p.heap = heap;
    if (name) std::strncpy(p.fileName, name, kFileNameSize - 1);
    p.memory = memory;
    p.memorySize = size;
    if (params.flags & kFlagStayAtEnd) p.stateFlags |= kStateStayAtEnd;
    if (params.flags & (kFlagDrawCallback | kFlagBuiltInDrawer)) p.stateFlags |= kStateTextures;

    sync(*r);
    append(gLayer.newList, r);
    return r->id;
}

void resetState()
{
    const Device* device = gLayer.device;
    auto* milliseconds = gLayer.milliseconds;
    gLayer = Layer{};
    gLayer.device = device;
    gLayer.milliseconds = milliseconds;
}

}  // namespace

void setDefaults(MovieLayerConfig& config) { config = MovieLayerConfig{}; }

bool initialize(const MovieLayerConfig& config)
{
    if (gLayer.initialized) return false;
    gLayer.config = config;
    gLayer.language = int32_t(Hw::platformSettings().language);
    std::fill(std::begin(gLayer.timers), std::end(gLayer.timers), PauseTimer{});
    if (!config.onDemand && !startLibraries()) return false;
    const uint64_t count = uint64_t(config.recordsA) + config.recordsB;
    const uint64_t bytes = count * sizeof(MovieRecord);
    void* block = count && bytes <= 0xFFFFFFFFu ? allocate(kMovieAllocRecords, uint32_t(bytes)) : nullptr;
    if (!block) {
        endLibraries();
        return false;
    }
    gLayer.pool = static_cast<MovieRecord*>(block);
    gLayer.poolSize = uint32_t(count);
    gLayer.freeList = gLayer.newList = gLayer.activeList = RecordList{};
    for (uint32_t i = 0; i < gLayer.poolSize; ++i) {
        MovieRecord* r = new (&gLayer.pool[i]) MovieRecord{};
        append(gLayer.freeList, r);
    }
    gLayer.initialized = true;
    return true;
}

const MovieLayerConfig& configuration() { return gLayer.config; }

bool isInitialized() { return gLayer.initialized; }

void setLanguage(int32_t language)
{
    gLayer.language = language == -1 ? int32_t(Hw::platformSettings().language) : language;
}

int32_t getLanguage() { return gLayer.language; }

uint32_t playFile(const char* name, const MoviePlayParams& params, Hw::cHeap* heap)
{
    return setUp(kSourceFile, name, nullptr, 0, params, heap);
}

uint32_t playFileBuffered(const char* name, const MoviePlayParams& params, Hw::cHeap* heap)
{
    return setUp(kSourceFileRead, name, nullptr, 0, params, heap);
}

uint32_t playMemory(const void* address, uint32_t size, const MoviePlayParams& params, Hw::cHeap* heap)
{
    return setUp(kSourceMemory, nullptr, address, size, params, heap);
}

void hold(uint32_t id)
{
    forEachInUse(id, [](MovieRecord& r) { r.control |= kControlHold; });
}

void release(uint32_t id)
{
    forEachInUse(id, [](MovieRecord& r) { r.control |= kControlRelease; });
}

bool setPauseTimer(uint32_t id, uint32_t pause, float seconds)
{
    if (id == 0) return false;
    for (const PauseTimer& t : gLayer.timers)
        if (t.id == id) return false;
    for (PauseTimer& t : gLayer.timers) {
        if (t.id != 0) continue;
        const double ms = std::isnan(seconds) ? 0.0 : std::clamp(double(seconds) * 1000.0, 0.0, double(0xFFFFFFFFu));
        t = PauseTimer{id, pause, uint32_t(ms), nowMs()};
        return true;
    }
    return false;
}

void setSyncOffset(uint32_t id, float offset)
{
    if (MovieRecord* r = find(id)) r->syncOffset = offset;
}

uint32_t getPhase(uint32_t id)
{
    const MovieRecord* r = find(id);
    return r ? r->status.phase : kPhaseNone;
}

bool isPaused(uint32_t id)
{
    const MovieRecord* r = find(id);
    return r && (r->control & kControlPaused);
}

const MovieStatus* getStatus(uint32_t id)
{
    const MovieRecord* r = find(id);
    return r ? &r->status : nullptr;
}

int32_t getFrameNumber(uint32_t id)
{
    const MovieRecord* r = find(id);
    return r ? r->status.currentFrame : -1;
}

uint32_t getFrameTextures(uint32_t id, MovieFrame* out)
{
    MovieRecord* r = find(id);
    return r ? fillFrameTextures(*r, out) : kMovieFrameNone;
}

void setVolumeDb(float db) { gLayer.volume = float(std::pow(10.0, double(db) / 20.0)); }
void setSecondVolumeDb(float db) { gLayer.secondVolume = float(std::pow(10.0, double(db) / 20.0)); }
float getVolume() { return gLayer.volume; }
float getSecondVolume() { return gLayer.secondVolume; }

bool isIdle() { return !gLayer.newList.head && !gLayer.activeList.head; }

void drawPass()
{
    while (MovieRecord* r = gLayer.newList.head) {
        unlink(gLayer.newList, r);
        append(gLayer.activeList, r);
    }
    for (MovieRecord* r = gLayer.activeList.head; r; r = r->next) sync(*r);
    for (MovieRecord* r = gLayer.activeList.head; r; r = r->next) {
        if (r->control & kControlRelease) continue;
        const uint32_t phase = r->status.phase;
        if (phase != kPhasePlaying && phase != kPhaseEnded) continue;
        // Flag 2 hands the frame to the draw callback; without a callback,
        // flag 31 still draws it with the built-in drawer.
        const bool callback = (r->flags & kFlagDrawCallback) && gLayer.config.draw;
        const bool builtIn = !callback && (r->flags & kFlagBuiltInDrawer);
        if (!callback && !builtIn) continue;
        MovieFrame frame{};
        frame.width = r->status.width;
        frame.height = r->status.height;
        frame.frameCount = r->status.frameCount;
        frame.frameRate = r->status.frameRate;
        frame.alpha = r->status.alpha;
        fillFrameTextures(*r, &frame);
        std::copy(std::begin(r->display), std::end(r->display), frame.display);
        if (callback)
            gLayer.config.draw(&frame);
        else
            builtInDraw(*r, frame);
    }
    for (MovieRecord* r = gLayer.activeList.head; r;) {
        MovieRecord* next = r->next;
        if (r->player.state == kIdle) {
            unlink(gLayer.activeList, r);
            releaseRecord(*r);
        }
        r = next;
    }
}

void update()
{
    const uint32_t now = nowMs();
    for (PauseTimer& t : gLayer.timers) {
        if (t.id == 0 || now - t.startMs < t.durationMs) continue;
        if (MovieRecord* r = find(t.id)) {
            if (t.pause)
                r->control |= kControlPaused;
            else
                r->control &= ~kControlPaused;
        }
        t = PauseTimer{};
    }
    if (gLayer.librariesUp) MovieKit::executeMain();
    for (MovieRecord* r = gLayer.activeList.head; r; r = r->next) stepPlayer(*r);
}

void stopAll()
{
    release(0);
    while (!isIdle()) {
        drawPass();
        update();
        // The players' threads wind down in their own time.
        if (!isIdle()) platform::sleepMs(1);
    }
}

void shutdown()
{
    if (!gLayer.initialized) return;
    stopAll();
    freeBlock(kMovieAllocRecords, gLayer.pool);
    gLayer.pool = nullptr;
    if (!gLayer.config.onDemand) endLibraries();
    resetState();
}

void setDevice(const Device* device) { gLayer.device = device; }

uint32_t libraryReferences() { return gLayer.libraryRefs; }
bool librariesInitialized() { return gLayer.librariesUp; }
uint32_t exclusivePlayers() { return gLayer.exclusive; }

uint32_t recordsInUse()
{
    uint32_t n = 0;
    for (RecordList* list : {&gLayer.newList, &gLayer.activeList})
        for (MovieRecord* r = list->head; r; r = r->next) ++n;
    return n;
}

void setMillisecondsForTest(uint32_t (*milliseconds)()) { gLayer.milliseconds = milliseconds; }

}  // namespace MovieLayer
