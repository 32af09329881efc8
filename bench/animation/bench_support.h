#pragma once
// What the animation benchmarks share: a game heap that counts its
// allocations (the animation system is brought up on it), the count of the
// process's mallocs (the hook lives in motion_bench.cpp), and a playback
// leaf that keeps a looping clock with a fade.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "animation/AnimationUnitContext.h"
#include "animation/NodePlay.h"
#include "animation/NodePool.h"
#include "animation/WeightFader.h"
#include "lib/qtxtools/MotionWriter.h"
#include "system/mem/HeapVariable.h"

namespace animbench {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kSkeletonFrames = 240;
constexpr int kSkeletonBones = 100;

// A skeleton motion of bones -1 to 98 x 9 channels: keys every few frames
// for the keyed kinds, a value per frame otherwise; kinds 1-8 and
// constants spread over the channels.
inline qtxtools::MotionDescription skeletonMotion(uint32_t seed = 99)
{
    using qtxtools::MotionTrack;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    qtxtools::MotionDescription d;
    d.frameCount = kSkeletonFrames;
    const uint16_t packed[6] = {0x5A00, 0x4E00, 0, 0x4E00, 0, 0x4E00};
    const float params[6] = {-1.0f, 0.001f, 0.0f, 0.001f, 0.0f, 0.001f};
    for (int16_t bone = -1; bone < kSkeletonBones - 1; ++bone)
        for (uint8_t ch : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
            const int kind = int(rng() % 9);
            MotionTrack t;
            std::vector<uint16_t> q;
            std::vector<float> v;
            std::vector<MotionTrack::Key> keys;
            std::vector<MotionTrack::QuantKey> qkeys;
            for (uint16_t f = 0; f < kSkeletonFrames; ++f) {
                q.push_back(uint16_t(rng() % (kind == 3 ? 256 : 65536)));
                v.push_back(angle(rng));
            }
            for (uint16_t f = 0; f < kSkeletonFrames; f = uint16_t(f + 6)) {
                keys.push_back({f, angle(rng), angle(rng), angle(rng)});
                const uint16_t frame = kind == 7 ? (f ? 6 : 0) : f;
                qkeys.push_back({frame, uint16_t(rng() % 256), uint16_t(rng() % 256), uint16_t(rng() % 256)});
            }
            switch (kind) {
            case 0: t = MotionTrack::constantValue(bone, ch, 0.5f); break;
            case 1: t = MotionTrack::frameFloat(bone, ch, v); break;
            case 2: t = MotionTrack::frameU16(bone, ch, -1.0f, 1.0f / 32768.0f, q); break;
            case 3: t = MotionTrack::frameU8(bone, ch, packed[0], packed[1], q); break;
            case 4: t = MotionTrack::keyFloat(bone, ch, keys); break;
            case 5: t = MotionTrack::keyU16(bone, ch, params, qkeys); break;
            default: t = MotionTrack::keyPacked(bone, ch, uint8_t(kind), packed, qkeys); break;
            }
            d.tracks.push_back(t);
        }
    return d;
}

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
    // Through a volatile pointer: a malloc whose block nobody reads may be
    // removed together with its free.
    void* volatile probe = std::malloc(16);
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
