// The physics lock: per-thread nesting of both scopes, mutual exclusion
// between threads, and the step hold.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "havok/PhysicsLock.h"

namespace {

using namespace std::chrono_literals;

TEST(PhysicsLock, ScopesNestPerThreadAndTheWorldScopeIsInertUnderTheGlobal)
{
    EXPECT_FALSE(PhysicsLock::isHeldByThisThread());
    {
        GlobalLockScope outer;
        GlobalLockScope inner;
        EXPECT_EQ(PhysicsLock::threadDepths().global, 2u);
        {
            WorldLockGuard read;  // inert: counts nothing
            EXPECT_EQ(PhysicsLock::threadDepths().world, 0u);
        }
        WorldLockGuard::enter();
        WorldLockGuard::leave();
        EXPECT_EQ(PhysicsLock::threadDepths().world, 0u);
    }
    EXPECT_EQ(PhysicsLock::threadDepths().global, 0u);
    {
        WorldLockGuard read;
        WorldLockGuard again;
        EXPECT_EQ(PhysicsLock::threadDepths().world, 2u);
        GlobalLockScope write;  // the global scope nests inside a world scope
        EXPECT_EQ(PhysicsLock::threadDepths().global, 1u);
    }
    EXPECT_FALSE(PhysicsLock::isHeldByThisThread());

    // A world guard that began inert stays so when the global scope ends
    // first; a stray leave is ignored.
    GlobalLockScope::enter();
    auto* guard = new WorldLockGuard;
    GlobalLockScope::leave();
    delete guard;
    GlobalLockScope::leave();
    WorldLockGuard::leave();
    EXPECT_EQ(PhysicsLock::threadDepths().global, 0u);
    EXPECT_EQ(PhysicsLock::threadDepths().world, 0u);

    // The lock is really free: another thread takes it at once.
    std::atomic<bool> took{false};
    std::thread([&] {
        GlobalLockScope lock;
        took = true;
    }).join();
    EXPECT_TRUE(took);
}

TEST(PhysicsLock, ThreadsAreMutuallyExclusive)
{
    constexpr int kThreads = 8;
    constexpr int kScopes = 100000;
    long counter = 0;  // guarded by the physics lock only
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kScopes; ++i) {
                // Alternate the two scopes and nest them now and then.
                if ((i + t) & 1) {
                    GlobalLockScope lock;
                    if (inside.fetch_add(1, std::memory_order_relaxed) != 0) overlap = true;
                    if ((i & 15) == 0) {
                        GlobalLockScope nested;
                        ++counter;
                    } else {
                        ++counter;
                    }
                    inside.fetch_sub(1, std::memory_order_relaxed);
                } else {
                    WorldLockGuard lock;
                    if (inside.fetch_add(1, std::memory_order_relaxed) != 0) overlap = true;
                    ++counter;
                    inside.fetch_sub(1, std::memory_order_relaxed);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, long(kThreads) * kScopes);
    EXPECT_FALSE(overlap);
}

TEST(PhysicsLock, StepHoldMakesOtherThreadsWaitAndTheHoldersScopesOnlyCount)
{
    std::atomic<int> stage{0};
    std::atomic<bool> otherInside{false};
    PhysicsLock::beginStepHold();
    std::thread other([&] {
        stage = 1;
        WorldLockGuard lock;
        otherInside = true;
    });
    while (stage.load() == 0) std::this_thread::yield();
    // The holder's own scopes nest freely while the other thread waits.
    {
        GlobalLockScope write;
        WorldLockGuard read;
        EXPECT_EQ(PhysicsLock::threadDepths().global, 1u);
        EXPECT_EQ(PhysicsLock::threadDepths().stepHold, 1u);
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(otherInside);
    }
    {
        WorldLockGuard read;
        EXPECT_EQ(PhysicsLock::threadDepths().world, 1u);
    }
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(otherInside);
    PhysicsLock::endStepHold();
    other.join();
    EXPECT_TRUE(otherInside);
    EXPECT_FALSE(PhysicsLock::isHeldByThisThread());
}

TEST(PhysicsLock, AScopeOpenBeforeTheHoldKeepsItsOwnEntry)
{
    std::atomic<bool> otherInside{false};
    GlobalLockScope::enter();
    {
        PhysicsLock::StepHoldScope hold;
        GlobalLockScope nested;
    }
    // The hold is over but the thread's global scope still holds the lock.
    std::thread other([&] {
        GlobalLockScope lock;
        otherInside = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(otherInside);
    GlobalLockScope::leave();
    other.join();
    EXPECT_TRUE(otherInside);
    PhysicsLock::endStepHold();  // stray: ignored
    EXPECT_FALSE(PhysicsLock::isHeldByThisThread());
}

}  // namespace
