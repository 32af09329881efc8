#pragma once
// The movie player layer: a small pool of movie records, each driving one
// player of the movie kit through a state machine of its own. Decoded frames
// go into lockable textures of the graphics device (Y, U, V and A planes),
// which are handed to a draw callback, drawn by the built-in drawer or
// fetched by callers. Callers know a movie by the id that the play call
// returns: they hold it, pause and resume it after a delay, shift its
// position, release it and ask for its phase, size, frame rate and frame.
//
// The main loop runs drawPass and then update once per frame; the other
// operations come from the game's tasks, which never run beside the main
// loop. There are no locks.
#include <cstdint>

namespace Hw {
class cHeap;
class cLockableTexture;
}  // namespace Hw

struct MovieFrame;

using MovieAllocateFn = void* (*)(uint32_t kind, uint32_t size);
using MovieFreeFn = void (*)(uint32_t kind, void* block);
using MovieDrawFn = void (*)(const MovieFrame* frame);

// Allocation kinds of the configuration's allocate callback.
enum MovieAllocKind : uint32_t {
    kMovieAllocSound = 0,     // sound library work
    kMovieAllocMovie = 2,     // movie library work
    kMovieAllocRecords = 3,   // the record pool
    kMovieAllocMetadata = 4,  // movie metadata work
};

struct MovieLayerConfig {
    // 0: the kit libraries start with initialize and stay until shutdown;
    // otherwise they start with the first record and end with the last.
    uint32_t onDemand = 0;
    // The pool holds recordsA + recordsB records; the kit is sized for
    // recordsA + 2 x recordsB players.
    uint32_t recordsA = 1;
    uint32_t recordsB = 1;
    uint32_t unused[3] = {1, 2, 0xC00000};
    MovieAllocateFn allocate = nullptr;
    MovieFreeFn free = nullptr;
    MovieDrawFn draw = nullptr;
};

// A record's status words, copied from its player at every draw pass.
struct MovieStatus {
    uint32_t phase;
    uint32_t width;
    uint32_t height;
    uint32_t frameCount;
    float frameRate;
    uint32_t alpha;
    int32_t currentFrame;
};

// Display floats: the screen rectangle x, y, width, height (negative: the
// default) and the texture coordinates (u, v) of the corners top-left,
// top-right, bottom-left, bottom-right.
inline constexpr int kMovieDisplayFloats = 12;

struct MoviePlayParams {
    float display[kMovieDisplayFloats] = {-1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0.0f,
                                          1.0f,  0.0f,  0.0f,  1.0f,  1.0f, 1.0f};
    uint32_t flags = 0;
    char secondName[64] = {};  // copied, never read
};

// Frame formats.
enum MovieFrameFormat : uint32_t {
    kMovieFrameNone = 0,
    kMovieFrameRgb = 1,   // one texture
    kMovieFrameYuv = 2,   // Y, U and V planes
    kMovieFrameYuva = 3,  // Y, U, V and A planes
};

// What the draw callback gets.
struct MovieFrame {
    uint32_t width;
    uint32_t height;
    uint32_t frameCount;
    float frameRate;
    uint32_t alpha;
    Hw::cLockableTexture* textures[4];  // Y, U, V, A
    uint32_t format;
    float display[kMovieDisplayFloats];
};

namespace MovieLayer {

// Phases as callers see them.
enum Phase : uint32_t {
    kPhaseNone = 0,
    kPhaseRequested = 1,
    kPhaseReady = 2,
    kPhasePlaying = 3,
    kPhaseEnded = 4,
    kPhaseStopping = 5,
};

// Request flags of the play parameters.
inline constexpr uint32_t kFlagStartAtOnce = 1u << 0;
inline constexpr uint32_t kFlagStayAtEnd = 1u << 1;  // also: do not wait for exclusive players
inline constexpr uint32_t kFlagDrawCallback = 1u << 2;
inline constexpr uint32_t kFlagLoop = 1u << 3;
inline constexpr uint32_t kFlagNotExclusive = 1u << 4;
inline constexpr uint32_t kFlagMetadata = 1u << 30;
inline constexpr uint32_t kFlagBuiltInDrawer = 1u << 31;

// Control bits of a record.
inline constexpr uint32_t kControlHold = 1u << 0;
inline constexpr uint32_t kControlPaused = 1u << 1;
inline constexpr uint32_t kControlRelease = 1u << 2;

// Characters of a movie file name, the terminator included. A longer name
// is refused rather than cut.
inline constexpr uint32_t kFileNameSize = 64;
inline constexpr uint32_t kPauseTimers = 4;

void setDefaults(MovieLayerConfig& config);
// Copies the configuration, sets the language to the platform's, clears the
// pause timers, starts the kit libraries when onDemand is 0 and sets the
// records up. False when the records or the libraries cannot be had, or the
// layer is running already.
bool initialize(const MovieLayerConfig& config);
bool isInitialized();
// The configuration initialize copied.
const MovieLayerConfig& configuration();
// -1: the platform's default language.
void setLanguage(int32_t language);
int32_t getLanguage();

// Returns the movie id, or 0 when no record is free, the name does not fit
// or the set-up fails. A null heap means "GLOBAL".
uint32_t playFile(const char* name, const MoviePlayParams& params, Hw::cHeap* heap);
// As playFile, but the whole file is first read into a buffer of the heap
// (4096-byte aligned) and played from memory.
uint32_t playFileBuffered(const char* name, const MoviePlayParams& params, Hw::cHeap* heap);
// Plays memory that stays valid until the movie is released.
uint32_t playMemory(const void* address, uint32_t size, const MoviePlayParams& params, Hw::cHeap* heap);

// Id 0: every record in use.
void hold(uint32_t id);
void release(uint32_t id);
// After `seconds` the movie's pause bit is set (pause non-zero) or cleared.
// False, and nothing changes, when a request for the id is pending already
// or all four timers are taken.
bool setPauseTimer(uint32_t id, uint32_t pause, float seconds);
void setSyncOffset(uint32_t id, float offset);

uint32_t getPhase(uint32_t id);
bool isPaused(uint32_t id);
const MovieStatus* getStatus(uint32_t id);
int32_t getFrameNumber(uint32_t id);
// Fills the texture part of a frame record; the format (0 when no record
// has the id or it has no frame textures).
uint32_t getFrameTextures(uint32_t id, MovieFrame* out);

// factor = 10^(dB / 20).
void setVolumeDb(float db);
void setSecondVolumeDb(float db);
float getVolume();
float getSecondVolume();

bool isIdle();
void drawPass();
void update();
// Asks every record to stop and runs drawPass and update until none is left.
void stopAll();
// stopAll, frees the records (and their textures), ends the kit libraries
// when onDemand is 0 and clears the pause timers.
void shutdown();

// What the layer uses of the graphics device; installed by the device layer
// when the device is created. Without it, frame textures cannot be made.
struct Device {
    // Format 3: a plane of a planar frame; 2: an RGB frame. Null on failure.
    Hw::cLockableTexture* (*createTexture)(uint32_t width, uint32_t height, uint32_t format);
    void (*destroyTexture)(Hw::cLockableTexture* texture);
    // Locks for writing: the memory and its row pitch; false on failure.
    bool (*lockTexture)(Hw::cLockableTexture* texture, void** bits, uint32_t* pitch);
    void (*unlockTexture)(Hw::cLockableTexture* texture);
    bool (*isWaitingForReset)();
    int32_t (*renderTargetWidth)();
    int32_t (*renderTargetHeight)();
    // A screen rectangle {x, y, width, height} drawn from a Y/U/V or a
    // Y/U/V/A texture set with the corners' texture coordinates, or from one
    // texture at full coordinates.
    void (*drawYuv)(Hw::cLockableTexture* const planes[3], const float rect[4], const float uv[8]);
    void (*drawYuva)(Hw::cLockableTexture* const planes[4], const float rect[4], const float uv[8]);
    void (*drawTexture)(Hw::cLockableTexture* texture, const float rect[4]);
};
void setDevice(const Device* device);

// Diagnostics and tests.
uint32_t libraryReferences();
bool librariesInitialized();
uint32_t exclusivePlayers();
uint32_t recordsInUse();
// The millisecond timer of the pause timers; null restores Hw::getMilliseconds.
void setMillisecondsForTest(uint32_t (*milliseconds)());

}  // namespace MovieLayer
