// The stage and effect entries that motion sequences and motion cameras
// reach through the animation hook table.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/AnimationActor.h"
#include "effect/SequenceEffectHooks.h"
#include "stage/SequenceStageHooks.h"

namespace {

TEST(SequenceStageHooks, MotionCameraRequestStoresAndDefaultsTheSecondValue)
{
    using SequenceStage::MotionCameraRequest;
    const float p[4] = {1, 2, 3, 0}, t[4] = {4, 5, 6, 0}, u[4] = {0, 1, 0, 0};
    SequenceStage::requestMotionCameraCut();
    SequenceStage::requestMotionCamera(p, t, u, 0.5f, 2.0f, nullptr, -1);
    MotionCameraRequest& r = SequenceStage::motionCameraRequest();
    EXPECT_TRUE(r.active);
    EXPECT_FALSE(r.cut) << "a new request clears the cut";
    EXPECT_EQ(r.target[2], 6.0f);
    EXPECT_EQ(r.b, 2.0f);
    EXPECT_EQ(r.value, -1);
    for (float b : {-0.5f, std::nanf("")}) {
        SequenceStage::requestMotionCamera(p, t, u, 0.5f, b, nullptr, -1);
        EXPECT_EQ(r.b, MotionCameraRequest::kDefaultValue);
    }
    SequenceStage::requestMotionCameraCut();
    EXPECT_TRUE(r.cut);
}

TEST(SequenceStageHooks, InstallFillsTheirEntriesAndKeepsTheOthers)
{
    AnimationActor::Services before;
    before.getTimeRate = [](Entity*) { return 0.5f; };
    AnimationActor::setServices(before);
    SequenceEffects::install();
    SequenceStage::install();
    const auto& s = AnimationActor::services();
    EXPECT_EQ(AnimationActor::getTimeRate(nullptr), 0.5f);
    ASSERT_NE(s.getOwnEffectDataId, nullptr);
    EXPECT_EQ(s.getOwnEffectDataId(nullptr), 4095);
    ASSERT_NE(s.normaliseObjId, nullptr);
    EXPECT_EQ(s.normaliseObjId(0x7C0000u), 0u);
    EXPECT_EQ(s.normaliseObjId(0x20010u), 0x20010u);
    void* c = s.createEffectController();
    ASSERT_NE(c, nullptr);
    s.destroyEffectController(c);
    EXPECT_NE(s.requestMotionCamera, nullptr);
    AnimationActor::setServices({});
}

}  // namespace
