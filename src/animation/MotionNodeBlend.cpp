#include "animation/MotionNodeBlend.h"

#include <cmath>
#include <cstring>

#include "animation/NodePool.h"
#include "system/math/Angle.h"

namespace Animation {
namespace Motion {

const TypeRecord NodeBlend::kType{&Node::kType, "Animation::Motion::NodeBlend"};
const TypeRecord NodeParallel::kType{&Node::kType, "Animation::Motion::NodeParallel"};
const TypeRecord NodeGridBlend::kType{&NodeBlend::kType, "Animation::Motion::NodeGridBlend"};
const TypeRecord NodeRingBlend::kType{&NodeBlend::kType, "Animation::Motion::NodeRingBlend"};

namespace {

void addScaled(Hw::cVec4& to, const Hw::cVec4& v, float s)
{
    to.x += v.x * s;
    to.y += v.y * s;
    to.z += v.z * s;
    to.w += v.w * s;
}

void divide(Hw::cVec4& v, float d)
{
    v.x /= d;
    v.y /= d;
    v.z /= d;
    v.w /= d;
}

void clearMotion(PartSample* s)
{
    s->position = {};
    s->rotation = {};
    s->weight = 0.0f;
}

PartSample blankSample()
{
    PartSample s{};
    s.scale = {{1.0f, 1.0f, 1.0f}, 1.0f};
    return s;
}

// The children's part samples added up: weighted by their weights (blend)
// or as they are (parallel). A sample that weighs exactly 0 is skipped.
void sumPartSamples(Node* first, PartSample* out, int32_t part, bool weighted)
{
    clearMotion(out);
    for (Node* c = first; c; c = c->nextSibling()) {
        PartSample s = blankSample();
        if (!c->getPartTransform(&s, part) || s.weight == 0.0f) continue;
        const float k = weighted ? s.weight : 1.0f;
        addScaled(out->position, s.position, k);
        addScaled(out->rotation, s.rotation, k);
        out->weight += s.weight;
    }
}

// The children's root-motion samples added up; only samples whose weight
// is above 0 count, current and previous independently.
void sumRootMotion(Node* first, PartSample* current, PartSample* previous, const cObj* model, bool weighted)
{
    clearMotion(current);
    clearMotion(previous);
    for (Node* c = first; c; c = c->nextSibling()) {
        PartSample cur = blankSample(), prev = blankSample();
        if (!c->getRootMotion(&cur, &prev, model)) continue;
        if (cur.weight > 0.0f) {
            const float k = weighted ? cur.weight : 1.0f;
            addScaled(current->position, cur.position, k);
            addScaled(current->rotation, cur.rotation, k);
            current->weight += cur.weight;
        }
        if (prev.weight > 0.0f) {
            const float k = weighted ? prev.weight : 1.0f;
            addScaled(previous->position, prev.position, k);
            addScaled(previous->rotation, prev.rotation, k);
            previous->weight += prev.weight;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- blend

const TypeRecord* NodeBlend::getTypeInfo() const { return &kType; }

NodeBlend::~NodeBlend() { freeTable(); }

void NodeBlend::freeTable()
{
    Hw::deallocate(entries_);
    entries_ = nullptr;
    capacity_ = 0;
    count_ = 0;
}

bool NodeBlend::initialize(int32_t capacity)
{
    if (entries_ || capacity_ != 0) return false;
    if (capacity == 0 || capacity < kGrowable) return false;
    if (capacity > 0) {
        Hw::cHeap* heap = NodePool::instance().heap();
        void* table = heap ? heap->allocate(sizeof(BlendEntry) * static_cast<std::size_t>(capacity), 16) : nullptr;
        if (!table) return false;
        entries_ = static_cast<BlendEntry*>(table);
    }
    capacity_ = capacity;
    count_ = 0;
    parameter_ = {0.0f, 0.0f, 0.0f};
    syncLength_ = syncWeight_ = 0.0f;
    return true;
}

bool NodeBlend::addEntry(Node* child, int32_t x, int32_t y, int32_t z)
{
    if (!child) return false;
    if (capacity_ != kGrowable && count_ >= capacity_) return false;
    if (capacity_ == kGrowable) {
        Hw::cHeap* heap = NodePool::instance().heap();
        const std::size_t bytes = sizeof(BlendEntry) * (static_cast<std::size_t>(count_) + 1);
        auto* table = static_cast<BlendEntry*>(heap ? heap->allocate(bytes, 16) : nullptr);
        if (!table) return false;
        if (count_ > 0) std::memcpy(table, entries_, sizeof(BlendEntry) * static_cast<std::size_t>(count_));
        Hw::deallocate(entries_);
        entries_ = table;
    }
    if (!appendChild(child)) return false;
    entries_[count_] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), child};
    ++count_;
    child->setOwner(this);
    return true;
}

void NodeBlend::forgetEntry(const Node* child)
{
    for (int32_t i = 0; i < count_; ++i)
        if (entries_[i].child == child) entries_[i].child = nullptr;
}

void NodeBlend::update(float dt, float syncLength)
{
    dt = stepFor(dt);
    const float length = syncLength == -1.0f ? syncLength_ : syncLength;
    if (length == 0.0f) return;
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->update(dt, length);
}

void NodeBlend::release()
{
    freeTable();
    Node::release();
}

bool NodeBlend::setFrameByRatio(float time, const Node* caller, bool keepPrevious)
{
    if (!canChange(caller)) return false;
    Node* first = firstChild();
    if (!first) return false;
    // A first entry of one frame has length 0: every entry goes to its start.
    const float n = first->getFrameCount();
    const float ratio = n > 0.0f ? time / n : 0.0f;
    for (Node* c = first; c; c = c->nextSibling()) {
        const float t = c->getFrameCount() * ratio;
        if (keepPrevious)
            c->setFrameKeepPrevious(t, this);
        else
            c->setFrame(t, this);
    }
    return true;
}

bool NodeBlend::setFrame(float time, const Node* caller) { return setFrameByRatio(time, caller, false); }

bool NodeBlend::setFrameKeepPrevious(float time, const Node* caller) { return setFrameByRatio(time, caller, true); }

float NodeBlend::getFrame()
{
    Node* first = firstChild();
    if (!first) return -1.0f;
    const float f = first->getFrame();
    const float n = first->getFrameCount();
    if (f == -1.0f || n == -1.0f) return -1.0f;
    if (n <= 0.0f) return 0.0f;
    return syncLength_ * f / n;
}

float NodeBlend::getTotalFrame()
{
    Node* first = firstChild();
    return first ? first->getTotalFrame() : -1.0f;
}

float NodeBlend::getFrameCount() { return syncLength_; }

void NodeBlend::getSyncLength(float* length, float* weight)
{
    Node::getSyncLength(length, weight);
    syncLength_ = *length;
    syncWeight_ = *weight;
}

bool NodeBlend::getPartTransform(PartSample* out, int32_t part)
{
    sumPartSamples(firstChild(), out, part, true);
    if (out->weight > kWeightEpsilon) {
        divide(out->position, out->weight);
        divide(out->rotation, out->weight);
        return true;
    }
    clearMotion(out);
    return false;
}

bool NodeBlend::getRootMotion(PartSample* current, PartSample* previous, const cObj* model)
{
    sumRootMotion(firstChild(), current, previous, model, true);
    if (current->weight <= kWeightEpsilon || previous->weight <= kWeightEpsilon) return false;
    divide(current->position, current->weight);
    divide(current->rotation, current->weight);
    divide(previous->position, previous->weight);
    divide(previous->rotation, previous->weight);
    return true;
}

void NodeBlend::reset()
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->reset();
}

// ---------------------------------------------------------------- parallel

// ---------------------------------------------------------------- grid blend

float NodeGridBlend::gridWeight(const BlendEntry& e) const
{
    if (!e.child) return 0.0f;
    const float dx = std::fabs(e.x - parameter_.x);
    const float dy = std::fabs(e.y - parameter_.y);
    const float dz = std::fabs(e.z - parameter_.z);
    if (dx >= 1.0f || dy >= 1.0f || dz >= 1.0f) return 0.0f;
    return (1.0f - dx) * (1.0f - dy) * (1.0f - dz);
}

void NodeGridBlend::getSyncLength(float* length, float* weight)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < count_; ++i) sum += gridWeight(entries_[i]);
    for (int32_t i = 0; i < count_; ++i) {
        Node* child = entries_[i].child;
        if (!child) continue;
        // A sum of 0 or not a number gives every entry 0.
        child->setWeight(sum > 0.0f ? gridWeight(entries_[i]) / sum : 0.0f, this);
    }
    NodeBlend::getSyncLength(length, weight);
}

// ---------------------------------------------------------------- ring blend

namespace {

// No angle difference (always within [-pi, pi]) takes this value.
constexpr float kEmptyAngle = 1000.0f;
constexpr float kDegree = 0.01745329238474369f;

struct RingCell {
    float cx, cz;
    // The corner (0 to 3) of an entry inside the cell and its angle
    // difference to the point's direction; -1 outside.
    int corner(const BlendEntry& e, const Hw::cVec3& p, float* angle) const
    {
        const float dx = e.x - cx, dz = e.z - cz;
        if (!(dx >= 0.0f && dx <= 1.0f && dz >= 0.0f && dz <= 1.0f)) return -1;
        *angle = WrapAngle(e.y * kDegree - p.y * kDegree);
        return static_cast<int>(dx) + 2 * static_cast<int>(dz);
    }
};

}  // namespace

void NodeRingBlend::getSyncLength(float* length, float* weight)
{
    const Hw::cVec3& p = parameter_;
    const RingCell cell{std::floor(p.x), std::floor(p.z)};
    const float fx = p.x - cell.cx, fz = p.z - cell.cz;
    float lower[4] = {kEmptyAngle, kEmptyAngle, kEmptyAngle, kEmptyAngle};
    float upper[4] = {kEmptyAngle, kEmptyAngle, kEmptyAngle, kEmptyAngle};
    for (int32_t i = 0; i < count_; ++i) {
        float a;
        const int c = cell.corner(entries_[i], p, &a);
        if (c < 0) continue;
        if (a <= 0.0f) {
            if (lower[c] == kEmptyAngle || lower[c] < a) lower[c] = a;
        } else if (upper[c] == kEmptyAngle || upper[c] > a) {
            upper[c] = a;
        }
    }
    const float corner[4] = {(1.0f - fx) * (1.0f - fz), fx * (1.0f - fz), (1.0f - fx) * fz, fx * fz};
    for (int32_t i = 0; i < count_; ++i) {
        Node* child = entries_[i].child;
        if (!child) continue;
        float a = 0.0f;
        const int c = cell.corner(entries_[i], p, &a);
        float share = 0.0f;
        if (c >= 0) {
            if (lower[c] == kEmptyAngle || upper[c] == kEmptyAngle) {
                share = 1.0f;
            } else if (lower[c] <= a && a <= upper[c]) {
                const float s = std::fabs(lower[c]) + std::fabs(upper[c]);
                share = s > 0.0f ? (s - std::fabs(a)) / s : 1.0f;
            }
        }
        child->setWeight(c >= 0 ? corner[c] * share : 0.0f, this);
    }
    NodeBlend::getSyncLength(length, weight);
}

const TypeRecord* NodeParallel::getTypeInfo() const { return &kType; }

void NodeParallel::update(float dt, float syncLength)
{
    dt = stepFor(dt);
    if (syncLength == 0.0f) return;
    if (syncLength != -1.0f) dt = dt * syncLength_ / syncLength;
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->update(dt, -1.0f);
}

bool NodeParallel::setFrame(float time, const Node* caller)
{
    if (!canChange(caller)) return false;
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->setFrame(time, this);
    return true;
}

bool NodeParallel::setFrameKeepPrevious(float time, const Node* caller)
{
    if (!canChange(caller)) return false;
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->setFrameKeepPrevious(time, this);
    return true;
}

void NodeParallel::getSyncLength(float* length, float* weight)
{
    Node::getSyncLength(length, weight);
    syncLength_ = *length;
    syncWeight_ = *weight;
}

bool NodeParallel::getPartTransform(PartSample* out, int32_t part)
{
    sumPartSamples(firstChild(), out, part, false);
    return out->weight > kWeightEpsilon;
}

bool NodeParallel::getRootMotion(PartSample* current, PartSample* previous, const cObj* model)
{
    sumRootMotion(firstChild(), current, previous, model, false);
    return current->weight > kWeightEpsilon && previous->weight > kWeightEpsilon;
}

void NodeParallel::reset()
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->reset();
}

}  // namespace Motion
}  // namespace Animation
