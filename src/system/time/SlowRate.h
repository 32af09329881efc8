#pragma once
// Time rates: the factor by which game time passes for an object (1.0
// normal, below 1.0 slow motion). A rate is the product of a measured
// frame-time scale, four nested global rate channels, an optional timed change
// and a base rate. Objects that need their own rate hold a reference to a
// small reference-counted record taken from a pool of 1024; an object without
// a record follows channel 3.
//
// Records are taken, referenced and released lock-free from any thread; only
// cSlowRateUnitPool::update, once per frame on the main thread, links new
// records in and returns unreferenced ones to the pool.
#include <atomic>
#include <cstdint>
#include <optional>

#include "system/thread/LFFreeList.h"

struct cSlowRateUnit {
    std::atomic<uint32_t> pendingLink{0};  // next record (index + 1) in the pending stack
    std::atomic<int32_t> channel{3};       // 0-3: a global channel; any other value: none
    std::atomic<int32_t> refCount{0};
    std::atomic<float> baseRate{1.0f};
    std::atomic<float> currentRate{1.0f};    // the timed-change factor in force
    std::atomic<float> targetRate{1.0f};     // applied once the delay has run out
    std::atomic<float> effectiveRate{1.0f};  // what everyone reads
    std::atomic<int32_t> timedActive{0};
    std::atomic<int32_t> remainingFrames{0};
    std::atomic<int32_t> remainingDelay{0};
    cSlowRateUnit* prev = nullptr;  // active list, main thread only
    cSlowRateUnit* next = nullptr;
    // The free list keeps its links beside the records.

    int32_t getChannel() const { return channel.load(std::memory_order_relaxed); }
    void setChannel(int32_t c) { channel.store(c, std::memory_order_relaxed); }
    int32_t getRefCount() const { return refCount.load(std::memory_order_relaxed); }
};

namespace lib {

// A one-word counted reference to a record. Copying is assign(); the
// reference is released explicitly (records are reclaimed by their pool).
template <class T>
class SharedRef {
public:
    SharedRef() = default;
    SharedRef(const SharedRef&) = delete;
    SharedRef& operator=(const SharedRef&) = delete;

    T* get() const { return record_; }
    bool hasRecord() const { return record_ != nullptr; }

    // Drops this reference's count and forgets the record.
    void release()
    {
        if (!record_) return;
        record_->refCount.fetch_sub(1, std::memory_order_acq_rel);
        record_ = nullptr;
    }
    // Takes the source's record; a source without one changes nothing.
    void assign(const SharedRef& source)
    {
        if (!source.record_ || source.record_ == record_) return;
        release();
        record_ = source.record_;
        record_->refCount.fetch_add(1, std::memory_order_acq_rel);
    }
    // Holds a record whose count already includes this reference.
    void adopt(T* record) { record_ = record; }

private:
    T* record_ = nullptr;
};

}  // namespace lib

using SlowRateReference = lib::SharedRef<cSlowRateUnit>;

// The four global rate channels.
class RateChannels {
public:
    static constexpr int32_t kCount = 4;
    struct Channel {
        std::atomic<float> rate{1.0f};
        std::atomic<float> multiplier{1.0f};
        std::atomic<float> lastRate{1.0f};   // rate as of the last update
        std::atomic<float> effective{1.0f};  // frame scale x rates 0..k x multiplier
    };

    // Sets channel i's rate; other i are ignored. Takes effect at the next
    // update.
    void set(int32_t i, float rate);
    // Channel i's effective rate; 1.0 outside 0..3.
    float get(int32_t i) const;
    void resetAll();
    const Channel& channel(int32_t i) const { return channels_[i]; }
    Channel& channel(int32_t i) { return channels_[i]; }

private:
    Channel channels_[kCount];
};

class cSlowRateUnitPool {
public:
    static constexpr uint32_t kUnitCount = 1024;

    cSlowRateUnitPool();
    ~cSlowRateUnitPool();
    cSlowRateUnitPool(const cSlowRateUnitPool&) = delete;
    cSlowRateUnitPool& operator=(const cSlowRateUnitPool&) = delete;

    // 1 on success; 0 when the records cannot be had or the pool is set up
    // already. The application passes 60 frames per second.
    int initialize(Hw::cHeap* heap, float frameRate);
    // Returns every record to the pool and frees the storage. References
    // must be released before.
    void finalize();
    bool isInitialized() const { return freeList_.has_value(); }

    void resetChannels() { channels_.resetAll(); }
    void setFrameRate(float frameRate);

    // Once per frame: the frame-time scale from the time since the last
    // call (measure), or the fixed scale (measure false).
    void measureFrame(bool measure, float fixedScale);
    // The same with the clock reading given (milliseconds).
    void measureFrameAt(float nowMs, bool measure, float fixedScale);
    // Once per frame on the main thread, after measuring.
    void update();

    // A fresh record with reference count 1, or null when none is left.
    cSlowRateUnit* allocateUnit();

    RateChannels& channels() { return channels_; }
    const RateChannels& channels() const { return channels_; }
    float frameTimeScale() const { return frameTimeScale_.load(std::memory_order_relaxed); }
    float lastFrameTime() const { return lastFrameTime_; }

    int32_t freeCount() const { return freeList_ ? freeList_->getFreeCount() : 0; }
    // Records linked into the active list (main thread).
    uint32_t activeCount() const;
    bool owns(const cSlowRateUnit* unit) const { return freeList_ && freeList_->contains(unit); }

    // Test hook: the millisecond clock (null = the program's timer).
    void setClockForTest(float (*clock)()) { clock_ = clock; }

private:
    void pushPending(cSlowRateUnit* unit);

    static constexpr uint32_t kNone = Hw::cHwLFFreeListTemp<cSlowRateUnit>::kNone;

    std::optional<Hw::cHwLFFreeListTemp<cSlowRateUnit>> freeList_;  // present while set up
    // The pending stack: index of the top record and a change tag.
    alignas(8) std::atomic<uint64_t> pendingHead_{kNone};
    std::atomic<int32_t> pendingCount_{0};
    cSlowRateUnit* activeHead_ = nullptr;
    RateChannels channels_;
    std::atomic<float> frameTimeScale_{1.0f};
    float lastTimeMs_ = 0.0f;
    float accumulatedMs_ = 0.0f;
    float scaleFactor_ = 0.0f;  // target frame rate / 1000
    float lastFrameTime_ = 0.0f;
    int32_t accumulatedFrames_ = 0;
    float (*clock_)() = nullptr;
};

namespace SlowRate {
// The program's rate system; null before its static instance is built.
cSlowRateUnitPool* getPool();
// Test hook: registers another rate system (null = none); returns the old.
cSlowRateUnitPool* setPoolForTest(cSlowRateUnitPool* pool);
}  // namespace SlowRate

// The object's rate: its record's effective rate; without a record, channel
// 3's; without a rate system, 1.0.
float SlowRateGetRate(const SlowRateReference& reference);
// Binds the object to a channel, taking a record on first use. 0 when there
// is no rate system or no record is left.
int SlowRateSetRate(SlowRateReference& reference, int32_t channel);

namespace SlowRateRef {
// rate for `frames` frames after `delay` frames; frames and delay 0 switch
// the timed change off.
void setTimedRate(SlowRateReference& reference, float rate, int32_t frames, int32_t delay);
// Recomputes the effective rate now (call after setTimedRate).
void updateRate(SlowRateReference& reference);
float getBaseRate(const SlowRateReference& reference);
int tryGetBaseRate(const SlowRateReference& reference, float* out);
}  // namespace SlowRateRef
