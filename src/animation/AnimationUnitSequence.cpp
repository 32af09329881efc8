// The unit's sequence queries, the sequence effect controllers, the
// dominant motion and the motion camera.
#include <cmath>

#include "animation/AnimationActor.h"
#include "animation/AnimationUnit.h"

namespace {

using Animation::SequenceData;
using Animation::Motion::Node;

// Calls f(data, time) for every table entry whose node is not muted.
template <class F>
void forActiveSequences(const Animation::SequenceTable& table, F f)
{
    for (SequenceData* data : table.entries) {
        if (!data) continue;
        Node* owner = data->getOwner();
        if (!owner || owner->testFlags(Node::kFlagMuted)) continue;
        f(*data, owner->getFrame());
    }
}

}  // namespace

uint32_t AnimationUnit::getSequenceFlags(int32_t which) const
{
    uint32_t flags = 0;
    const uint32_t mask = sequenceTable.layerMask;
    forActiveSequences(sequenceTable, [&](SequenceData& d, float time) { flags |= d.getFlags(which, time, mask); });
    return flags;
}

int32_t AnimationUnit::getSequenceFreeArgs(uint16_t* out, int32_t capacity, int32_t index) const
{
    int32_t n = 0;
    const uint32_t mask = sequenceTable.layerMask;
    forActiveSequences(sequenceTable, [&](SequenceData& d, float time) {
        if (n < capacity) n += d.getFreeArgs(out + n, capacity - n, index, time, mask);
    });
    return n;
}

int32_t AnimationUnit::getSequenceAttacks(const Animation::SequenceAttackData** out, int32_t capacity)
{
    int32_t n = 0;
    const uint32_t mask = sequenceTable.layerMask;
    forActiveSequences(sequenceTable, [&](SequenceData& d, float time) {
        if (n < capacity) n += d.getAttacks(out + n, capacity - n, time, mask);
    });
    return n;
}

int32_t AnimationUnit::collectSequenceEntries(Animation::SequenceAttackData* out, int32_t max)
{
    if (!out || max <= 0) return 0;
    const Animation::SequenceAttackData* found[SequenceData::kMaxIndexed];
    int32_t n = 0;
    const uint32_t mask = sequenceTable.layerMask;
    forActiveSequences(sequenceTable, [&](SequenceData& d, float time) {
        if (n >= max) return;
        const int32_t room = max - n < SequenceData::kMaxIndexed ? max - n : SequenceData::kMaxIndexed;
        const int32_t got = d.getAttacks(found, room, time, mask);
        for (int32_t i = 0; i < got; ++i) out[n++] = *found[i];
    });
    return n;
}

const char* AnimationUnit::getDominantMotionName() const
{
    // The motion file layout keeps no name of its own: the node's name
    // names the motion.
    const Animation::Motion::MotionPlayer* best = nullptr;
    float bestProduct = -1.0f;
    for (const auto* p = pose.getList(0).head; p; p = p->next) {
        const float product = p->weight * p->fader.weight;
        if (product > bestProduct) {
            bestProduct = product;
            best = p;
        }
    }
    return best && best->node ? best->node->getName() : nullptr;
}

void AnimationUnit::MotionCamera::update(Context* context)
{
    const Animation::PoseContext* pose = context ? context->pose : nullptr;
    if (!pose || !pose->hasPlayers()) return;
    const auto& s = AnimationActor::services();
    if ((mode & kActive) && !(mode & kHold)) {
        float sample[14];
        if (pose->sampleCamera(sample)) {
            if (s.requestMotionCamera)
                s.requestMotionCamera(sample, sample + 4, sample + 8, sample[12], sample[13], model, -1);
        } else if (endRule == 1) {
            mode = 0;
        }
    }
    if ((mode & kCut) && s.requestMotionCameraCut) s.requestMotionCameraCut();
    if (endRule == 0) mode = 0;
}

namespace Animation::Motion {

void* Unit::getSequenceEffectController(int32_t id, uint32_t controlType) const
{
    Node* node = getNode(id);
    if (!node || !kindCast<NodeSequence>(node) || node->isStopped()) return nullptr;
    SequenceEffectHolder* holder = node->useEffectHolder();
    return holder ? holder->getController(controlType) : nullptr;
}

void Unit::stopSequenceEffects(int32_t group)
{
    for (SequenceEffectHolder* holder : effectHolders_) {
        if (!holder) continue;
        if (group == 0)
            holder->stopAll();
        else
            holder->stopGroup(group);
    }
}

bool Unit::isSequenceEffectIdle() const
{
    for (const SequenceEffectHolder* holder : effectHolders_)
        if (holder && !holder->isIdle()) return false;
    return true;
}

}  // namespace Animation::Motion
