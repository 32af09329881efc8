// The occlusion query pool on the null device: allocation, the per-frame
// poll, results, and allocation from several threads while polling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/OcclusionQuery.h"
#include "platform/gfx.h"
#include "support/null_device.h"

namespace {

namespace oq = Hw::OcclusionQueryManager;
using platform::GraphicsCallKind;

class OcclusionQueryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::startNullDevice(640, 360, 0)); }
    void TearDown() override { Hw::finalize(); }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    size_t deviceCalls() { return platform::nullGraphicsLog(backend())->size(); }
    // A draw the null device counts.
    void draw()
    {
        backend().setVertexShader(backend().createShader(platform::ShaderStage::Vertex, "v", "v"));
        backend().setPixelShader(backend().createShader(platform::ShaderStage::Pixel, "p", "p"));
        backend().drawPrimitive(platform::kPrimTriangleList, 0, 1);
    }
};

TEST_F(OcclusionQueryTest, ThePoolHasTheLayersCountAndRecyclesAfterThePoll)
{
    EXPECT_EQ(oq::getCount(), 1024u);
    std::vector<int32_t> got;
    for (int i = 0; i < 1024; ++i) {
        got.push_back(oq::allocate());
        ASSERT_GE(got.back(), 0);
    }
    EXPECT_EQ(oq::allocate(), -1);
    EXPECT_EQ(oq::getUsedCount(), 1024u);
    ASSERT_TRUE(oq::free(got[10]));
    EXPECT_EQ(oq::allocate(), -1);  // not before the poll
    oq::poll();
    EXPECT_EQ(oq::allocate(), got[10]);
    EXPECT_EQ(oq::getUsedCount(), 1024u);
}

TEST_F(OcclusionQueryTest, ResultsNeedBeginAndEndInThePolledFrame)
{
    const int32_t counted = oq::allocate(), idle = oq::allocate(), begun = oq::allocate();
    ASSERT_TRUE(oq::begin(counted));
    draw();
    draw();
    ASSERT_TRUE(oq::end(counted));
    ASSERT_TRUE(oq::begin(begun));
    oq::poll();
    uint32_t n = 99;
    EXPECT_TRUE(oq::getValidResult(&n, counted));
    EXPECT_EQ(n, 2u);
    EXPECT_FALSE(oq::getResult(&n, idle));  // allocated and polled without begin and end
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(oq::getResult(&n, begun));
    EXPECT_EQ(oq::getWork(begun)->result, 0u);
    // The bits live one frame: the next poll without begin and end reads nothing.
    oq::poll();
    EXPECT_FALSE(oq::getResult(&n, counted));
    // An answer that is not ready yet: success with 0, but not a valid one.
    platform::nullGraphicsScript(backend())->queriesNotReady = true;
    ASSERT_TRUE(oq::begin(counted));
    ASSERT_TRUE(oq::end(counted));
    oq::poll();
    EXPECT_TRUE(oq::getResult(&n, counted));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(oq::getValidResult(&n, counted));
    // A freed query fails at once.
    ASSERT_TRUE(oq::free(counted));
    EXPECT_FALSE(oq::getResult(&n, counted));
    EXPECT_FALSE(oq::begin(counted));
}

TEST_F(OcclusionQueryTest, IndicesOutsideThePoolFailWithoutADeviceCall)
{
    platform::nullGraphicsClearLog(backend());
    uint32_t n = 7;
    for (const int32_t index : {-1, 1024, 5000}) {
        EXPECT_FALSE(oq::begin(index));
        EXPECT_FALSE(oq::end(index));
        EXPECT_FALSE(oq::getResult(&n, index));
        EXPECT_FALSE(oq::getValidResult(&n, index));
        EXPECT_FALSE(oq::free(index));
        EXPECT_EQ(oq::getWork(index), nullptr);
    }
    EXPECT_FALSE(oq::begin(3));  // not allocated
    EXPECT_EQ(deviceCalls(), 0u);
}

TEST_F(OcclusionQueryTest, TheEndOfFramePollsAndFinalizeReleasesEveryQuery)
{
    const int32_t q = oq::allocate();
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(oq::begin(q));
    draw();
    ASSERT_TRUE(oq::end(q));
    ASSERT_TRUE(Hw::endScene());
    Hw::setFramePacingEnabled(false);
    Hw::endFrame();
    uint32_t n = 0;
    EXPECT_TRUE(oq::getValidResult(&n, q));
    EXPECT_EQ(n, 1u);
    platform::nullGraphicsClearLog(backend());
    oq::finalize();
    size_t destroyed = 0;
    for (const auto& c : *platform::nullGraphicsLog(backend())) destroyed += c.kind == GraphicsCallKind::DestroyQuery;
    EXPECT_EQ(destroyed, 1024u);
    EXPECT_EQ(oq::getCount(), 0u);
    EXPECT_EQ(oq::allocate(), -1);
}

TEST(OcclusionQueryStart, AFailingQueryCreationFailsTheLayersStart)
{
    EXPECT_FALSE(testsupport::startNullDevice(640, 360, 0, [](platform::NullGraphicsScript& s) {
        s.failCreationAt[size_t(platform::GraphicsCreation::Query)] = 100;
    }));
    EXPECT_FALSE(Hw::Device::isCreated());
    EXPECT_EQ(oq::getCount(), 0u);
}

TEST_F(OcclusionQueryTest, ThreadsAllocateAndFreeWhileThePollRuns)
{
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> cycles{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 5; ++t)
        workers.emplace_back([&] {
            std::vector<int32_t> held;
            while (!stop.load(std::memory_order_relaxed)) {
                const int32_t i = oq::allocate();
                if (i >= 0) held.push_back(i);
                if (held.size() > 50 || (i < 0 && !held.empty())) {
                    for (int32_t h : held) EXPECT_TRUE(oq::free(h));
                    held.clear();
                }
                cycles.fetch_add(1, std::memory_order_relaxed);
            }
            for (int32_t h : held) oq::free(h);
        });
    // Polls until the workers have been through the pool several times.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int frame = 0; (frame < 300 || cycles.load() < 20000) && std::chrono::steady_clock::now() < until; ++frame) {
        oq::poll();
        std::this_thread::yield();
    }
    stop = true;
    for (auto& w : workers) w.join();
    oq::poll();
    oq::poll();
    EXPECT_GT(cycles.load(), 0u);
    EXPECT_EQ(oq::getUsedCount(), 0u);
    // Every record is back: the whole pool can be taken again.
    for (int i = 0; i < 1024; ++i) ASSERT_GE(oq::allocate(), 0);
    EXPECT_EQ(oq::allocate(), -1);
}

}  // namespace
