// The actor base, its entity and the class table as the model chain sees
// them.
#include <gtest/gtest.h>

#include "behavior/Behavior.h"
#include "behavior/BehaviorServices.h"
#include "effect/EspControler.h"
#include "lib/qtxtools/MotionWriter.h"
#include "model/ModelHooks.h"

namespace {

TEST(BehaviorStandIn, CreatedActorsCastAndReleaseThroughTheirEntity)
{
    const ModelHooks saved = modelHooks();
    installBehaviorModelHooks();
    Entity entity;
    Behavior* b = BehaviorClassTable::createBehavior(0x20010, &entity);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectId, 0x20010u);
    EXPECT_EQ(entity.getBehavior(), b);
    EXPECT_EQ(modelHooks().getEntityBehavior(&entity), b);
    cObj* asObj = b;
    EXPECT_EQ(objCast<Behavior>(asObj), b);
    EXPECT_EQ(objCast<cObj>(asObj), b);
    cObj plain;
    EXPECT_EQ(objCast<Behavior>(&plain), nullptr);

    b->effect = new cEspControler;
    EXPECT_TRUE(b->hasLiveEffect()) << "a constructed controller is live";
    b->requestRelease();
    EXPECT_TRUE(entity.releaseRequested);
    EXPECT_EQ(b->effect, nullptr) << "the controller was deleted";
    EXPECT_EQ(b->getIfAlive(), nullptr);
    b->requestRelease();  // once only
    delete b;
    setModelHooks(saved);
}

TEST(BehaviorStandIn, ClothAndPlayerHooksReachTheirOwners)
{
    const ModelHooks saved = modelHooks();
    installBehaviorModelHooks();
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
