// The lock-on parts list: filling, look-ups and the target selection.
#include <gtest/gtest.h>

#include "behavior/Behavior.h"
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

TEST_F(LockonTest, NearestKeepsToTheHighestPriorityTakenSoFar)
{
    const Hw::cVec4 point{{0, 0, 0}, 1};
    Hw::cVec4 out{{7, 7, 7}, 7};
    EXPECT_EQ(list.selectNearest(&out, &point), -1);
    EXPECT_EQ(out.x, 7.0f) << "nothing listed: untouched";
    list.addPartsSimple(at(0, 0, 0, 9), 0.5f, 0);
    list.addPartsSimple(at(1, 0, 0, 4), 0.5f, 2);
    list.addPartsSimple(at(2, 0, 0, 2), 0.5f, 1);  // nearer, but below the priority taken
    list.addPartsSimple(at(3, 0, 0, 3), 0.5f, 2);
    EXPECT_EQ(list.selectNearest(&out, &point), 3);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    list.setEnabledAt(3, 0);
    EXPECT_EQ(list.selectNearest(&out, &point), 1) << "a disabled entry is never taken";
}

TEST_F(LockonTest, PositionNearClampsTheHeightToTheRadius)
{
    list.addPartsSimple(at(0, 1, 2, 3), 0.5f, 0);
    struct Case {
        float referenceY, y;
    } cases[] = {{2.2f, 2.2f}, {9.0f, 2.5f}, {-4.0f, 1.5f}, {2.5f, 2.5f}};
    for (const Case& c : cases) {
        Hw::cVec3 out{};
        const Hw::cVec3 reference{50, c.referenceY, 50};
        list.getWorldPositionNear(0, &out, &reference);
        EXPECT_FLOAT_EQ(out.y, c.y) << c.referenceY;
        EXPECT_FLOAT_EQ(out.x, 1.0f);
        EXPECT_FLOAT_EQ(out.z, 3.0f);
    }
    Hw::cVec3 untouched{9, 9, 9};
    const Hw::cVec3 reference{};
    list.getWorldPositionNear(1, &untouched, &reference);
    EXPECT_EQ(untouched.y, 9.0f);
}

TEST_F(LockonTest, SectorSearchOfTheSecondaryList)
{
    const Hw::cVec3 from{0, 0, 0};
    cParts* out = &parts[0];
    list.findInSector(&out, &from, 1.0f, -1.0f, 10.0f, 0.0f, 0.5f);
    EXPECT_EQ(out, nullptr) << "an empty secondary list selects nothing";
    list.addSecondary(at(0, 0, 0, 6), 0.5f);     // ahead, farther
    list.addSecondary(at(1, 0, 0, 3), 0.5f);     // ahead, nearer
    list.addSecondary(at(2, 3, 0, 0.1f), 0.5f);  // to the side: outside the yaw limit
    list.addSecondary(at(3, 0, 5, 1), 0.5f);     // ahead but above the band
    list.findInSector(&out, &from, 1.0f, -1.0f, 10.0f, 0.0f, 0.5f);
    EXPECT_EQ(out, &parts[1]);
    list.findInSector(&out, &from, 1.0f, -1.0f, 2.0f, 0.0f, 0.5f);
    EXPECT_EQ(out, nullptr) << "nothing within the range";
    list.findInSector(&out, &from, 1.0f, -1.0f, 10.0f, 1.5707964f, 0.5f);
    EXPECT_EQ(out, &parts[2]) << "turned to +x";
    list.findInSector(&out, &from, 4.6f, -1.0f, 10.0f, 0.0f, 0.5f);
    EXPECT_EQ(out, &parts[3]) << "the band widened by the radius reaches it";
    EXPECT_EQ(list.findIndex(&parts[1]), -1) << "the main list is not touched";
}

TEST_F(LockonTest, OwnerTargetOnScreen)
{
    EXPECT_FALSE(list.isTargetOnScreen(960.0f, 540.0f)) << "no owner";
    Behavior owner;
    list.owner = &owner;
    owner.worldMatrix.m[3][2] = 5.0f;
    EXPECT_TRUE(list.isTargetOnScreen(960.0f, 540.0f));
    owner.worldMatrix.m[3][2] = -5.0f;
    EXPECT_FALSE(list.isTargetOnScreen(960.0f, 540.0f)) << "behind the viewer";
    list.owner = nullptr;
}

}  // namespace
