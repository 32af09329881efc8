#include "system/time/SlowRate.h"

#include <cmath>
#include <new>

#include "system/timer/Timer.h"

namespace {

constexpr uint32_t kNone = Hw::cHwLFFreeListTemp<cSlowRateUnit>::kNone;

constexpr uint64_t pack(uint32_t index, uint32_t tag) { return uint64_t{tag} << 32 | index; }
constexpr uint32_t indexOf(uint64_t head) { return static_cast<uint32_t>(head); }
constexpr uint32_t tagOf(uint64_t head) { return static_cast<uint32_t>(head >> 32); }

std::atomic<cSlowRateUnitPool*> gPool{nullptr};

// The program's rate system.
cSlowRateUnitPool gSlowRateUnitPool;

float channelFactor(const cSlowRateUnitPool& pool, int32_t channel)
{
    return channel >= 0 && channel < RateChannels::kCount ? pool.channels().get(channel) : 1.0f;
}

void computeEffective(const cSlowRateUnitPool& pool, cSlowRateUnit& u)
{
    const float e = u.currentRate.load(std::memory_order_relaxed) * u.baseRate.load(std::memory_order_relaxed) *
                    channelFactor(pool, u.channel.load(std::memory_order_relaxed));
    u.effectiveRate.store(e, std::memory_order_relaxed);
}

}  // namespace

// ---------------------------------------------------------------------------
// RateChannels

void RateChannels::set(int32_t i, float rate)
{
    if (i < 0 || i >= kCount) return;
    channels_[i].rate.store(rate, std::memory_order_relaxed);
}

float RateChannels::get(int32_t i) const
{
    if (i < 0 || i >= kCount) return 1.0f;
    return channels_[i].effective.load(std::memory_order_relaxed);
}

void RateChannels::resetAll()
{
    for (Channel& c : channels_) {
        c.rate.store(1.0f, std::memory_order_relaxed);
        c.multiplier.store(1.0f, std::memory_order_relaxed);
        c.lastRate.store(1.0f, std::memory_order_relaxed);
        c.effective.store(1.0f, std::memory_order_relaxed);
    }
}

// ---------------------------------------------------------------------------
// The pool

cSlowRateUnitPool::cSlowRateUnitPool()
{
    cSlowRateUnitPool* none = nullptr;
    gPool.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

cSlowRateUnitPool::~cSlowRateUnitPool()
{
    cSlowRateUnitPool* self = this;
    gPool.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    pendingHead_.store(pack(kNone, 0), std::memory_order_relaxed);
    activeHead_ = nullptr;
    freeList_.reset();
}

int cSlowRateUnitPool::initialize(Hw::cHeap* heap, float frameRate)
{
    if (isInitialized()) return 0;
    freeList_.emplace();
    if (!freeList_->initialize(kUnitCount, heap)) {
        freeList_.reset();
        return 0;
    }
    for (uint32_t i = 0; i < kUnitCount; ++i) new (freeList_->getRecord(i)) cSlowRateUnit();
    pendingHead_.store(pack(kNone, 0), std::memory_order_relaxed);
    pendingCount_.store(0, std::memory_order_relaxed);
    frameTimeScale_.store(1.0f, std::memory_order_relaxed);
    accumulatedFrames_ = 0;
    activeHead_ = nullptr;
    lastTimeMs_ = 0.0f;
    accumulatedMs_ = 0.0f;
    lastFrameTime_ = 0.0f;
    setFrameRate(frameRate);
    channels_.resetAll();
    return 1;
}

void cSlowRateUnitPool::setFrameRate(float frameRate)
{
    scaleFactor_ = 1.0f / ((1.0f / frameRate) * 1000.0f);
}

void cSlowRateUnitPool::finalize()
{
    if (!freeList_) return;
    for (cSlowRateUnit* u = activeHead_; u;) {
        cSlowRateUnit* next = u->next;
        u->prev = u->next = nullptr;
        freeList_->push(u);
        u = next;
    }
    activeHead_ = nullptr;
    pendingHead_.store(pack(kNone, 0), std::memory_order_relaxed);
    pendingCount_.store(0, std::memory_order_relaxed);
    freeList_.reset();  // gives the block back to its heap
}

void cSlowRateUnitPool::measureFrame(bool measure, float fixedScale)
{
    const float now = clock_ ? clock_() : Hw::Timer::getElapsedMs();
    measureFrameAt(now, measure, fixedScale);
}

void cSlowRateUnitPool::measureFrameAt(float nowMs, bool measure, float fixedScale)
{
    if (!(lastTimeMs_ > 0.0f)) {
        lastTimeMs_ = nowMs;
        return;
    }
    lastFrameTime_ = nowMs - lastTimeMs_;
    if (!measure) {
        frameTimeScale_.store(fixedScale, std::memory_order_relaxed);
    } else {
        accumulatedMs_ += lastFrameTime_;
        accumulatedFrames_ += 1;
        float scale = accumulatedMs_ / static_cast<float>(accumulatedFrames_) * scaleFactor_;
        accumulatedFrames_ = 0;
        accumulatedMs_ = 0.0f;
        if (!(scale >= 1.0f)) scale = 1.0f;  // also a clock that ran backwards
        if (scale > 2.0f) scale = 2.0f;
        frameTimeScale_.store(scale, std::memory_order_relaxed);
    }
    lastTimeMs_ = nowMs;
}

void cSlowRateUnitPool::pushPending(cSlowRateUnit* unit)
{
    const uint32_t index = freeList_->indexOfRecord(unit);
    uint64_t head = pendingHead_.load(std::memory_order_relaxed);
    do {
        unit->pendingLink.store(indexOf(head), std::memory_order_relaxed);
    } while (!pendingHead_.compare_exchange_weak(head, pack(index, tagOf(head)), std::memory_order_release,
                                                 std::memory_order_relaxed));
    pendingCount_.fetch_add(1, std::memory_order_relaxed);
}

cSlowRateUnit* cSlowRateUnitPool::allocateUnit()
{
    cSlowRateUnit* u = freeList_ ? freeList_->pop() : nullptr;
    if (!u) return nullptr;
    u->pendingLink.store(kNone, std::memory_order_relaxed);
    u->prev = u->next = nullptr;
    u->baseRate.store(1.0f, std::memory_order_relaxed);
    u->currentRate.store(1.0f, std::memory_order_relaxed);
    u->targetRate.store(1.0f, std::memory_order_relaxed);
    u->effectiveRate.store(1.0f, std::memory_order_relaxed);
    u->channel.store(3, std::memory_order_relaxed);
    u->timedActive.store(0, std::memory_order_relaxed);
    u->remainingFrames.store(0, std::memory_order_relaxed);
    u->remainingDelay.store(0, std::memory_order_relaxed);
    u->refCount.store(0, std::memory_order_relaxed);
    u->refCount.fetch_add(1, std::memory_order_acq_rel);
    pushPending(u);
    return u;
}

void cSlowRateUnitPool::update()
{
    // 1. Channels: each multiplies the frame-time scale and every rate below it.
    float e = frameTimeScale_.load(std::memory_order_relaxed);
    for (int32_t k = 0; k < RateChannels::kCount; ++k) {
        RateChannels::Channel& c = channels_.channel(k);
        const float rate = c.rate.load(std::memory_order_relaxed);
        c.lastRate.store(rate, std::memory_order_relaxed);
        e *= rate;
        c.effective.store(c.multiplier.load(std::memory_order_relaxed) * e, std::memory_order_relaxed);
    }

    // 2. Records taken since the last update join the active list.
    uint64_t head = pendingHead_.load(std::memory_order_relaxed);
    while (!pendingHead_.compare_exchange_weak(head, pack(kNone, tagOf(head) + 1), std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {
    }
    for (uint32_t i = indexOf(head); i != kNone;) {
        cSlowRateUnit* u = freeList_ ? freeList_->getRecord(i) : nullptr;
        if (!u) break;
        i = u->pendingLink.load(std::memory_order_relaxed);
        pendingCount_.fetch_sub(1, std::memory_order_relaxed);
        u->prev = nullptr;
        u->next = activeHead_;
        if (activeHead_) activeHead_->prev = u;
        activeHead_ = u;
    }

    // 3. Unreferenced records go back to the pool; the others advance their
    // timed change and recompute their rate.
    for (cSlowRateUnit* u = activeHead_; u;) {
        cSlowRateUnit* next = u->next;
        if (u->refCount.load(std::memory_order_acquire) < 1) {
            if (u->prev) u->prev->next = u->next;
            else activeHead_ = u->next;
            if (u->next) u->next->prev = u->prev;
            u->prev = u->next = nullptr;
            if (freeList_ && freeList_->contains(u)) freeList_->push(u);
            u = next;
            continue;
        }
        if (u->timedActive.load(std::memory_order_relaxed)) {
            if (u->remainingDelay.load(std::memory_order_relaxed) > 0) {
                u->currentRate.store(1.0f, std::memory_order_relaxed);
                u->remainingDelay.fetch_sub(1, std::memory_order_relaxed);
            } else {
                const int32_t frames = u->remainingFrames.load(std::memory_order_relaxed) - 1;
                u->remainingFrames.store(frames, std::memory_order_relaxed);
                if (frames < 1) {
                    u->remainingFrames.store(0, std::memory_order_relaxed);
                    u->targetRate.store(1.0f, std::memory_order_relaxed);
                    u->timedActive.store(0, std::memory_order_relaxed);
                }
                u->currentRate.store(u->targetRate.load(std::memory_order_relaxed), std::memory_order_relaxed);
            }
        }
        computeEffective(*this, *u);
        u = next;
    }
}

uint32_t cSlowRateUnitPool::activeCount() const
{
    uint32_t n = 0;
    for (const cSlowRateUnit* u = activeHead_; u; u = u->next) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Free functions

namespace SlowRate {

cSlowRateUnitPool* getPool() { return gPool.load(std::memory_order_acquire); }

cSlowRateUnitPool* setPoolForTest(cSlowRateUnitPool* pool)
{
    return gPool.exchange(pool, std::memory_order_acq_rel);
}

}  // namespace SlowRate

float SlowRateGetRate(const SlowRateReference& reference)
{
    const cSlowRateUnitPool* pool = SlowRate::getPool();
    if (!pool) return 1.0f;
    if (const cSlowRateUnit* u = reference.get()) return u->effectiveRate.load(std::memory_order_relaxed);
    return pool->channels().get(3);
}

int SlowRateSetRate(SlowRateReference& reference, int32_t channel)
{
    cSlowRateUnitPool* pool = SlowRate::getPool();
    if (!pool) return 0;
    if (cSlowRateUnit* u = reference.get()) {
        u->setChannel(channel);
        return 1;
    }
    cSlowRateUnit* u = pool->allocateUnit();
    if (!u) return 0;
    u->setChannel(channel);
    reference.adopt(u);
    return 1;
}

namespace SlowRateRef {

void setTimedRate(SlowRateReference& reference, float rate, int32_t frames, int32_t delay)
{
    cSlowRateUnit* u = reference.get();
    if (!u) return;
    const float target = frames > 0 ? rate : 1.0f;
    u->timedActive.store(frames > 0 || delay > 0 ? 1 : 0, std::memory_order_relaxed);
    u->targetRate.store(target, std::memory_order_relaxed);
    u->currentRate.store(delay < 1 ? target : 1.0f, std::memory_order_relaxed);
    u->remainingFrames.store(frames, std::memory_order_relaxed);
    u->remainingDelay.store(delay, std::memory_order_relaxed);
}

void updateRate(SlowRateReference& reference)
{
    cSlowRateUnit* u = reference.get();
    const cSlowRateUnitPool* pool = SlowRate::getPool();
    if (!u || !pool) return;
    computeEffective(*pool, *u);
}

float getBaseRate(const SlowRateReference& reference)
{
    const cSlowRateUnit* u = reference.get();
    return u ? u->baseRate.load(std::memory_order_relaxed) : 0.0f;
}

int tryGetBaseRate(const SlowRateReference& reference, float* out)
{
    const cSlowRateUnit* u = reference.get();
    if (!u) return 0;
    if (out) *out = u->baseRate.load(std::memory_order_relaxed);
    return 1;
}

}  // namespace SlowRateRef
