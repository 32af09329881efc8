#pragma once
// The animation map of an object: its entries turn an animation-map id (a
// small number the actor class chooses) into a motion and its default
// playback settings. Looked up linearly by id.
#include <cstdint>

struct AnimationMapEntry {
    int32_t id = -1;
    uint32_t loop = 0;
    char motion[20] = {};    // zero-terminated motion name
    float eventStart = 0.0f;   // frames
    float eventLength = 0.0f;  // frames
    float interpolation = 0.0f;
    float startFrame = 0.0f;
    uint32_t flagA = 0;  // playback flag 0x10000
    uint32_t flagB = 0;  // playback flag 0x20000
    uint32_t flagC = 0;  // playback flag 64
};

class AnimationMap {
public:
    AnimationMap() = default;
    AnimationMap(const AnimationMapEntry* entries, uint32_t count) : entries_(entries), count_(count) {}

    // The entry of an id; null when the map has none.
    const AnimationMapEntry* find(int32_t id) const
    {
        for (uint32_t i = 0; i < count_; ++i)
            if (entries_[i].id == id) return &entries_[i];
        return nullptr;
    }
    // The entry's motion name; null for an id without entry.
    const char* getMotionName(int32_t id) const
    {
        const AnimationMapEntry* e = find(id);
        return e != nullptr ? e->motion : nullptr;
    }
    // The event window in seconds; 0 for an id without entry.
    float getEventStart(int32_t id) const
    {
        const AnimationMapEntry* e = find(id);
        return e != nullptr ? e->eventStart * 0.016666668f : 0.0f;
    }
    float getEventLength(int32_t id) const
    {
        const AnimationMapEntry* e = find(id);
        return e != nullptr ? e->eventLength * 0.016666668f : 0.0f;
    }
    uint32_t size() const { return count_; }

private:
    const AnimationMapEntry* entries_ = nullptr;
    uint32_t count_ = 0;
};
