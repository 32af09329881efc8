#pragma once
// The scene's queue of shape queries that motion sequences ask for (an
// attack window of kind 0 names a shape, not a battle collision). Thin
// until the game-work managers exist: it keeps what was posted; nothing
// runs the queries yet.
#include <cstdint>

#include "animation/SequenceData.h"
#include "behavior/EntityHandle.h"
#include "system/thread/CriticalSection.h"

class ShapeQueryQueue {
public:
    static constexpr uint32_t kCapacity = 128;

    struct Query {
        EntityHandle owner;
        int32_t priority = 0;
        int16_t part = -1;
        uint8_t shape = 0;
        float offset[3] = {};
        float angles[3] = {};
        float size[3] = {};
    };

    static ShapeQueryQueue& instance();

    // Appends a query built from the entry under the queue's lock; false
    // (nothing kept) when the queue is full.
    static bool post(EntityHandle owner, const Animation::SequenceAttackData& entry, int32_t priority);

    uint32_t count() const { return count_; }
    const Query& at(uint32_t i) const { return queries_[i]; }
    void clear();

private:
    ShapeQueryQueue() { lock_.initialize(); }

    Hw::cCriticalSection lock_;
    Query queries_[kCapacity];
    uint32_t count_ = 0;
};
