// The table of the 49 model vertex formats: masks, distinct objects for the
// I forms, and its create / release cycle.
#include "hw/device/Device.h"
#include "hw/device/ModelVertexFormat.h"
#include "support/null_device.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// The usage mask of every index, in index order.
constexpr uint32_t kMasks[cModelVertexFormatTable::kCount] = {
    0x3,     0x103,   0x303,   0x3,     0x103,   0x303,   0x33,    0x133,   0x333,   0x107,
    0x307,   0x107,   0x307,   0x137,   0x337,   0x10003, 0x10103, 0x10303, 0x10003, 0x10103,
    0x10303, 0x10303, 0x10033, 0x10133, 0x10333, 0x10333, 0x10007, 0x10107, 0x10307, 0x10007,
    0x10107, 0x10307, 0x10507, 0x10137, 0x10337, 0x1,     0x101,   0x1,     0x101,   0x3,
    0x31,    0x131,   0x10101, 0x10101, 0x10301, 0x10131, 0x10331, 0x201,   0x231};
// (I form, the form it repeats).
constexpr int kSameAs[][2] = {{3, 0},   {4, 1},   {5, 2},   {11, 9},  {12, 10}, {18, 15}, {19, 16},
                              {20, 17}, {29, 26}, {30, 27}, {31, 28}, {37, 35}, {38, 36}, {43, 42}};

size_t elementCount(const Hw::VertexElement* e)
{
    size_t n = 0;
    while (e[n].stream != platform::kDeclEndStream) ++n;
    return n;
}

bool sameElements(const Hw::VertexElement* a, const Hw::VertexElement* b)
{
    const size_t n = elementCount(a);
    if (n != elementCount(b)) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
    return true;
}

class ModelVertexFormatTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::startNullDevice(64, 64)); }
    void TearDown() override
    {
        table.release();
        Hw::finalize();
    }
    cModelVertexFormatTable table;
};

}  // namespace

TEST_F(ModelVertexFormatTest, EveryIndexHasItsMaskAndAnObjectOfItsOwn)
{
    for (int i = 0; i < cModelVertexFormatTable::kCount; ++i) EXPECT_EQ(table.getFormat(i), nullptr) << i;
    ASSERT_TRUE(table.create());
    std::set<const Hw::cVertexFormat*> objects;
    for (int i = 0; i < cModelVertexFormatTable::kCount; ++i) {
        Hw::cVertexFormat* f = table.getFormat(i);
        ASSERT_NE(f, nullptr) << i;
        EXPECT_NE(f->declaration(), 0u) << i;
        EXPECT_EQ(f->usageMask(), kMasks[i]) << "index " << i;
        EXPECT_EQ(Hw::usageMaskOf(cModelVertexFormatTable::elements(i)), kMasks[i]) << i;
        objects.insert(f);
    }
    EXPECT_EQ(objects.size(), size_t(cModelVertexFormatTable::kCount));
    for (const auto& [form, base] : kSameAs) {
        EXPECT_NE(table.getFormat(form), table.getFormat(base)) << form;
        EXPECT_TRUE(sameElements(cModelVertexFormatTable::elements(form), cModelVertexFormatTable::elements(base)))
            << form;
    }
    EXPECT_EQ(table.getFormat(-1), nullptr);
    EXPECT_EQ(table.getFormat(49), nullptr);
}

TEST_F(ModelVertexFormatTest, TheSceneryFormHasNoTextureCoordinateBit)
{
    ASSERT_TRUE(table.create());
    EXPECT_EQ(table.getFormat(39)->usageMask() & 0xFF00u, 0u);
    const Hw::VertexElement* b = cModelVertexFormatTable::elements(39);
    EXPECT_EQ(b[2].stream, 4);
    EXPECT_EQ(b[2].usageIndex, 9);
}

TEST_F(ModelVertexFormatTest, ReleaseThenCreateMakesEveryIndexLiveAgain)
{
    ASSERT_TRUE(table.create());
    table.release();
    for (int i = 0; i < cModelVertexFormatTable::kCount; ++i) {
        ASSERT_NE(table.getFormat(i), nullptr) << i;
        EXPECT_EQ(table.getFormat(i)->declaration(), 0u) << i;
    }
    ASSERT_TRUE(table.create());
    for (int i = 0; i < cModelVertexFormatTable::kCount; ++i) EXPECT_NE(table.getFormat(i)->declaration(), 0u) << i;
}

TEST(ModelVertexFormatNoDevice, CreateFailsAndLeavesEntriesNull)
{
    cModelVertexFormatTable table;
    EXPECT_FALSE(table.create());
    for (int i = 0; i < cModelVertexFormatTable::kCount; ++i) EXPECT_EQ(table.getFormat(i), nullptr) << i;
}
