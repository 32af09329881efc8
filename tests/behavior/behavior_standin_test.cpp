// The actor base, its entity and the class table as the model chain sees
// them.
#include <gtest/gtest.h>

#include "behavior/Behavior.h"
#include "effect/EspControler.h"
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

}  // namespace
