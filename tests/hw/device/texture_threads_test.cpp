// Lookups by texture id from four workers while a task loads and releases
// texture sets (run it under ThreadSanitizer to see that it is clean).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "lib/qtxtools/TextureWriter.h"

namespace {

namespace tim = Hw::TextureInfoManager;

TEST(TextureThreads, WorkersLookUpIdsWhileATaskLoadsAndReleasesSets)
{
    tim::initialize();
    Hw::TextureManager::initialize();
    Hw::setFrameCounter(500);
    tim::resetFrameCache();
    const std::string dds = qtxtools::makeDdsArgb(2, 2, {1, 2, 3, 4});
    // A set that stays: the workers read it in id mode.
    const std::string stable = qtxtools::makeWtb({{dds, 0x20, 0x100}, {dds, 0x20, 0x101}}, true);
    Hw::cTexture kept;
    ASSERT_TRUE(kept.createFromWtb(stable.data(), stable.size()));
    // Sets the task loads and releases over and over.
    std::vector<std::string> churn;
    for (uint32_t i = 0; i < 4; ++i) churn.push_back(qtxtools::makeWtb({{dds, 0x20, 0x200 + i}, {dds, 0x20, 0x100}}));

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> lookups{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            uint64_t n = 0;
            while (!stop.load(std::memory_order_acquire)) {
                // The kept set's own id resolves to an entry of some set that
                // registered 0x101: only the kept one did.
                EXPECT_EQ(kept.getEntry(0x101), kept.entries() + 1);
                tim::lookup(0x200 + uint32_t(w), 500);
                tim::lookup(0x100, 500);
                tim::resolve(0x203);
                ++n;
            }
            lookups += n;
        });
    std::thread task([&] {
        for (int round = 0; round < 300; ++round) {
            std::vector<Hw::cTexture> handles(churn.size());
            for (size_t i = 0; i < churn.size(); ++i)
                EXPECT_TRUE(handles[i].createFromWtb(churn[i].data(), churn[i].size()));
            for (size_t i = 0; i < churn.size(); ++i) {
                Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(churn[i].data()));
                handles[i].reset();
            }
            if (round % 50 == 0) tim::resetFrameCache();
        }
    });
    task.join();
    stop.store(true, std::memory_order_release);
    for (std::thread& t : workers) t.join();
    EXPECT_GT(lookups.load(), 0u);
    EXPECT_EQ(tim::lookup(0x200, 500), nullptr);
    EXPECT_EQ(tim::resolve(0x100), kept.entries());
    Hw::TextureManager::finalize();
    tim::finalize();
}

}  // namespace
