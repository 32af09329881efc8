#include "stage/SequenceStageHooks.h"

#include <cmath>

#include "animation/AnimationActor.h"
#include "effect/EspManager.h"
#include "effect/EspRequest.h"
#include "system/input/InputDevice.h"

namespace SequenceStage {

namespace {
MotionCameraRequest gRequest;

// Starts the effect of the data and number at the offset through the
// request's controller, when an effect manager runs.
void startSequenceEffect(Entity*, int32_t dataId, uint32_t effectNo, const float offset[3],
                         const AnimationActor::SequenceEffectRequest& r)
{
    if (!EspManager::global() || dataId < 0) return;
    EspRequest request;
    request.setScaleWord(r.scale);
    request.setId16(static_cast<uint16_t>(r.part));
    request.setWord32(r.tag);
    request.setPosition(offset[0], offset[1], offset[2]);
    const uint32_t target[2] = {0, 0xFFFFFFFFu};
    EspRequest::startEffect(effectNo, static_cast<uint32_t>(dataId), nullptr, request,
                            static_cast<cEspControler*>(r.controller), target, 0);
}
}  // namespace

MotionCameraRequest& motionCameraRequest() { return gRequest; }

void requestMotionCamera(const float position[4], const float target[4], const float up[4], float a, float b,
                         cObj* model, int32_t value)
{
    for (int i = 0; i < 4; ++i) {
        gRequest.position[i] = position[i];
        gRequest.target[i] = target[i];
        gRequest.up[i] = up[i];
    }
    gRequest.a = a;
    gRequest.b = (b < 0.0f || std::isnan(b)) ? MotionCameraRequest::kDefaultValue : b;
    gRequest.model = model;
    gRequest.value = value;
    gRequest.active = true;
    gRequest.cut = false;
}

void requestMotionCameraCut() { gRequest.cut = true; }

int32_t getOwnEffectDataId(Entity*) { return 4095; }

void requestVibration(float left, float right, int32_t frames)
{
    Hw::Pad::setVibrationFade(0, left, left, right, right, frames);
}

void install()
{
    AnimationActor::Services s;
    s.startSequenceEffect = &startSequenceEffect;
    s.getOwnEffectDataId = &getOwnEffectDataId;
    s.requestVibration = &requestVibration;
    s.requestMotionCamera = &requestMotionCamera;
    s.requestMotionCameraCut = &requestMotionCameraCut;
    AnimationActor::installServices(s);
}

}  // namespace SequenceStage
