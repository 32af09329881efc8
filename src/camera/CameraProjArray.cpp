#include "camera/CameraProjArray.h"

#include "animation/AnimationUnit.h"
#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "camera/CameraGame.h"
#include "camera/CameraServices.h"
#include "phase/SoftEventPlayer.h"
#include "stage/AnimationMap.h"
#include "system/math/Matrix.h"

#include <cmath>

namespace {

// The camera actor's motion through its animation unit.
class BehaviorCameraMotion final : public CameraMotionTarget {
public:
    void bind(Behavior* behavior) { behavior_ = behavior; }
    Behavior* behavior() const { return behavior_; }

    int32_t play(const char* name, float blend, float rate, float endTime, float weight) override
    {
        AnimationUnit* unit = readyUnit();
        if (unit == nullptr || name == nullptr) return -1;
        return unit->playMotion(name, 0, blend, weight, 0, endTime, rate);
    }
    int32_t playMapped(int32_t mapId, float blend, float rate, float endTime, float weight) override
    {
        const AnimationMap* map = behavior_->getAnimationMap();
        return map != nullptr ? play(map->getMotionName(mapId), blend, rate, endTime, weight) : -1;
    }
    void setNodeFlag(int32_t slot, uint32_t flag) override
    {
        behavior_->setMotionNodeFlag(slot, static_cast<int32_t>(flag), true);
    }
    bool prepareController() override { return readyUnit() != nullptr; }
    float time(int32_t slot) override
    {
        AnimationUnit* unit = behavior_->getAnimation();
        return unit != nullptr ? unit->getMotionTime(slot) : -1.0f;
    }
    void setSpeed(int32_t slot, float value) override { behavior_->setMotionNodeValue(slot, value); }
    void setTime(int32_t slot, float seconds) override { behavior_->applyMotionNodeValue(slot, seconds); }
    void setPosition(const float v[4]) override { behavior_->setPosition(Hw::cVec4{{v[0], v[1], v[2]}, v[3]}); }
    void setRotation(const float v[4]) override { behavior_->setRotation(Hw::cVec4{{v[0], v[1], v[2]}, v[3]}); }

private:
    AnimationUnit* readyUnit() const
    {
        AnimationUnit* unit = behavior_ != nullptr ? behavior_->getAnimation() : nullptr;
        return unit != nullptr && unit->isReady() ? unit : nullptr;
    }
    Behavior* behavior_ = nullptr;
};

BehaviorCameraMotion gActorMotion;

}  // namespace

bool isBehaviorCamera(const Behavior* behavior)
{
    // The camera actor's class is known by the object id it is created with.
    return behavior != nullptr && behavior->entity != nullptr &&
           behavior->entity->getObjId() == CameraProjArray::kCameraObjectId;
}

CameraProjArray::CameraProjArray(cCameraGame& camera) : camera_(camera) {}

CameraProjArray& CameraProjArray::instance()
{
    static CameraProjArray array(*cCameraGame::instance());
    return array;
}

cCamera* CameraProjArray::get(int index) { return instance().projection(index); }

cCamera* CameraProjArray::projection(int index)
{
    if (index < 1 || index > kSlotCount) return &camera_;
    return &slots_[index - 1];
}

void CameraProjArray::selectProjection(int index)
{
    if (index < 0 || index > kSlotCount) return;
    current_ = projection(index);
}

void CameraProjArray::clearMotionFields()
{
    targetSeconds_ = -1.0f;
    targetFrames_ = -1;
    playing_ = 0;
    motionSlot_ = 0;
    rate_ = 1.0f;
}

void CameraProjArray::initialize()
{
    current_ = &camera_;
    camera_.initialize();
    for (int i = 2; i <= kSlotCount; ++i) slots_[i - 1].setDefaults();
    slots_[1].enabled = 0;
    slots_[2].enabled = 0;
    WindActionWork::initialize();
    cameraObject_.reset();
    motion_ = nullptr;
    gActorMotion.bind(nullptr);
    clearMotionFields();
}

void CameraProjArray::update()
{
    if (playing_ != 0) stepMotion();
    if (SoftEventPlayer::state() == 0) {
        camera_.stepFrame();
        slots_[1].updateMatrices();
        slots_[2].updateMatrices();
    } else {
        SoftEventPlayer::update();
    }
}

void CameraProjArray::stepMotion()
{
    if (motion_ == nullptr || targetFrames_ == -1 || targetSeconds_ == -1.0f) return;
    if (!motion_->prepareController()) return;
    const float t = motion_->time(motionSlot_);
    if (t >= targetSeconds_) {
        motion_->setSpeed(motionSlot_, 0.0f);
        motion_->setTime(motionSlot_, targetSeconds_);
    } else {
        motion_->setSpeed(motionSlot_, rate_);
    }
}

// ---- the camera object -----------------------------------------------------

void CameraProjArray::createCameraObject()
{
    Entity* entity = EntitySystem::instance().createEntity("CameraObject", kCameraObjectId, nullptr);
    cameraObject_.set(entity);
    Behavior* behavior = entity != nullptr ? entity->getBehavior() : nullptr;
    if (isBehaviorCamera(behavior)) {
        gActorMotion.bind(behavior);
        motion_ = &gActorMotion;
        motion_->play(kCameraMotion, kMotionBlend, 1.0f, 0.0f, 1.0f);
    } else {
        gActorMotion.bind(nullptr);
        motion_ = nullptr;
    }
    clearMotionFields();
    if (motion_) motion_->setSpeed(motionSlot_, 0.0f);
}

void CameraProjArray::releaseCameraObject()
{
    if (Entity* entity = cameraObject_.getEntity()) entity->requestRelease();
    cameraObject_.reset();
    motion_ = nullptr;
    gActorMotion.bind(nullptr);
    clearMotionFields();
}

void CameraProjArray::attachMotionTarget(CameraMotionTarget* target)
{
    motion_ = target;
    clearMotionFields();
}

int32_t CameraProjArray::afterStart(int32_t slot, bool hold)
{
    motionSlot_ = slot;
    if (slot < 0) return slot;
    if (hold) motion_->setNodeFlag(slot, kHoldFlag);
    playing_ = 1;
    if (getCurrentFrame() < targetFrames_) motion_->setSpeed(slot, rate_);
    return slot;
}

int32_t CameraProjArray::playCameraMotionEx(const char* name, float blend, float rate, float endTime, float weight,
                                            bool hold)
{
    if (motion_ == nullptr) return -1;
    return afterStart(motion_->play(name, blend, rate, endTime, weight), hold);
}

int32_t CameraProjArray::playCameraMotion(const char* name)
{
    return playCameraMotionEx(name, kMotionBlend, 1.0f, 0.0f, 1.0f, true);
}

int32_t CameraProjArray::playCameraMotionNoHold(const char* name)
{
    return playCameraMotionEx(name, kMotionBlend, 1.0f, 0.0f, 1.0f, false);
}

int32_t CameraProjArray::playCameraAnimationEx(int32_t mapId, float blend, float rate, float endTime, float weight,
                                               bool hold)
{
    if (motion_ == nullptr) return -1;
    return afterStart(motion_->playMapped(mapId, blend, rate, endTime, weight), hold);
}

int32_t CameraProjArray::playCameraAnimation(int32_t mapId)
{
    return playCameraAnimationEx(mapId, kMotionBlend, 1.0f, 0.0f, 1.0f, true);
}

int32_t CameraProjArray::playCameraAnimationNoHold(int32_t mapId)
{
    return playCameraAnimationEx(mapId, kMotionBlend, 1.0f, 0.0f, 1.0f, false);
}

void CameraProjArray::setCameraObjectPosition(const float v[4])
{
    if (motion_) motion_->setPosition(v);
}

void CameraProjArray::setCameraObjectRotation(const float v[4])
{
    if (motion_) motion_->setRotation(v);
}

void CameraProjArray::setCameraObjectTransform(const float position[4], const float rotation[4])
{
    setCameraObjectPosition(position);
    setCameraObjectRotation(rotation);
}

void CameraProjArray::setTargetFrames(int32_t frames)
{
    if (motion_ == nullptr) return;
    targetFrames_ = frames;
    targetSeconds_ = static_cast<float>(frames) / kFramesPerSecond;
}

void CameraProjArray::setTargetSeconds(float seconds)
{
    if (motion_ == nullptr) return;
    targetSeconds_ = seconds;
    targetFrames_ = static_cast<int32_t>(seconds * kFramesPerSecond);
}

void CameraProjArray::jumpToFrame(int32_t frame)
{
    if (motion_) motion_->setTime(motionSlot_, static_cast<float>(frame) / kFramesPerSecond);
}

void CameraProjArray::jumpToSeconds(float seconds)
{
    if (motion_) motion_->setTime(motionSlot_, seconds);
}

void CameraProjArray::setPlaying(uint32_t flag)
{
    if (motion_ == nullptr) return;
    playing_ = flag;
    if (flag == 0)
        motion_->setSpeed(motionSlot_, 0.0f);
    else if (flag == 1 && getCurrentFrame() < targetFrames_)
        motion_->setSpeed(motionSlot_, rate_);
}

int32_t CameraProjArray::getCurrentFrame() const
{
    if (motion_ == nullptr) return -1;
    const float t = motion_->time(motionSlot_);
    return t < 0.0f ? -1 : static_cast<int32_t>(t * kFramesPerSecond);
}

float CameraProjArray::getCurrentSeconds() const { return motion_ ? motion_->time(motionSlot_) : -1.0f; }

// ---- the device layer's view of the cameras --------------------------------

namespace {

Hw::CameraProjFields gDeviceRecords[CameraProjArray::kCount];

int clampIndex(int index) { return index < 0 || index >= CameraProjArray::kCount ? 0 : index; }

Hw::CameraProjFields* deviceRecord(int index)
{
    index = clampIndex(index);
    const cCamera& c = *CameraProjArray::get(index);
    Hw::CameraProjFields& r = gDeviceRecords[index];
    r.projection = c.projection;
    r.view = c.view;
    r.viewProjection = c.viewProjection;
    r.eye = c.eye;
    r.target = c.target;
    r.up = c.up;
    r.clip[0] = c.nearZ;
    r.clip[1] = c.farZ;
    return &r;
}

void refreshFromDevice(int index)
{
    index = clampIndex(index);
    cCamera& c = *CameraProjArray::get(index);
    Hw::CameraProjFields& r = gDeviceRecords[index];
    c.setLookAt(r.eye, r.target, r.up);
    c.nearZ = r.clip[0];
    c.setViewMatrix(r.view);
    c.setProjectionMatrix(r.projection);
    c.updateViewProj();
    c.updateFrustum();
    MatrixMultiply(&r.viewProjection, r.view, r.projection);
    MatrixMultiply(&r.viewProjection2, r.view2, r.projection2);
}

}  // namespace

void CameraProjArray::installHooks()
{
    Hw::SceneHooks hooks = Hw::sceneHooks();
    hooks.cameraProj = deviceRecord;
    hooks.refreshCamera = refreshFromDevice;
    Hw::installSceneHooks(hooks);
}

