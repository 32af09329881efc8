#pragma once
// An actor's animation map: entries looked up by their animation-map id,
// each naming a motion and its event window. Thin until the stage services
// read the maps from the actors' packages: the store and the entry
// accessors actors use.
#include <cstdint>

class AnimationMap {
public:
    // One entry: nine words (the id, a word, the motion name (20 bytes from
    // the third word on), the event start and length in frames), then the
    // default playback settings: whether the motion loops, the
    // interpolation, the start frame and three playback flags (the start
    // flags 0x10000, 0x20000 and 64).
    struct Unit {
        int32_t id = -1;
        uint32_t word1 = 0;
        char motionName[20] = {};
        float eventStart = -1.0f;  // frames
        float eventLength = 0.0f;  // frames
        uint32_t loop = 0;
        float interpolation = 0.0f;
        float startFrame = 0.0f;
        uint32_t flagA = 0;
        uint32_t flagB = 0;
        uint32_t flagC = 0;
    };
    static_assert(sizeof(Unit) == 60);

    AnimationMap(const Unit* units, uint32_t count) : units_(units), count_(count) {}

    const Unit* find(int32_t id) const;
    // The entry's motion name; null without entry.
    const char* getMotionName(int32_t id) const;
    // The event start and length in seconds (frames x 1/60); 0.0 without
    // entry.
    float getEventStart(int32_t id) const;
    float getEventLength(int32_t id) const;

private:
    const Unit* units_;
    uint32_t count_;
};
