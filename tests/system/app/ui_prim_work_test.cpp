#include "hw/device/TargetTexture.h"
#include "hw/device/Texture.h"
#include "render/OtManager.h"
#include "render/Rendering.h"
#include "system/app/UIPrimWork.h"
#include "support/null_device.h"
#include "support/prim_fixture.h"
#include "support/scene_table.h"

#include <gtest/gtest.h>

namespace {

class UIPrimWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(320, 240));
        ASSERT_TRUE(testsupport::loadPresets());
        ASSERT_TRUE(testsupport::openPrimHeaps());
        ASSERT_TRUE(testsupport::openSceneTable());
    }
    void TearDown() override
    {
        cOtManager::instance().shutdown();
        Hw::g_PrimHeapPair.release();
        Hw::finalize();
    }
    static std::vector<testsupport::QueuedWork> queued() { return testsupport::queuedWorks(); }
};

}  // namespace

TEST_F(UIPrimWorkTest, QueuesOneQuadOnSubLayer103OfLayer1)
{
    Hw::cLockableTexture texture;
    ASSERT_TRUE(texture.create(4, 4, 1));
    drawUIQuad(10, 20, 30, 40, 0.1f, 0.2f, 0.3f, 0.4f, 1, 1, 0.5f, 0.25f, 0.75f, &texture, true);
    auto entries = queued();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].layer, 1u);
    EXPECT_EQ(entries[0].subLayer, 103u);
    EXPECT_EQ(entries[0].pass, 1u);
    EXPECT_EQ(entries[0].priority, 0u);
    ASSERT_NE(entries[0].work, nullptr);
    auto* work = static_cast<const cUIPrimWork*>(entries[0].work);
    EXPECT_EQ(work->layer(), cUIPrimWorkBase::kScreenLayer);
    EXPECT_EQ(work->primitiveCount(), 1u);
    EXPECT_EQ(work->verticesPerPrimitive(), 4u);
    EXPECT_EQ(work->vertexCount(), 2u);
    EXPECT_EQ(work->texture(), &texture);
    EXPECT_EQ(work->sampling(), 2u);
    EXPECT_EQ(work->textureMode(), 0u);
    EXPECT_EQ(work->colour()[1], 0.5f);
    EXPECT_EQ(work->colour()[3], 0.75f);
    const UIQuad& q = work->quad(0);
    EXPECT_EQ(q.x, 10);
    EXPECT_EQ(q.height, 40);
    EXPECT_EQ(q.u1, 0.3f);
    EXPECT_EQ(q.orientation, 1u);
    for (float factor : q.colourFactors) EXPECT_EQ(factor, 1.0f);
}

TEST_F(UIPrimWorkTest, TextureFlagBit27SelectsMode2AndSharpSamplingIs1)
{
    // A package texture whose row has flag bit 27.
    Hw::cLockableTexture texture;
    ASSERT_TRUE(texture.create(4, 4, 1));
    texture.getEntry(0)->flags = cUIPrimWork::kTextureFlagMode2;
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, &texture, false);
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, nullptr, false);
    auto entries = queued();
    ASSERT_EQ(entries.size(), 2u);
    auto* withFlag = static_cast<const cUIPrimWork*>(entries[0].work);
    EXPECT_EQ(withFlag->textureMode(), 2u);
    EXPECT_EQ(withFlag->sampling(), 1u);
    EXPECT_EQ(static_cast<const cUIPrimWork*>(entries[1].work)->textureMode(), 0u);
}

TEST_F(UIPrimWorkTest, NothingIsQueuedWithoutFrameHeapRoom)
{
    Hw::g_PrimHeapPair.release();
    EXPECT_EQ(cUIPrimWork::create(Hw::g_PrimHeapPair.currentPrim), nullptr);
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, nullptr, true);
    EXPECT_TRUE(queued().empty());
    // Room for one work's object only: the second is refused.
    ASSERT_TRUE(testsupport::openPrimHeaps(2 * (sizeof(cUIPrimWork) + 16)));
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, nullptr, true);
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, nullptr, true);
    EXPECT_EQ(queued().size(), 1u);
    // Room for the object but not for its corners: refused as well.
    Hw::g_PrimHeapPair.release();
    ASSERT_TRUE(testsupport::openPrimHeaps(1u << 16, 2 * 60));
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, nullptr, true);
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(UIPrimWorkTest, AQuadIsDrawnDuringTheNextFrameAndItsMemoryIsKeptMeanwhile)
{
    cOtManager& table = cOtManager::instance();
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, nullptr, true);
    ASSERT_EQ(queued().size(), 1u);
    const Hw::cOtWork* first = queued()[0].work;
    uint64_t draws = cUIPrimWorkBase::drawCount();
    table.draw();
    EXPECT_EQ(cUIPrimWorkBase::drawCount(), draws);  // not in its own frame
    table.sortWork(nullptr, 0);
    table.swapBuffer();
    Hw::g_PrimHeapPair.swap();
    EXPECT_TRUE(queued().empty());
    // The next frame's works take the other block while the first is drawn.
    drawUIQuad(0, 0, 8, 8, 0, 0, 1, 1, 0, 1, 1, 1, 1, nullptr, true);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_NE(queued()[0].work, first);
    table.draw();
    EXPECT_EQ(cUIPrimWorkBase::drawCount(), draws + 1);
    table.sortWork(nullptr, 0);
    table.swapBuffer();
    Hw::g_PrimHeapPair.swap();
    table.draw();
    EXPECT_EQ(cUIPrimWorkBase::drawCount(), draws + 2);
    table.sortWork(nullptr, 0);
    table.swapBuffer();
    Hw::g_PrimHeapPair.swap();
    table.draw();
    EXPECT_EQ(cUIPrimWorkBase::drawCount(), draws + 2);
}
