#pragma once
// What the animation benchmarks share: a game heap that counts its
// allocations (the animation system is brought up on it), the count of the
// process's mallocs (the hook lives in motion_bench.cpp), and a playback
// leaf that keeps a looping clock with a fade.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "animation/AnimationUnitContext.h"
#include "animation/NodePlay.h"
#include "animation/NodePool.h"
#include "animation/WeightFader.h"
#include "system/mem/HeapVariable.h"

namespace animbench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

inline std::atomic<uint64_t>& mallocCount()
{
    static std::atomic<uint64_t> count{0};
    return count;
}

// A game heap that counts its allocations.
class CountingHeap : public Hw::cHeapVariable {
public:
    void* alloc(std::size_t size, std::size_t alignment, uint32_t kind, uint32_t flags) override
    {
        allocations.fetch_add(1, std::memory_order_relaxed);
        return Hw::cHeapVariable::alloc(size, alignment, kind, flags);
    }
    std::atomic<uint64_t> allocations{0};
};

inline CountingHeap& gameHeap()
{
    static Hw::cHeapGlobal& global = Hw::cHeapGlobal::GetInstance();
    static CountingHeap heap;
    if (!heap.isCreated()) {
        if (!global.isCreated()) Hw::cHeapGlobal::create(std::size_t(256) << 20, "ALL RESOURCE");
        heap.create(std::size_t(64) << 20, &global, "GAME");
        initializeAnimationSystem(&heap);
        // Before the heap goes: the system's own heaps live on it.
        std::atexit([] { finalizeAnimationSystem(); });
    }
    return heap;
}

// True when both hooks see an allocation, so that a count of 0 means none.
inline bool allocationHooksCount(CountingHeap& heap)
{
    const uint64_t heapSeen = heap.allocations.load(), mallocSeen = mallocCount().load();
    Hw::deallocate(heap.allocate(16, 16));
    void* probe = std::malloc(16);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::free(probe);
    return heap.allocations.load() != heapSeen && mallocCount().load() != mallocSeen;
}

// A looping clock with a fade: the work a playback leaf does per frame
// without sampling a motion.
class ClockLeaf : public Animation::Motion::Node {
public:
    static inline const TypeRecord kType{&Node::kType, "ClockLeaf"};
    float length = 1.0f, time = 0.0f;
    Animation::WeightFader fader;

    const TypeRecord* getTypeInfo() const override { return &kType; }
    bool attachMotion(const AnimationUnitContext&, Animation::MotionImage motion, float blendTime, float start, float speed)
    {
        if (!motion) return false;
        time = start;
        speed_ = speed;
        fader.fadeIn(blendTime, true);
        return true;
    }
    void setSequenceTable(Animation::SequenceTable*) {}
    void update(float dt, float) override
    {
        dt = stepFor(dt);
        time += dt * accumulatedRate_;
        if (time >= length) time -= length;
        fader.step(dt);
    }
    bool isFinished() override { return fader.state == Animation::WeightFader::kOut; }
    bool isEnd() override { return false; }
    bool setFrame(float t, const Node* caller) override { return canChange(caller) && (time = t, true); }
    bool setFrameKeepPrevious(float t, const Node* caller) override { return setFrame(t, caller); }
    float getFrame() override { return time; }
    float getTotalFrame() override { return time; }
    float getFrameCount() override { return length; }
    void getSyncLength(float* l, float* w) override
    {
        *l = length;
        *w = accumulatedWeight_;
    }
    void reset() override { time = 0.0f; }
};

}  // namespace animbench
