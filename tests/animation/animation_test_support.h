#pragma once
// What the animation tests share: a game heap of their own, a fixture that
// brings the animation system up and down around each test, and a small
// playback leaf that plays nothing but keeps a clock, a fader and the
// samples a test gives it.
#include <gtest/gtest.h>

#include "animation/AnimationUnit.h"
#include "animation/MotionUnit.h"
#include "animation/NodePool.h"
#include "animation/WeightFader.h"
#include "system/mem/HeapVariable.h"

namespace animtest {

using Animation::Motion::Node;
using Animation::Motion::NodePool;
using Animation::Motion::PartSample;

// A variable heap on the global heap (created when the program has none);
// lives until the program ends.
inline Hw::cHeap* gameHeap()
{
    static Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();  // outlives the child below
    static Hw::cHeapVariable heap;
    if (!heap.isCreated()) {
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        heap.create(std::size_t(32) << 20, &global, "ANIMATION TEST");
    }
    return &heap;
}

class AnimationSystem : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initializeAnimationSystem(gameHeap())); }
    void TearDown() override
    {
        EXPECT_EQ(NodePool::instance().count(), 0u) << "a test left nodes behind";
        EXPECT_EQ(NodePool::instance().handles().used(), 0u);
        finalizeAnimationSystem();
    }
    static NodePool& pool() { return NodePool::instance(); }
};

// A playback leaf: time advances by dt x accumulated rate, wraps at length;
// it fades in at attach and out when stopped and is finished once out.
class TestLeaf : public Node {
public:
    static inline const TypeRecord kType{&Node::kType, "TestLeaf"};

    float length = 1.0f;
    float time = 0.0f;
    Animation::WeightFader fader;
    int updates = 0;
    float lastDt = -1.0f;
    float lastSync = -2.0f;
    int lastLevel = 0;
    bool hasSample = false;
    PartSample sample{};
    bool hasRoot = false;
    PartSample rootCurrent{}, rootPrevious{};
    Animation::SequenceTable* table = nullptr;

    const TypeRecord* getTypeInfo() const override { return &kType; }

    bool attachMotion(const AnimationUnit::Context&, Animation::MotionImage motion, float blendTime, float start, float speed)
    {
        if (!motion) return false;
        time = start;
        speed_ = speed;
        weight_ = 1.0f;
        fader.fadeIn(blendTime, true);
        return true;
    }
    void setSequenceTable(Animation::SequenceTable* t) { table = t; }

    void update(float dt, float syncLength) override
    {
        dt = stepFor(dt);
        ++updates;
        lastDt = dt;
        lastSync = syncLength;
        time += dt * accumulatedRate_;
        fader.step(dt);
    }
    bool isFinished() override { return fader.state == Animation::WeightFader::kOut; }
    void stop(Entity* context, float fadeTime) override
    {
        Node::stop(context, fadeTime);
        fader.fadeOut(fadeTime);
    }
    bool isEnd() override { return time >= length; }
    bool setFrame(float t, const Node* caller) override
    {
        if (!canChange(caller)) return false;
        time = t;
        return true;
    }
    bool setFrameKeepPrevious(float t, const Node* caller) override { return setFrame(t, caller); }
    float getFrame() override { return time; }
    float getTotalFrame() override { return time; }
    float getFrameCount() override { return length; }
    void getSyncLength(float* l, float* w) override
    {
        *l = length > 0.0f ? length : 0.0f;
        *w = length > 0.0f ? accumulatedWeight_ : 0.0f;
    }
    bool getPartTransform(PartSample* out, int32_t) override
    {
        if (hasSample) *out = sample;
        return hasSample;
    }
    bool getRootMotion(PartSample* current, PartSample* previous, const cObj*) override
    {
        if (!hasRoot) return false;
        *current = rootCurrent;
        *previous = rootPrevious;
        return true;
    }
    bool getRootTransform(PartSample* out, const cObj*) override
    {
        if (hasSample) *out = sample;
        return hasSample;
    }
    void reset() override { time = 0.0f; }
    void propagateLevel(int32_t level) override { lastLevel = level; }
};

inline PartSample makeSample(float x, float y, float z, float weight)
{
    PartSample s{};
    s.position = {{x, y, z}, 0.0f};
    s.scale = {{1.0f, 1.0f, 1.0f}, 1.0f};
    s.weight = weight;
    return s;
}

// A leaf from the pool, set up and linked under parent (when given).
inline TestLeaf* makeLeaf(Node* parent, const char* name = "leaf", float weight = 1.0f, float length = 1.0f)
{
    TestLeaf* leaf = NodePool::instance().create<TestLeaf>();
    if (!leaf) return nullptr;
    leaf->setup(-1, name, 0, nullptr);
    leaf->length = length;
    leaf->setWeight(weight, nullptr);
    if (parent) parent->appendChild(leaf);
    leaf->refresh();
    return leaf;
}

}  // namespace animtest
