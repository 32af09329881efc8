#pragma once
// The sequence table of an animation unit: the sequence data of its
// motions (24 entries, null = free), the layer mask and the effect tag.
// Play nodes keep its address. Nothing fills the entries until motion
// sequence files are read.
#include <cstdint>

namespace Animation {

class SequenceData;

struct SequenceTable {
    static constexpr int kCount = 24;

    SequenceData* entries[kCount] = {};
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t effectTag = 0;

    // Every entry free, all layers on, no effect tag.
    void reset()
    {
        for (auto*& e : entries) e = nullptr;
        layerMask = 0xFFFFFFFFu;
        effectTag = 0;
    }
    // Gives the entries up.
    void release() { reset(); }
};

}  // namespace Animation
