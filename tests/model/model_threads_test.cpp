// Eight loaders asking for the same few models at once: each image is built
// once and every caller gets that one record (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "model/model_test_support.h"

using namespace modeltest;

TEST_F(ModelCache, EightThreadsGetOneBuildPerImage)
{
    const std::vector<uint8_t> bytes[3] = {qtxtools::writeWmb(qtxtools::makeCubeModel()),
                                           qtxtools::writeWmb(qtxtools::makeSkinnedStripModel()),
                                           qtxtools::writeWmb(qtxtools::makeSlicedModel())};
    std::vector<Image> images;
    for (int i = 0; i < 12; ++i) images.emplace_back(bytes[i % 3]);
    const int32_t freeAtStart = cModelDataManager::getFreeCount();
    std::vector<std::vector<cModelData*>> seen(8, std::vector<cModelData*>(images.size(), nullptr));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 8) std::this_thread::yield();
            for (int round = 0; round < 20; ++round)
                for (size_t k = 0; k < images.size(); ++k) {
                    const size_t i = (k + size_t(t) * 5) % images.size();
                    cModelData* d = load(images[i]);
                    if (seen[t][i] == nullptr) seen[t][i] = d;
                    else if (seen[t][i] != d) seen[t][i] = reinterpret_cast<cModelData*>(1);
                    if (d) {
                        d->addReference();
                        (void)d->getPartsIndex(1);
                        d->releaseReference();
                    }
                }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(cModelDataManager::getCachedCount(), images.size());
    EXPECT_EQ(cModelDataManager::getFreeCount(), freeAtStart - int32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        ASSERT_NE(seen[0][i], nullptr);
        for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[t][i], seen[0][i]) << "image " << i << " thread " << t;
    }
    // Releasing while others load: the cache stays consistent.
    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const Image& image = images[size_t(t + round) % images.size()];
                if (t % 2) cModelDataManager::releaseRange(image.data(), image.size);
                else load(image);
            }
        });
    for (auto& th : threads) th.join();
    cModelDataManager::releaseRange(nullptr, SIZE_MAX);
    EXPECT_EQ(cModelDataManager::getCachedCount(), 0u);
    EXPECT_EQ(cModelDataManager::getFreeCount(), freeAtStart);
}
