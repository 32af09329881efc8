// The projection slots, the camera initialisation, the per-frame update and
// the camera object's motion controls (against a fake motion).
#include "camera/CameraGame.h"
#include "camera/CameraProjArray.h"
#include "camera/CameraServices.h"
#include "phase/SoftEventPlayer.h"
#include "../behavior/behavior_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A motion whose time advances by speed / 60 at each step.
class FakeMotion : public CameraMotionTarget {
public:
    int32_t play(const char* name, float, float rate, float, float) override
    {
        lastName = name;
        t[kSlot] = 0.0f;
        speed[kSlot] = rate;
        return kSlot;
    }
    int32_t playMapped(int32_t mapId, float blend, float rate, float endTime, float weight) override
    {
        lastMap = mapId;
        return play("mapped", blend, rate, endTime, weight);
    }
    void setNodeFlag(int32_t slot, uint32_t flag) override { flags[slot] |= flag; }
    bool prepareController() override { return controller; }
    float time(int32_t slot) override { return t.count(slot) ? t[slot] : -1.0f; }
    void setSpeed(int32_t slot, float value) override { speed[slot] = value; }
    void setTime(int32_t slot, float seconds) override { t[slot] = seconds; }
    void setPosition(const float v[4]) override { position = v[0]; }
    void setRotation(const float v[4]) override { rotation = v[1]; }
    void step()
    {
        for (auto& [slot, time] : t) time += speed[slot] / 60.0f;
    }

    static constexpr int32_t kSlot = 3;
    std::map<int32_t, float> t, speed;
    std::map<int32_t, uint32_t> flags;
    const char* lastName = nullptr;
    int32_t lastMap = -1;
    bool controller = true;
    float position = 0.0f, rotation = 0.0f;
};

class CameraMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoftEventPlayer::setState(0);
        array.initialize();
    }
    void TearDown() override { SoftEventPlayer::setState(0); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            array.update();
            motion.step();
        }
    }
    cCameraGame camera;
    CameraProjArray array{camera};
    FakeMotion motion;
};

TEST_F(CameraMotion, SlotsAndInitialisation)
{
    EXPECT_EQ(CameraProjArray::get(7), static_cast<cCamera*>(cCameraGame::instance()));
    EXPECT_EQ(array.projection(7), static_cast<cCamera*>(&camera));
    EXPECT_EQ(array.current(), static_cast<cCamera*>(&camera)) << "the camera is current after initialisation";
    EXPECT_EQ(array.projection(2)->enabled, 0u);
    EXPECT_EQ(array.projection(3)->enabled, 0u);
    EXPECT_EQ(array.projection(4)->enabled, 1u);
    EXPECT_TRUE(WindActionWork::isInitialized());
    EXPECT_EQ(WindActionWork::count(), 0u);
    // Without a camera object every control answers "none".
    EXPECT_EQ(array.getTargetFrames(), -1);
    EXPECT_EQ(array.getTargetSeconds(), -1.0f);
    EXPECT_EQ(array.getCurrentFrame(), -1);
    EXPECT_EQ(array.getCurrentSeconds(), -1.0f);
    EXPECT_EQ(array.playCameraMotion("0100"), -1);
    array.setTargetFrames(30);
    array.attachMotionTarget(&motion);
    EXPECT_EQ(array.getTargetFrames(), -1) << "the target set without an object was ignored";
}

TEST_F(CameraMotion, SetDefaultsGivesTheSpareProjectionValues)
{
    cCamera& c = *array.projection(4);
    c.setLookAt(Hw::cVec4{{1, 2, 3}, 1}, Hw::cVec4{{4, 5, 6}, 1}, Hw::cVec4{{1, 0, 0}, 0});
    c.fovY = 0.3f;
    c.nearZ = 2.0f;
    c.farZ = 5.0f;
    c.setDefaults();
    EXPECT_EQ(c.eye.x, 0.0f);
    EXPECT_EQ(c.eye.z, 0.0f);
    EXPECT_EQ(c.target.z, -2.0f);
    EXPECT_EQ(c.up.y, 1.0f);
    EXPECT_EQ(c.up.x, 0.0f);
    EXPECT_EQ(c.fovY, 0.87266463f);
    EXPECT_EQ(c.aspect, 1.7777778f);
    EXPECT_EQ(c.nearZ, 0.1f);
    EXPECT_EQ(c.farZ, 10000.0f);
    // The view looks along -z from the origin.
    EXPECT_NEAR(c.view.m[2][2], 1.0f, 1e-6f);
    EXPECT_NEAR(c.view.m[3][2], 0.0f, 1e-6f);
    EXPECT_EQ(c.frustumNear, 0.1f);
}

TEST_F(CameraMotion, TargetSecondsHoldTheMotion)
{
    array.attachMotionTarget(&motion);
    array.setTargetSeconds(1.5f);
    EXPECT_EQ(array.getTargetFrames(), 90);
    array.setTargetFrames(45);
    EXPECT_EQ(array.getTargetSeconds(), 0.75f);
    array.setTargetSeconds(1.5f);
    array.setRate(2.0f);
    ASSERT_EQ(array.playCameraMotion("0100"), FakeMotion::kSlot);
    EXPECT_EQ(motion.flags[FakeMotion::kSlot], CameraProjArray::kHoldFlag);
    EXPECT_EQ(array.isPlaying(), 1u);
    EXPECT_EQ(motion.speed[FakeMotion::kSlot], 2.0f) << "before the target the node takes the rate";
    frames(120);
    EXPECT_EQ(array.getCurrentSeconds(), 1.5f) << "the motion holds exactly at the target";
    EXPECT_EQ(array.getCurrentFrame(), 90);
    EXPECT_EQ(motion.speed[FakeMotion::kSlot], 0.0f);

    EXPECT_EQ(array.playCameraMotionNoHold("0200"), FakeMotion::kSlot);
    EXPECT_EQ(array.playCameraAnimation(12), FakeMotion::kSlot);
    EXPECT_EQ(motion.lastMap, 12);
}

TEST_F(CameraMotion, PlayingFreezesAndResumesBeforeTheTarget)
{
    array.attachMotionTarget(&motion);
    array.setTargetFrames(120);
    ASSERT_EQ(array.playCameraMotion("0100"), FakeMotion::kSlot);
    frames(30);
    array.setPlaying(0);
    const float frozen = array.getCurrentSeconds();
    frames(30);
    EXPECT_EQ(array.getCurrentSeconds(), frozen);
    EXPECT_EQ(array.isPlaying(), 0u);
    array.setRate(0.5f);
    array.setPlaying(1);
    EXPECT_EQ(motion.speed[FakeMotion::kSlot], 0.5f) << "resumed at the current rate";
    frames(60);
    EXPECT_NEAR(array.getCurrentSeconds(), frozen + 0.5f, 1e-4f);
    array.jumpToFrame(30);
    EXPECT_EQ(array.getCurrentSeconds(), 0.5f);
    array.jumpToSeconds(1.25f);
    EXPECT_EQ(array.getCurrentFrame(), 75);
    const float p[4] = {7, 8, 9, 1};
    array.setCameraObjectTransform(p, p);
    EXPECT_EQ(motion.position, 7.0f);
    EXPECT_EQ(motion.rotation, 8.0f);
}

TEST_F(CameraMotion, SlotsTwoAndThreeRefreshOnlyWhileTheEventCameraIsIdle)
{
    cCamera& two = *array.projection(2);
    cCamera& four = *array.projection(4);
    two.setPosition(Hw::cVec4{{0, 0, 5}, 1});
    four.setPosition(Hw::cVec4{{0, 0, 5}, 1});
    array.update();
    EXPECT_NEAR(two.view.m[3][2], -5.0f, 1e-5f);
    EXPECT_NEAR(four.view.m[3][2], 0.0f, 1e-5f) << "slot 4 is not refreshed by the update";

    const uint64_t steps = SoftEventPlayer::updates();
    SoftEventPlayer::setState(1);
    two.setPosition(Hw::cVec4{{0, 0, 9}, 1});
    camera.setPosition(Hw::cVec4{{0, 0, 9}, 1});
    const Hw::cMatrix before = camera.view;
    array.update();
    EXPECT_EQ(SoftEventPlayer::updates(), steps + 1);
    EXPECT_NEAR(two.view.m[3][2], -5.0f, 1e-5f);
    EXPECT_EQ(camera.view.m[3][2], before.m[3][2]) << "the event camera drives the camera instead";
    SoftEventPlayer::setState(0);
    array.update();
    EXPECT_NEAR(two.view.m[3][2], -9.0f, 1e-5f);
}

TEST_F(CameraMotion, SelectProjection)
{
    array.selectProjection(3);
    EXPECT_EQ(array.current(), array.projection(3));
    array.selectProjection(9);
    EXPECT_EQ(array.current(), array.projection(3));
    array.selectProjection(0);
    EXPECT_EQ(array.current(), static_cast<cCamera*>(&camera));
}

}  // namespace

namespace {

class CameraObjectScene : public behaviortest::EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        BehaviorClassTable::installClass(CameraProjArray::kCameraObjectId, &behaviortest::TestBehavior::make);
    }
    void TearDown() override
    {
        BehaviorClassTable::removeClass(CameraProjArray::kCameraObjectId);
        EntityScene::TearDown();
    }
};

// The camera object is kept by handle: once the entity is released by
// anyone else, the array no longer answers it and its own release touches
// nothing.
TEST_F(CameraObjectScene, AReleasedCameraObjectIsForgotten)
{
    CameraProjArray& cameras = CameraProjArray::instance();
    cameras.createCameraObject();
    Entity* object = cameras.cameraObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getObjId(), CameraProjArray::kCameraObjectId);
    object->requestRelease();
    passes(6);
    EXPECT_EQ(system_->activeCount(), 0u);
    EXPECT_EQ(cameras.cameraObject(), nullptr);
    cameras.releaseCameraObject();
    EXPECT_EQ(cameras.cameraObject(), nullptr);
}

}  // namespace
