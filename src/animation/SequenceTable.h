#pragma once
// The sequence table of an animation unit: the sequence data of its
// motions (24 entries, null = free), the layer mask and the effect tag.
// Play nodes keep its address; a node's sequence data live in the entries
// it attached until the node is released.
#include <cstdint>
#include <cstring>

namespace Animation {

class SequenceData;

struct SequenceTable {
    static constexpr int kCount = 24;

    SequenceData* entries[kCount] = {};
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t effectTag = 0;

    // The first used entry whose sequence has that name; -1 when none.
    int32_t findByName(const char* name) const;
    // The entry of a slot 0-23; null otherwise.
    SequenceData* getSlot(int32_t slot) const { return slot >= 0 && slot < kCount ? entries[slot] : nullptr; }
    // The first free entry; -1 for an empty name or a full table.
    int32_t firstFree(const char* name) const
    {
        if (!name || !*name) return -1;
        for (int32_t i = 0; i < kCount; ++i)
            if (!entries[i]) return i;
        return -1;
    }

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
