// The model layer's hooks that the actor layer fills: the motion reader for
// cloths and the player placement for start positions.
#include <gtest/gtest.h>

#include <vector>

#include "behavior/Behavior.h"
#include "behavior/BehaviorServices.h"
#include "lib/qtxtools/MotionWriter.h"
#include "model/ModelHooks.h"

namespace {

TEST(BehaviorModelHooks, ClothAndPlayerHooksReachTheirOwners)
{
    const ModelHooks saved = modelHooks();
    installEntityHooks();
    const ModelHooks& h = modelHooks();
    ASSERT_NE(h.motionHasPartTrack, nullptr);
    ASSERT_NE(h.castRayImmediate, nullptr);
    ASSERT_NE(h.playerExists, nullptr);
    ASSERT_NE(h.setPlayerPositionRotation, nullptr);

    qtxtools::MotionDescription d;
    d.tracks = {qtxtools::MotionTrack::constantValue(0x21, 3, 0.5f)};
    const std::vector<uint8_t> motion = qtxtools::writeMotion(d);
    EXPECT_TRUE(h.motionHasPartTrack(motion.data(), uint32_t(motion.size()), 0x21));
    EXPECT_FALSE(h.motionHasPartTrack(motion.data(), uint32_t(motion.size()), 0x22));
    EXPECT_FALSE(h.motionHasPartTrack(motion.data(), 8, 0x21)) << "a cut motion is no motion";

    PlayerEntity::setExists(true);
    EXPECT_TRUE(h.playerExists());
    h.setPlayerPositionRotation({1.0f, 2.0f, 3.0f}, {0.0f, 0.5f, 0.0f});
    EXPECT_FLOAT_EQ(PlayerEntity::position().y, 2.0f);
    EXPECT_FLOAT_EQ(PlayerEntity::rotation().y, 0.5f);
    PlayerEntity::setExists(false);
    EXPECT_FALSE(h.playerExists());
    setModelHooks(saved);
}

}  // namespace
