#pragma once
// Sound events posted by game objects. Thin until the sound kit layer
// exists: a post is given a handle and kept in a short log (the last 256
// posts and stops) that the sound front end will read; nothing is played.
#include <cstdint>
#include <string>
#include <vector>

#include "sound/SoundGame.h"
#include "system/math/Types.h"

class cObj;

namespace Sound {

struct PostedEvent {
    std::string name;
    const cObj* emitter = nullptr;  // null: at a position
    Hw::cVec4 position{};
    uint32_t handle = 0;
    // 0 for a post; for a stop, 1 and its fade time.
    uint32_t stopped = 0;
    float fade = 0.0f;
};

// Posts the named event with the object as emitter; the handle of the post.
uint32_t postEventAt(const char* name, const cObj* emitter, int32_t bone, uint32_t flags);
// Posts the named event at a world position; the handle of the post.
uint32_t postEventAtEx(const char* name, const Hw::cVec4& position);
// Stopping a handle (Sound::stopHandle, SoundGame.h) logs the stop here.
// The log of posts and stops, oldest first, emptied by the call.
std::vector<PostedEvent> takePostedEvents();

}  // namespace Sound
