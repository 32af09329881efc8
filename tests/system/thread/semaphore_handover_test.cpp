#include "system/thread/Semaphore.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Restores the program-wide spin time.
struct SpinScope {
    uint32_t saved = Hw::Semaphore::spinNanoseconds();
    explicit SpinScope(uint32_t ns) { Hw::Semaphore::setSpinNanoseconds(ns); }
    ~SpinScope() { Hw::Semaphore::setSpinNanoseconds(saved); }
};

class SemaphoreSpin : public ::testing::TestWithParam<uint32_t> {};

// The waiter frees the semaphore the moment its wait returns, as a task
// manager does with a finished task's semaphores: the release must not touch
// the semaphore after the count is visible.
TEST_P(SemaphoreSpin, WaiterMayFreeTheSemaphoreAsSoonAsItsWaitReturns)
{
    SpinScope spin(GetParam());
    for (int i = 0; i < 300; ++i) {
        auto* s = new Hw::Semaphore;
        ASSERT_TRUE(s->create(0, 1));
        std::thread releaser([s] { s->release(); });
        EXPECT_TRUE(s->wait());
        delete s;
        releaser.join();
    }
}

// Ping-pong between two threads, sleeping or spinning: no hand-over is lost.
TEST_P(SemaphoreSpin, PingPongLosesNoHandOver)
{
    SpinScope spin(GetParam());
    Hw::Semaphore ping, pong;
    ping.create(0, 1);
    pong.create(0, 1);
    int shared = 0;  // handed back and forth, never touched at once
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i) {
            ping.wait();
            ++shared;
            pong.release();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        ++shared;
        ping.release();
        pong.wait();
    }
    other.join();
    EXPECT_EQ(shared, 4000);
    EXPECT_EQ(ping.count(), 0);
    EXPECT_EQ(pong.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(SleepOrSpin, SemaphoreSpin, ::testing::Values(0u, 20'000u));

TEST(SemaphoreCounting, ManyWaitersEachTakeOneCount)
{
    SpinScope spin(0);
    Hw::Semaphore s;
    ASSERT_TRUE(s.create(0, 4));
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i)
        waiters.emplace_back([&] {
            s.wait();
            taken.fetch_add(1);
        });
    int released = 0;
    while (released < 8)
        if (s.release()) ++released;
        else std::this_thread::yield();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(taken.load(), 8);
    EXPECT_EQ(s.count(), 0);
}

TEST(SemaphoreCounting, ClosedSemaphoreRefusesEverything)
{
    Hw::Semaphore s;
    ASSERT_TRUE(s.create(1, 2));
    s.close();
    EXPECT_FALSE(s.isCreated());
    EXPECT_FALSE(s.wait());
    EXPECT_FALSE(s.tryWait());
    EXPECT_FALSE(s.release());
    EXPECT_EQ(s.count(), 0);
    EXPECT_TRUE(s.create(0, 1));  // can be created again
}

}  // namespace
