#pragma once
// The projections the renderer, the HUD and the menus read: the game camera
// itself and four further cameras (slots 1 to 4; slots 2 and 3 keep no
// frustum), the one that is current, and the camera motion object: the
// "CameraObject" actor whose motion drives the camera in scripted shots,
// with a target time at which the motion holds.
#include "behavior/EntityHandle.h"
#include "camera/CameraProj.h"

#include <cstdint>

class Behavior;
class Entity;
class cCameraGame;

// The camera object's motion as the motion controls drive it (the camera
// actor in the game, a fake in tests).
class CameraMotionTarget {
public:
    virtual ~CameraMotionTarget() = default;
    // Starts a motion by name or by animation-map id; the motion slot or -1.
    virtual int32_t play(const char* name, float blend, float rate, float endTime, float weight) = 0;
    virtual int32_t playMapped(int32_t mapId, float blend, float rate, float endTime, float weight) = 0;
    virtual void setNodeFlag(int32_t slot, uint32_t flag) = 0;
    // Makes the animation controller ready for a step driven from outside;
    // false when the object has no controller.
    virtual bool prepareController() = 0;
    // The slot's current time in seconds; -1 without a motion.
    virtual float time(int32_t slot) = 0;
    // The node value (its playback speed) and its time.
    virtual void setSpeed(int32_t slot, float value) = 0;
    virtual void setTime(int32_t slot, float seconds) = 0;
    virtual void setPosition(const float v[4]) = 0;
    virtual void setRotation(const float v[4]) = 0;
};

class CameraProjArray {
public:
    static constexpr int kSlotCount = 4;
    static constexpr int kCount = kSlotCount + 1;
    static constexpr uint32_t kCameraObjectId = 0x40001;
    static constexpr const char* kCameraMotion = "0010";
    static constexpr float kMotionBlend = 0.2f;
    static constexpr uint32_t kHoldFlag = 0x8000000;
    static constexpr float kFramesPerSecond = 60.0f;

    explicit CameraProjArray(cCameraGame& camera);

    // The program's array, around the one game camera.
    static CameraProjArray& instance();
    // Projection 0 (the game camera), 1 to 4 the slots; any other index
    // gives the game camera.
    static cCamera* get(int index);
    // Installs the camera entries of the device layer's scene hooks: the device
    // reads each camera through a record of the fields its view slots copy,
    // refreshed from the camera on every read; a refresh after the device wrote
    // a record takes the written vectors and matrices back into the camera.
    static void installHooks();

    cCamera* projection(int index);
    cCameraGame& camera() { return camera_; }
    // The selected projection; null before the initialisation.
    cCamera* current() const { return current_; }
    // Projection i becomes current (same mapping as get, except that an
    // index outside 0..4 changes nothing).
    void selectProjection(int index);

    // Start-up (run twice): the game camera current and initialised, slots
    // 2 to 4 at their defaults, slots 2 and 3 without frustum, the wind
    // work's lock, the motion fields cleared.
    void initialize();
    // The per-frame update: the motion step while playing; then, while the
    // event-cut camera is idle, the game camera's step and slots 2 and 3,
    // else the event-cut camera's step.
    void update();

    // ---- the camera object ----
    // Creates "CameraObject" through the entity system and starts its idle
    // motion; nothing when the entity cannot be made.
    void createCameraObject();
    // Requests the object's release and clears the motion fields.
    void releaseCameraObject();
    // Drives a given motion target in place of the camera actor (tests and
    // tools); null detaches.
    void attachMotionTarget(CameraMotionTarget* target);
    // The camera object while it lives; null once released (by anyone).
    Entity* cameraObject() const { return cameraObject_.getEntity(); }
    bool hasMotionTarget() const { return motion_ != nullptr; }

    // ---- motion controls (nothing, -1 or -1.0 without a camera actor) ----
    int32_t playCameraMotion(const char* name);
    int32_t playCameraMotionNoHold(const char* name);
    int32_t playCameraMotionEx(const char* name, float blend, float rate, float endTime, float weight, bool hold);
    int32_t playCameraAnimation(int32_t mapId);
    int32_t playCameraAnimationNoHold(int32_t mapId);
    int32_t playCameraAnimationEx(int32_t mapId, float blend, float rate, float endTime, float weight, bool hold);
    void setCameraObjectPosition(const float v[4]);
    void setCameraObjectRotation(const float v[4]);
    void setCameraObjectTransform(const float position[4], const float rotation[4]);
    void setTargetFrames(int32_t frames);
    void setTargetSeconds(float seconds);
    void jumpToFrame(int32_t frame);
    void jumpToSeconds(float seconds);
    void setPlaying(uint32_t flag);
    void setRate(float rate) { rate_ = rate; }
    int32_t getTargetFrames() const { return motion_ ? targetFrames_ : -1; }
    float getTargetSeconds() const { return motion_ ? targetSeconds_ : -1.0f; }
    // The motion's current frame (time x 60, truncated) and time.
    int32_t getCurrentFrame() const;
    float getCurrentSeconds() const;
    uint32_t isPlaying() const { return motion_ ? playing_ : 0; }
    float rate() const { return rate_; }
    int32_t motionSlot() const { return motionSlot_; }

private:
    void clearMotionFields();
    int32_t afterStart(int32_t slot, bool hold);
    void stepMotion();

    cCameraGame& camera_;
    cCamera slots_[kSlotCount];
    EntityHandle cameraObject_;
    CameraMotionTarget* motion_ = nullptr;
    cCamera* current_ = nullptr;
    int32_t targetFrames_ = -1;
    float targetSeconds_ = -1.0f;
    uint32_t playing_ = 0;
    int32_t motionSlot_ = 0;
    float rate_ = 1.0f;
};

// Whether an actor is the camera actor (the class of "CameraObject").
bool isBehaviorCamera(const Behavior* behavior);
