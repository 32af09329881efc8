// The global texture id table: registered, package and fixed ids.
#include <gtest/gtest.h>

#include <string>

#include "hw/device/Texture.h"
#include "hw/device/TextureIdTable.h"
#include "hw/device/TextureInfoManager.h"
#include "lib/qtxtools/TextureWriter.h"

namespace {

class TextureIdTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Hw::TextureInfoManager::initialize();
        Hw::TextureManager::initialize();
        ASSERT_TRUE(a_.createFromWtb(wtbA_.data(), wtbA_.size()));
        ASSERT_TRUE(b_.createFromWtb(wtbB_.data(), wtbB_.size()));
    }
    void TearDown() override
    {
        a_.reset();
        b_.reset();
        Hw::TextureManager::finalize();
        Hw::TextureInfoManager::finalize();
    }
    static std::string package(uint32_t side)
    {
        return qtxtools::makeWtb({{qtxtools::makeDds(qtxtools::DdsFormat::Argb, side, side,
                                                     {std::vector<uint32_t>(size_t(side) * side, 0xFF808080u)}),
                                   Hw::kTextureRowOneLevel, 0}});
    }
    std::string wtbA_ = package(4), wtbB_ = package(2);
    Hw::cTexture a_, b_;
    Hw::cTextureIdTable table_;
};

TEST_F(TextureIdTableTest, RegisteredIdsFallBackToSlotElevenAndOverwriteTheirEntry)
{
    ASSERT_TRUE(table_.setFixed(0x8000000B, b_, 3));
    const Hw::cTexture* set = &a_;
    uint32_t index = 99;
    ASSERT_TRUE(table_.resolve(set, 0x90000005, index));
    EXPECT_EQ(set->entries(), b_.entries()) << "an unregistered id resolves to fixed slot 11";
    EXPECT_EQ(index, 3u);

    ASSERT_TRUE(table_.registerId(0x90000005, a_, 1));
    ASSERT_TRUE(table_.registerId(0x90000006, a_, 2));
    ASSERT_TRUE(table_.registerId(0x90000005, b_, 7));
    EXPECT_EQ(table_.registeredId(0), 0x90000005u);
    EXPECT_EQ(table_.registeredId(2), Hw::cTextureIdTable::kFree) << "the present id was overwritten";
    ASSERT_TRUE(table_.resolve(set, 0x90000005, index));
    EXPECT_EQ(set->entries(), b_.entries());
    EXPECT_EQ(index, 7u);
    // A second byte other than 0 indexes the caller's own set.
    set = &a_;
    ASSERT_TRUE(table_.resolve(set, 0x90000142, index));
    EXPECT_EQ(set, &a_);
    EXPECT_EQ(index, 0x42u);

    table_.unregisterId(0x90000005);
    EXPECT_EQ(table_.registeredId(0), Hw::cTextureIdTable::kFree);
    table_.unregisterFirstSpecial();
    EXPECT_EQ(table_.registeredId(1), Hw::cTextureIdTable::kFree);
    for (uint32_t i = 0; i < Hw::cTextureIdTable::kRegistered; ++i) ASSERT_TRUE(table_.registerId(0x91000000 + i, a_, i));
    EXPECT_FALSE(table_.registerId(0x92000000, a_, 0)) << "a full area stores nothing";
}

TEST_F(TextureIdTableTest, PackagesResolveByTheirKey)
{
    EXPECT_EQ(Hw::cTextureIdTable::packageKey(0x02340), 0xA234u);
    EXPECT_EQ(Hw::cTextureIdTable::packageKey(0x12340), 0xB234u);
    const std::string wtb = qtxtools::makeWtb(std::vector<qtxtools::WtbTexture>(
        6, qtxtools::WtbTexture{qtxtools::makeDdsArgb(1, 1, {0xFF000000u}), 0, 0}));
    EXPECT_FALSE(table_.addPackage(0x02341, wtb.data(), wtb.size())) << "low five bits must be 0";
    ASSERT_TRUE(table_.addPackage(0x02340, wtb.data(), wtb.size()));
    ASSERT_TRUE(table_.addPackage(0x12340, wtb.data(), wtb.size()));
    const Hw::cTexture* set = &a_;
    uint32_t index = 0;
    ASSERT_TRUE(table_.resolve(set, 0xA2340005, index));
    EXPECT_EQ(set->count(), 6u);
    EXPECT_EQ(index, 5u);
    // Ids with the high half 0xB234 have bit 28 set: registered ids, which
    // fall back to slot 11; the package's slot is never reached.
    set = &a_;
    ASSERT_TRUE(table_.resolve(set, 0xB2340005, index));
    EXPECT_EQ(set->count(), 0u);
    set = &a_;
    EXPECT_FALSE(table_.resolve(set, 0xA3330001, index)) << "no such package";
    EXPECT_EQ(set, &a_);

    table_.removePackage(0x02340);
    EXPECT_FALSE(table_.resolve(set, 0xA2340005, index));
    for (uint32_t i = 0; i < 8; ++i) table_.addPackage(0x40 * (i + 1), wtb.data(), wtb.size());
    EXPECT_FALSE(table_.addPackage(0x1000, wtb.data(), wtb.size())) << "no free slot";
    Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(wtb.data()));
}

TEST_F(TextureIdTableTest, FixedSlotsAreCheckedAndSurviveAClear)
{
    ASSERT_TRUE(table_.setFixed(0x80000007, a_, 0));
    EXPECT_FALSE(table_.setFixed(0x8000000D, a_, 0)) << "slots of 13 or more are refused";
    const Hw::cTexture* set = &b_;
    uint32_t index = 9;
    EXPECT_FALSE(table_.resolve(set, 0x800000FF, index));
    EXPECT_EQ(set, &b_);
    table_.registerId(0x90000001, a_, 0);
    table_.clear();
    EXPECT_EQ(table_.registeredId(0), Hw::cTextureIdTable::kFree);
    ASSERT_TRUE(table_.resolve(set, 0x80000007, index));
    EXPECT_EQ(set->entries(), a_.entries());
    EXPECT_EQ(index, 0u);
}

}  // namespace
