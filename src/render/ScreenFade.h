#pragma once
// Screen fades: a fade runs from a start colour to an end colour (ARGB;
// black 0xFF000000, clear 0) over a number of frames and is polled for its
// end. The fades advance once per scene frame (the screen-filter owner's
// frame step). Thin until the screen-filter manager draws them.
#include <cstdint>

class cFilter {
public:
    static constexpr uint32_t kBlack = 0xFF000000u;
    static constexpr uint32_t kClear = 0;
    static constexpr uint32_t kCapacity = 8;

    struct Fade {
        uint32_t handle = 0;
        uint32_t from = 0;
        uint32_t to = 0;
        uint32_t frames = 0;
        uint32_t elapsed = 0;
    };

    // Starts a fade and returns its handle (never 0); 0 when all fades are
    // taken.
    static uint32_t request(uint32_t from, uint32_t to, uint32_t frames);
    // The fade has run its frames; a handle of no fade (0, or removed) has.
    static bool isFinished(uint32_t handle);
    // Removes the fade; null when there was none.
    static void* remove(uint32_t handle);
    // One frame of every fade.
    static void step();
    // Drops every fade.
    static void clearAll();

    // What the screen shows: the newest fade's colour at its frame, or clear.
    static uint32_t currentColour();
    static bool find(uint32_t handle, Fade* out);
    static uint32_t activeCount();
};
