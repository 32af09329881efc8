#pragma once
// What motion sequences and motion cameras reach of the stage services:
// the start of sequence effects, the actor's own effect data, pad
// vibration and the game camera's motion-camera request.
#include <cstdint>

class Entity;
class cObj;

namespace SequenceStage {

// The game camera's motion-camera request.
struct MotionCameraRequest {
    static constexpr float kDefaultValue = -1.0f;  // the camera's own value
    float position[4] = {};
    float target[4] = {};
    float up[4] = {};
    float a = 0.0f;
    float b = kDefaultValue;
    cObj* model = nullptr;
    int32_t value = 0;
    bool active = false;
    bool cut = false;
};
MotionCameraRequest& motionCameraRequest();

// Stores the request (b replaced by the default when negative or not a
// number), marks it active and clears its cut flag.
void requestMotionCamera(const float position[4], const float target[4], const float up[4], float a, float b,
                         cObj* model, int32_t value);
void requestMotionCameraCut();
// Always 4095 (none).
int32_t getOwnEffectDataId(Entity* actor);
// Pad 0: the two forces over the length in frames.
void requestVibration(float left, float right, int32_t frames);

// Installs the stage entries of the animation hook table.
void install();

}  // namespace SequenceStage
