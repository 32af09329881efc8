// The lock-on parts list: filling, look-ups and the target selection.
#include <gtest/gtest.h>

#include "behavior/LockonPartsList.h"
#include "model/Obj.h"

namespace {

// A camera looking along +z: x = 960 + 100 x, y = 540 - 100 y, view
// distance z, on a 1920 x 1080 target.
void testProjector(Hw::cVec4* out, const Hw::cVec4& p, float* width, float* height)
{
    *width = 1920.0f;
    *height = 1080.0f;
    *out = Hw::cVec4{{960.0f + 100.0f * p.x, 540.0f - 100.0f * p.y, 0.5f}, p.z};
}

class LockonTest : public ::testing::Test {
protected:
    void SetUp() override { cLockonPartsList::setScreenProjector(&testProjector); }
    void TearDown() override { cLockonPartsList::setScreenProjector(nullptr); }
    // A part placed at a world point.
    cParts* at(int i, float x, float y, float z)
    {
        parts[i].worldMatrix.m[3][0] = x;
        parts[i].worldMatrix.m[3][1] = y;
        parts[i].worldMatrix.m[3][2] = z;
        return &parts[i];
    }
    int32_t select()
    {
        return list.selectTargetOnScreen(&viewer, &outPart, &outOffset, &outPosition, 960.0f, 540.0f);
    }
    cParts parts[4];
    cLockonPartsList list;
    Hw::cVec4 viewer{{0, 0, 0}, 1};
    cParts* outPart = reinterpret_cast<cParts*>(1);
    Hw::cVec4 outOffset{{7, 7, 7}, 7};
    Hw::cVec4 outPosition{{7, 7, 7}, 7};
};

TEST_F(LockonTest, FillingAndLookups)
{
    const Hw::cVec3 offset{1, 2, 3};
    list.addPartsAt(at(0, 0, 0, 5), 0.5f, &offset, 3);
    list.addPartsAt(&parts[0], 0.5f, nullptr, 9);
    EXPECT_EQ(list.size(), 1u) << "a listed part is not added again";
    EXPECT_EQ(list.getPriority(&parts[0]), 3);
    EXPECT_EQ(list.getPriority(&parts[1]), -1);
    EXPECT_EQ(list.isEnabled(&parts[1]), 1u);
    list.setEnabled(&parts[0], 0);
    EXPECT_EQ(list.isEnabledAt(0), 0u);
    Hw::cVec3 p{9, 9, 9};
    list.getWorldPosition(0, &p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 8.0f);
    Hw::cVec3 untouched{9, 9, 9};
    list.getWorldPosition(5, &untouched);
    EXPECT_EQ(untouched.x, 9.0f);
    list.addPartsKey(&parts[1], 1);
    list.removeParts(&parts[0]);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list.findIndex(&parts[1]), 0);
}

TEST_F(LockonTest, EqualPriorityTakesTheNearerHigherPriorityWins)
{
    list.addPartsSimple(at(0, 0, 0, 10), 0.5f, 1);
    list.addPartsSimple(at(1, 1, 0, 5), 0.5f, 1);
    EXPECT_EQ(select(), 1);
    EXPECT_EQ(outPart, &parts[1]);
    EXPECT_FLOAT_EQ(outPosition.z, 5.0f);
    EXPECT_FLOAT_EQ(outOffset.w, 1.0f);
    list.setPriority(&parts[0], 2);
    EXPECT_EQ(select(), 0) << "higher priority beats nearer";
}

TEST_F(LockonTest, BoostCountsOnlyInsideItsRadius)
{
    list.addPartsSimple(at(0, 0, 0, 4), 0.5f, 0);
    list.setBoost(&parts[0], 10, 5.0f);
    list.addPartsSimple(at(1, 1, 0, 3), 0.5f, 5);
    EXPECT_EQ(select(), 0) << "viewer 4 from the boosted entry";
    viewer = Hw::cVec4{{0, 0, -2}, 1};
    EXPECT_EQ(select(), 1) << "viewer 6 away: no boost";
}

TEST_F(LockonTest, DisabledBehindAndEdgeEntriesAreNeverChosen)
{
    list.addPartsSimple(at(0, 0, 0, 5), 0.5f, 1);
    list.setEnabled(&parts[0], 0);
    list.addPartsSimple(at(1, 9.6f, 0, 5), 0.5f, 1);  // x = 1920: the window's edge
    list.addPartsSimple(at(2, 0, 0, 0.5f), 0.5f, 1);  // view distance not above 1
    EXPECT_EQ(select(), -1);
    EXPECT_EQ(outPart, nullptr);
    EXPECT_EQ(outPosition.x, 7.0f) << "other outputs untouched";
    EXPECT_EQ(outOffset.w, 7.0f);
    list.addPartsSimple(at(3, 9.59f, 0, 5), 0.5f, -2);
    EXPECT_EQ(select(), -1) << "on screen but below the starting priority -1";
    EXPECT_EQ(outPart, nullptr);
}

}  // namespace
