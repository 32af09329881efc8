// The link record's and the shot data's defaults.
#include <gtest/gtest.h>

#include "behavior/BalkanShotData.h"
#include "behavior/LinkRecord.h"

namespace {

TEST(SmallRecords, LinkRecordDefaults)
{
    const LinkRecord r;
    EXPECT_EQ(r.a, 0u);
    EXPECT_EQ(r.b, 0xFFFFu);
    EXPECT_EQ(r.c, 0u);
    EXPECT_EQ(r.d, 0xFFFFFFFFu);
    EXPECT_EQ(r.e, 0u);
    EXPECT_EQ(r.link.value(), 0u);
    EXPECT_EQ(r.f, 1u);
}

TEST(SmallRecords, ShotDataStartsEmpty)
{
    const BalkanShotData shot;
    EXPECT_EQ(shot.timer, -1.0f);
    for (uint32_t w : shot.words) EXPECT_EQ(w, 0u);
    EXPECT_EQ(shot.cast.work, nullptr);
    EXPECT_EQ(shot.target.value(), 0u);
    EXPECT_EQ(shot.attack.motionNo, -1);
    EXPECT_EQ(shot.motion.motionNo, -1);
    EXPECT_FALSE(shot.effect.isDead());
}

}  // namespace
