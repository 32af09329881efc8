#include "render/SceneFrame.h"
#include "render/ScreenFade.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
class ScreenFade : public ::testing::Test {
protected:
    void SetUp() override { cFilterOwner::init(nullptr); }
    void TearDown() override { cFilterOwner::release(); }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) cFilterOwner::frame();
    }
};
}  // namespace

TEST_F(ScreenFade, AFadeEndsAfterItsFrames)
{
    uint32_t fade = cFilter::request(cFilter::kClear, cFilter::kBlack, 30);
    ASSERT_NE(fade, 0u);
    frames(29);
    EXPECT_FALSE(cFilter::isFinished(fade));
    frames(1);
    EXPECT_TRUE(cFilter::isFinished(fade));
    EXPECT_EQ(cFilter::currentColour(), cFilter::kBlack);
    EXPECT_NE(cFilter::remove(fade), nullptr);
    EXPECT_EQ(cFilter::remove(fade), nullptr);
    EXPECT_TRUE(cFilter::isFinished(fade));  // a removed fade counts as finished
    EXPECT_TRUE(cFilter::isFinished(0));
    uint32_t instant = cFilter::request(cFilter::kBlack, cFilter::kBlack, 0);
    EXPECT_TRUE(cFilter::isFinished(instant));
}

TEST_F(ScreenFade, HalfWayTheColourIsHalfWay)
{
    cFilter::request(cFilter::kBlack, cFilter::kClear, 90);
    frames(45);
    EXPECT_EQ(cFilter::currentColour() >> 24, 0x80u);
}

TEST_F(ScreenFade, FadesStandStillWithoutTheFilterAndEndWithIt)
{
    uint32_t fade = cFilter::request(cFilter::kClear, cFilter::kBlack, 2);
    cFilterOwner::release();
    cFilterOwner::frame();
    cFilterOwner::frame();
    EXPECT_TRUE(cFilter::isFinished(fade));  // released with the filter
    EXPECT_EQ(cFilter::activeCount(), 0u);
    cFilterOwner::init(nullptr);
    uint32_t kept = cFilter::request(cFilter::kClear, cFilter::kBlack, 2);
    cFilterOwner::init(reinterpret_cast<const void*>(0x10));  // an existing filter keeps its table
    EXPECT_EQ(cFilterOwner::colourTable(), nullptr);
    frames(2);
    EXPECT_TRUE(cFilter::isFinished(kept));
}

TEST_F(ScreenFade, EightFadesAtMost)
{
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < cFilter::kCapacity; ++i) handles.push_back(cFilter::request(0, cFilter::kBlack, 10));
    for (uint32_t h : handles) EXPECT_NE(h, 0u);
    EXPECT_EQ(cFilter::request(0, cFilter::kBlack, 10), 0u);
    cFilter::remove(handles[3]);
    EXPECT_NE(cFilter::request(0, cFilter::kBlack, 10), 0u);
}
