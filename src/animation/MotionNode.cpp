#include "animation/MotionNode.h"

#include <new>

#include <cstdio>
#include <cstring>

#include "animation/NodePool.h"
#include "system/file/ErrorLog.h"
#include "system/time/SlowRate.h"

namespace Animation {
namespace Motion {

const TypeRecord Node::kType{nullptr, "Animation::Motion::Node"};

// ---------------------------------------------------------------- node

Node::Node() = default;

const TypeRecord* Node::getTypeInfo() const { return &kType; }

Node::~Node()
{
    // A node is released before it is deleted; a listener that is still
    // attached is let go rather than left pointing at freed memory.
    NodeListener::detachAll(listeners_);
}

float Node::globalTimeStep()
{
    const cSlowRateUnitPool* pool = SlowRate::getPool();
    const float rate = pool ? pool->channels().get(0) : 1.0f;
    return rate * (1.0f / 60.0f);
}

void Node::update(float dt, float syncLength)
{
    dt = stepFor(dt);
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->update(dt, syncLength);
}

bool Node::isFinished()
{
    for (Node* c = firstChild(); c; c = c->nextSibling())
        if (!c->isFinished()) return false;
    return true;
}

void Node::release()
{
    NodeListener::detachAll(listeners_);
    while (Node* c = firstChild()) NodePool::instance().destroy(c);
    if (effectHolder_) dropEffectHolder();
}

void Node::setFlags(uint32_t mask, bool set)
{
    flags_ = set ? (flags_ | mask) : (flags_ & ~mask);
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->setFlags(mask, set);
}

void Node::stop(Entity* context, float fadeTime)
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->stop(context, fadeTime);
    if (effectHolder_) dropEffectHolder();
    stopped_ = 1;
}

void Node::setFadeTime(float time)
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->setFadeTime(time);
}

bool Node::isEnd()
{
    for (Node* c = firstChild(); c; c = c->nextSibling())
        if (!c->isEnd()) return false;
    return true;
}

void Node::setPartFilter(const int16_t* parts, uint32_t count)
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->setPartFilter(parts, count);
}

void Node::setPartFilterExcluded(const int16_t* parts, uint32_t count)
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->setPartFilterExcluded(parts, count);
}

void Node::getSyncLength(float* length, float* weight)
{
    float sumWeight = 0.0f, sumWeighted = 0.0f, sumLength = 0.0f;
    int count = 0;
    for (Node* c = firstChild(); c; c = c->nextSibling()) {
        float l = 0.0f, w = 0.0f;
        c->getSyncLength(&l, &w);
        sumWeight += w;
        sumWeighted += l * w;
        sumLength += l;
        ++count;
    }
    if (sumWeight > kWeightEpsilon) {
        *length = sumWeighted / sumWeight;
        *weight = sumWeight;
    } else if (count > 0) {
        *length = sumLength / static_cast<float>(count);
        *weight = 0.0f;
    } else {
        *length = 0.0f;
        *weight = 0.0f;
    }
}

bool Node::getRootMotion(PartSample*, PartSample*, const cObj*) { return false; }
bool Node::getPartTransform(PartSample*, int32_t) { return false; }
bool Node::getRootTransform(PartSample*, const cObj*) { return false; }

void Node::dispatchSequence(Entity* context)
{
    if (flags_ & kFlagDominantChild) {
        Node* dominant = nullptr;
        float best = -1.0f;
        for (Node* c = firstChild(); c; c = c->nextSibling())
            if (c->weight_ > best) {
                best = c->weight_;
                dominant = c;
            }
        for (Node* c = firstChild(); c; c = c->nextSibling()) c->setFlags(kFlagMuted, c != dominant);
    }
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->dispatchSequence(context);
}

void Node::setSequenceProperties(uint32_t mask, uint32_t value)
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->setSequenceProperties(mask, value);
}

void Node::propagateLevel(int32_t level)
{
    const int32_t next = static_cast<int32_t>(static_cast<float>(level) + 10.0f);
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->propagateLevel(next);
}

void Node::updateRate()
{
    const float base = parent() ? parent()->accumulatedRate_ : 1.0f;
    accumulatedRate_ = base * speed_ * rate_;
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->updateRate();
}

void Node::updateWeight()
{
    const float base = parent() ? parent()->accumulatedWeight_ : 1.0f;
    accumulatedWeight_ = base * weight_;
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->updateWeight();
}

bool Node::setup(int32_t id, const char* name, uint32_t flags, SequenceEffectHolder** effectHolders)
{
    id_ = id;
    if (!name) name = "";
    const std::size_t length = std::strlen(name);
    if (length >= kNameSize)
        Hw::cErrorLog::instance().warning("motion node name of %zu characters cut to %zu: %.*s", length,
                                          kNameSize - 1, static_cast<int>(kNameSize - 1), name);
    std::snprintf(name_, kNameSize, "%s", name);
    flags_ = flags;
    effectHolders_ = effectHolders;
    weight_ = accumulatedWeight_ = speed_ = rate_ = accumulatedRate_ = 1.0f;
    effectHolder_ = nullptr;
    return true;
}

bool Node::refresh()
{
    updateRate();
    updateWeight();
    return true;
}

bool Node::canChange(const Node* caller) const { return caller == this || owner_ == nullptr || caller == owner_; }

bool Node::setSpeed(float value, const Node* caller)
{
    if (!canChange(caller)) return false;
    speed_ = value;
    updateRate();
    return true;
}

bool Node::setRate(float value, const Node* caller)
{
    if (!canChange(caller)) return false;
    rate_ = value;
    updateRate();
    return true;
}

bool Node::setWeight(float value, const Node* caller)
{
    if (!canChange(caller)) return false;
    weight_ = value;
    updateWeight();
    return true;
}

void Node::stopWhereFlags(Entity* context, float fadeTime, uint32_t mask)
{
    if ((flags_ & mask) == mask) {
        stop(context, fadeTime);
        return;
    }
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->stopWhereFlags(context, fadeTime, mask);
}

void Node::stopReplaceable(Entity* context, float fadeTime)
{
    if ((flags_ & kFlagReplaceable) && (flags_ & (kFlagPoseList2 | kFlagPoseList1))) {
        stop(context, fadeTime);
        return;
    }
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->stopReplaceable(context, fadeTime);
}

SequenceEffectHolder* Node::takeEffectHolder()
{
    SequenceEffectHolder* h = effectHolder_;
    effectHolder_ = nullptr;
    return h;
}

SequenceEffectHolder* Node::useEffectHolder()
{
    if (stopped_) return nullptr;
    if (effectHolder_ || !effectHolders_) return effectHolder_;
    for (int i = 0; i < kEffectHolderCount; ++i)
        if (!effectHolders_[i]) {
            effectHolder_ = new (std::nothrow) SequenceEffectHolder();
            effectHolders_[i] = effectHolder_;
            break;
        }
    return effectHolder_;
}

bool Node::giveEffectHolder(SequenceEffectHolder* holder)
{
    if (!holder || effectHolder_) return false;
    effectHolder_ = holder;
    return true;
}

void Node::dropEffectHolder()
{
    SequenceEffectHolder* h = effectHolder_;
    effectHolder_ = nullptr;
    destroyEffectHolder(effectHolders_, h);
}

void destroyEffectHolder(SequenceEffectHolder** table, SequenceEffectHolder* holder)
{
    if (!holder) return;
    holder->stopAll();
    if (table)
        for (int i = 0; i < Node::kEffectHolderCount; ++i)
            if (table[i] == holder) table[i] = nullptr;
    delete holder;
}

}  // namespace Motion
}  // namespace Animation
