#include "system/thread/CriticalSection.h"
#include "system/thread/Semaphore.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(CriticalSection, UnsetLockIsANoOpAndSecondInitializeFails)
{
    Hw::cCriticalSection cs;
    cs.lock();  // not set up: returns at once
    cs.unlock();
    EXPECT_TRUE(cs.initialize());
    EXPECT_FALSE(cs.initialize());
    cs.lock();
    cs.lock();  // recursive for the owner
    cs.unlock();
    cs.unlock();
    cs.terminate();
    EXPECT_FALSE(cs.isInitialized());
}

TEST(CriticalSection, ExcludesOtherThreads)
{
    // Plain and biased: with the bias, one thread owns the lock first and
    // the others end the bias while it is inside.
    for (const bool biased : {false, true}) {
        Hw::cCriticalSection cs;
        ASSERT_TRUE(cs.initialize(biased));
        int counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 10000; ++i) {
                    Hw::ScopedLock<Hw::cCriticalSection> guard(cs);
                    ++counter;
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(counter, 40000) << (biased ? "biased" : "plain");
    }
}

// The bias owner holds the lock twice when a second thread comes: that
// thread gets in only once the owner has left both levels.
TEST(CriticalSection, ASecondThreadWaitsForTheBiasOwnerToLeave)
{
    Hw::cCriticalSection cs;
    ASSERT_TRUE(cs.initialize(true));
    cs.lock();  // this thread takes the bias
    cs.unlock();
    cs.lock();
    cs.lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        cs.lock();
        entered = true;
        cs.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered);
    cs.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered);
    cs.unlock();
    other.join();
    EXPECT_TRUE(entered);
    // The former owner now takes the ordinary lock, recursively too.
    cs.lock();
    cs.lock();
    cs.unlock();
    cs.unlock();
    cs.terminate();
    cs.lock();  // not set up: nothing happens
    cs.unlock();
}

TEST(Semaphore, ReleasePastMaximumIsRefused)
{
    Hw::Semaphore s;
    EXPECT_FALSE(s.release());  // no semaphore yet
    ASSERT_TRUE(s.create(0, 1));
    EXPECT_FALSE(s.create(0, 1));
    EXPECT_TRUE(s.release());
    EXPECT_FALSE(s.release());
    EXPECT_EQ(s.count(), 1);
    EXPECT_TRUE(s.wait());
    EXPECT_FALSE(s.tryWait());
}

TEST(Semaphore, InvalidCountsAreRejected)
{
    Hw::Semaphore s;
    EXPECT_FALSE(s.create(2, 1));
    EXPECT_FALSE(s.create(0, 0));
    EXPECT_FALSE(s.create(-1, 1));
}

TEST(Semaphore, WaitBlocksUntilRelease)
{
    Hw::Semaphore s;
    ASSERT_TRUE(s.create(0, 1));
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        s.wait();
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(passed.load());
    EXPECT_TRUE(s.release());
    waiter.join();
    EXPECT_TRUE(passed.load());
}

TEST(CriticalSection, RecursiveHoldersUnderContentionLoseNothing)
{
    Hw::cCriticalSection cs;
    ASSERT_TRUE(cs.initialize());
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Hw::ScopedLock<Hw::cCriticalSection> outer(cs);
                Hw::ScopedLock<Hw::cCriticalSection> inner(cs);
                const int seen = counter;
                if (i % 1000 == 0) std::this_thread::yield();  // let waiters fall asleep
                counter = seen + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 160000);
}

TEST(CriticalSection, RawFormLocksEvenWhenNotSetUp)
{
    Hw::cCriticalSection cs;
    cs.lockRaw();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        cs.lockRaw();
        entered = true;
        cs.unlockRaw();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    cs.unlockRaw();
    other.join();
    EXPECT_TRUE(entered.load());
}
