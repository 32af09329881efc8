#pragma once
// The linear congruential generator of the whole program:
// x = x * 1664525 + 1013904223 (mod 2^32). Integer ranges take the high 16
// bits of the new state, float ranges its high 24 bits.
//
// Hw::cRandom is a plain value for generators owned by one object (effects,
// a repeatable sequence on the stack). The program-wide gRandom is drawn
// from job workers too, so its state word advances by compare-and-swap:
// every draw takes exactly one step of the one sequence, none is lost or
// repeated.
#include <atomic>
#include <cstdint>

namespace Hw {

inline constexpr uint32_t kRandomMultiplier = 1664525u;
inline constexpr uint32_t kRandomIncrement = 1013904223u;

inline constexpr uint32_t randomStep(uint32_t x)
{
    return x * kRandomMultiplier + kRandomIncrement;
}

// The draws, shared by both generator kinds; Derived supplies step() (which
// advances the state and returns the new state) and the seed operations.
template <class Derived>
class cRandomDraws {
public:
    uint32_t next16() { return self().step() >> 16; }
    uint32_t next32() { return self().step(); }

    // An integer from lo to hi inclusive (lo <= hi).
    int32_t RandomRangeInt(int16_t lo, int16_t hi) { return rangeFrom(lo, hi); }
    int32_t RandomRangeU16(uint16_t lo, uint16_t hi) { return rangeFrom(lo, hi); }

    // A float between a and b, both ends reachable.
    float RandomRangeFloat(float a, float b)
    {
        float t = static_cast<float>((self().step() >> 8) / 16777215.0);
        return t * a + (1.0f - t) * b;
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
    int32_t rangeFrom(int32_t lo, int32_t hi)
    {
        uint32_t r = self().step() >> 16;
        uint32_t span = static_cast<uint32_t>(hi - lo + 1);
        return lo + static_cast<int32_t>((span * r) >> 16);
    }
};

class cRandom : public cRandomDraws<cRandom> {
public:
    cRandom() = default;
    explicit cRandom(uint32_t seed) : x_(seed) {}

    void setSeed(uint32_t seed) { x_ = seed; }
    uint32_t getSeed() const { return x_; }
    void clearSeed() { x_ = 0; }

    uint32_t step()
    {
        x_ = randomStep(x_);
        return x_;
    }

private:
    uint32_t x_ = 0;
};

class cSharedRandom : public cRandomDraws<cSharedRandom> {
public:
    cSharedRandom() = default;
    cSharedRandom(const cSharedRandom&) = delete;
    cSharedRandom& operator=(const cSharedRandom&) = delete;

    void setSeed(uint32_t seed) { x_.store(seed, std::memory_order_relaxed); }
    uint32_t getSeed() const { return x_.load(std::memory_order_relaxed); }
    void clearSeed() { x_.store(0, std::memory_order_relaxed); }

    uint32_t step()
    {
        uint32_t old = x_.load(std::memory_order_relaxed);
        uint32_t next;
        do {
            next = randomStep(old);
        } while (!x_.compare_exchange_weak(old, next, std::memory_order_relaxed));
        return next;
    }

private:
    std::atomic<uint32_t> x_{0};
};

}  // namespace Hw

// The program-wide generator.
extern Hw::cSharedRandom gRandom;

// Start-up: sets gRandom's state to 0; always succeeds.
bool initRandom();
