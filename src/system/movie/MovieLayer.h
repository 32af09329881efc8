#pragma once
// The movie player layer. Thin until movie playback exists.
#include <cstdint>

namespace MovieLayer {
using AllocFn = void* (*)(uint32_t kind, uint32_t size);
using FreeFn = void (*)(uint32_t kind, void* block);
struct Params {
    uint32_t flags[3] = {0, 1, 1};
    uint32_t further = 1;
    uint32_t players = 2;
    uint32_t bufferSize = 0xC00000;
    AllocFn alloc = nullptr;
    FreeFn free = nullptr;
    void (*render)() = nullptr;
};
void setDefaults(Params& params);
bool initialize(const Params& params);
void shutdown();
void update();
// Asks every player to stop; true once none is playing.
void stopAll();
bool allStopped();
}  // namespace MovieLayer
