// Motion units on several workers at once: each worker starts and stops
// motions on its own unit while another thread looks up handles that were
// just freed and whose entries are being reused.
#include "animation_test_support.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace animtest;
using Animation::Motion::Unit;

TEST_F(AnimationSystem, FiveWorkersStartAndStopWhileStaleHandlesAreLookedUp)
{
    constexpr int kWorkers = 5;
    constexpr int kRounds = 100000;
    static const char motion[] = "m";
    std::atomic<int32_t> lastFreed[kWorkers];
    for (auto& h : lastFreed) h.store(-1);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<uint64_t> staleHits{0};

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            Unit unit;
            Unit::Context context;
            if (!unit.createRoot(nullptr)) {
                failures.fetch_add(1);
                return;
            }
            for (int i = 0; i < kRounds; ++i) {
                const int32_t slot = (i % 3 == 0) ? -1 : i % 16;
                const int32_t id = unit.startPlay<TestLeaf>(context, slot, motion, "w", 0.0f, 1.0f, 0, 0.0f, 1.0f);
                if (id == -1) {
                    failures.fetch_add(1);
                    continue;
                }
                const int32_t handle = unit.getNode(id)->getHandle();
                unit.stop(context, id, 0.0f);
                // The worker's own freed handle never answers again.
                if (unit.getNode(handle) != nullptr) failures.fetch_add(1);
                lastFreed[w].store(handle, std::memory_order_relaxed);
            }
            unit.release();
        });
    std::thread reader([&] {
        const auto& table = NodePool::instance().handles();
        while (!done.load(std::memory_order_relaxed))
            for (auto& h : lastFreed)
                if (table.find(h.load(std::memory_order_relaxed))) staleHits.fetch_add(1);
    });
    for (auto& t : workers) t.join();
    done.store(true);
    reader.join();

    EXPECT_EQ(failures.load(), 0);
    // A stale handle matches only after its entry was reused 256 wraps
    // later; the reader may see that rarely, never a torn entry.
    EXPECT_LT(staleHits.load(), 1000u);
    EXPECT_EQ(pool().count(), 0u);
    EXPECT_EQ(pool().handles().used(), 0u);
}
