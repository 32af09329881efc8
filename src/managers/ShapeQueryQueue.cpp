#include "managers/ShapeQueryQueue.h"

#include <cstring>

ShapeQueryQueue& ShapeQueryQueue::instance()
{
    static ShapeQueryQueue queue;
    return queue;
}

bool ShapeQueryQueue::post(EntityHandle owner, const Animation::SequenceAttackData& entry, int32_t priority)
{
    ShapeQueryQueue& q = instance();
    q.lock_.lock();
    const bool ok = q.count_ < kCapacity;
    if (ok) {
        Query& query = q.queries_[q.count_++];
        query.owner = owner;
        query.priority = priority;
        query.part = entry.partsNo;
        query.shape = entry.shape;
        std::memcpy(query.offset, entry.offset, sizeof query.offset);
        std::memcpy(query.angles, entry.rot, sizeof query.angles);
        std::memcpy(query.size, entry.size, sizeof query.size);
    }
    q.lock_.unlock();
    return ok;
}

void ShapeQueryQueue::clear()
{
    lock_.lock();
    count_ = 0;
    lock_.unlock();
}
