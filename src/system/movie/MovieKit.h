#pragma once
// The movie kit under the movie player layer. Two libraries, started with
// work memory that the layer hands in: the sound library (the audio output
// and a pool of voices) and the movie library (a table of players). A player
// plays one movie: a thread of its own reads it through the file layer (or
// from memory), decodes it ahead into a ring of frames kept in the playback
// work memory, and feeds its sound tracks to voices. Control, status and
// frame access belong to the main thread; the movie's clock runs on the
// monotonic clock while the player plays and stands still while it is
// paused.
#include <cstdint>

namespace MovieKit {

// Player status as the kit reports it.
enum Status : uint32_t {
    kStatusStopped = 0,
    kStatusDecodingHeader = 1,
    kStatusHeaderReady = 2,
    kStatusPreparing = 3,
    kStatusReady = 4,
    kStatusPlaying = 5,
    kStatusEnded = 6,
    kStatusError = 7,     // the movie could not be read or decoded
    kStatusStopping = 8,  // stop asked; the player's thread is still winding down
};

// The sound library's start-up values, as the layer passes them. counts[2]
// is the number of voices.
struct SoundConfig {
    float values[2] = {60.0f, 2400.0f};
    uint32_t limits[4] = {16, 16, 16, 16};
    uint32_t counts[3] = {32, 32, 8};
};

uint32_t soundWorkSize(const SoundConfig& config);
// Starts the audio output (silent when there is no device). False when the
// work memory is missing or too small, or the library is running already.
bool initializeSound(const SoundConfig& config, void* work, uint32_t size);
uint32_t movieWorkSize(uint32_t players);
// False when the work memory is missing or too small, players is 0, or the
// library is running already.
bool initializeMovie(uint32_t players, void* work, uint32_t size);
// Finalises both libraries: players still alive are destroyed, the voices
// are released and the audio output is stopped. The work memory can then be
// freed.
void finalize();
bool isInitialized();
// The per-frame execution: players whose first frames are decoded and that
// were asked to start begin to play.
void executeMain();
uint32_t livePlayers();
uint32_t voicesInUse();

struct Info {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    float frameRate = 0.0f;
    uint32_t alpha = 0;  // 1 when the movie has an alpha plane
};

// A decoded frame: Y, U, V and (with alpha) A planes, each widths[i] x
// heights[i] bytes with rows pitches[i] apart.
struct Frame {
    uint32_t number = 0;
    const uint8_t* planes[4] = {};
    uint32_t pitches[4] = {};
    uint32_t widths[4] = {};
    uint32_t heights[4] = {};
};

using AllocateFn = void* (*)(uint32_t kind, uint32_t size);
using FreeFn = void (*)(uint32_t kind, void* block);

struct Player;

uint32_t playerWorkSize();
// A player in the work memory (32-byte aligned, playerWorkSize bytes); null
// when the movie library is not running, all its players are taken or the
// memory does not fit.
Player* createPlayer(void* work, uint32_t size);
// Stops the player's thread and waits for it, releases its voices and
// metadata memory and frees its table entry. The work memory can then be
// freed.
void destroyPlayer(Player* player);

void setLoop(Player* player, bool on);
// Memory for the movie's metadata text (allocation kind 4).
void setMetadataAllocator(Player* player, AllocateFn allocate, FreeFn free);
// The metadata text ("key=value" lines), once the header is read with an
// allocator installed; null otherwise.
const char* metadata(const Player* player);
// How far ahead the sound is fed, in seconds.
void setBufferingTime(Player* player, float seconds);
float bufferingTime(const Player* player);

// The movie to play: a name of the file layer (its source is looked up now)
// or a block of memory that must outlive the playback. False when the file
// does not exist or the name is too long.
bool setFile(Player* player, const char* name);
void setData(Player* player, const void* data, uint32_t size);
// Starts the player's thread on the movie; the status goes to 1 and then 2
// (or 7 when the movie cannot be read).
void decodeHeader(Player* player);
Status status(Player* player);
// The movie's information, once the header is read.
bool getInfo(const Player* player, Info* out);

// The playback work: the frame ring, from the movie's information.
uint32_t playbackWorkSize(const Player* player);
bool hasPlaybackWork(const Player* player);
// False when the memory is too small (it is then not used).
bool setPlaybackWork(Player* player, void* work, uint32_t size);

// Before prepare or start: the frame to begin with.
void seek(Player* player, uint32_t frame);
void prepare(Player* player);
void start(Player* player);
void pause(Player* player, bool on);
bool isPaused(const Player* player);
void stop(Player* player);
// Volume factors: 0 the movie's first sound track, 1 its second.
float getVolume(const Player* player, int which);
void setVolume(Player* player, int which, float volume);

// The frame that is due on the movie's clock (older ones are dropped); it
// stays valid until discardFrame. False while playing has not begun or no
// frame is due yet.
bool takeFrame(Player* player, Frame* out);
void discardFrame(Player* player);
// Seconds on the movie's clock.
double position(const Player* player);

// Test hook: the clock movies play by, in nanoseconds; null restores the
// monotonic clock.
using ClockFn = uint64_t (*)();
void setClockForTest(ClockFn clock);

}  // namespace MovieKit
