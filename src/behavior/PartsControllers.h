#pragma once
// Controllers that turn one model part (a bone) of an actor toward a point:
// cPartsLookAt turns a part about its own axes with a damped, clamped,
// frame-rate-scaled step per axis; cPartsAim turns a part in the frame of
// its model and may share the turn with a second part. Neither owns the
// part: each finds it through the owner's entity handle whenever it runs
// and hands the part a pointer to a rotation matrix of its own, which the
// model's part update applies; the controller must outlive that pointer.
// PartsChain keeps the parts from one part up to the model's root current.
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "system/math/Types.h"

class Entity;
class cParts;
class cObj;
class cModelBase;

class cPartsLookAt {
public:
    // flags bits.
    static constexpr uint32_t kEnabled = 0x1;
    static constexpr uint32_t kLocalAngles = 0x2;    // angles from the part's own frame
    static constexpr uint32_t kAxis0 = 0x4;
    static constexpr uint32_t kAxis1 = 0x8;
    static constexpr uint32_t kCustomAxis = 0x10;    // axis 0 turns about customAxis
    static constexpr uint32_t kFromRoot = 0x20;      // rest direction from the model's root
    static constexpr uint32_t kNotExternal = 0x40;   // leave the part's external-rotation flag clear
    static constexpr float kDefaultMinStep = 0.0017453292f;  // 0.1 degree

    cPartsLookAt();

    // Nothing for a null entity; else binds it with flags exactly 1, so the
    // axis setters must come afterwards.
    void setup(Entity* entity, int32_t part, uint32_t userWord);
    void setAxis0Params(float max, float min, float rate, float maxStep, float minStep);
    void setAxis1Params(float max, float min, float rate, float maxStep, float minStep);
    void setAxis0Rates(float rate, float maxStep, float minStep);
    void setAxis1Rates(float rate, float maxStep, float minStep);
    void reset();
    cParts* getPartsWork() const;
    // Once per frame before update: the part is marked externally rotated
    // and loses its extra rotation.
    cParts* bindPartsWork();
    // Steps the angles toward the part's goal angles to the target (track
    // word 1) or back to 0 (any other), unless frozen; builds the matrix.
    void update(const Hw::cVec4* target, int32_t track0, int32_t track1, bool freeze0, bool freeze1,
                float timeFactor);
    // Sets the angles and builds the matrix about the custom axis.
    void setAngles(const Hw::cVec4* angles);

    // One damped step from current toward target; true (out = target) when
    // within minStep of it. A step smaller than minStep is enlarged to it.
    static bool approachAngleStep(float* out, float current, float target, float fraction, float minStep,
                                  float maxStep);

    uint32_t flags = 0;
    EntityHandle entity;
    int32_t part = 0;
    uint32_t userWord = 0;
    float max0, max1;
    float min0, min1;
    float rate0, rate1;
    float maxStep0, maxStep1;
    float minStep0, minStep1;
    Hw::cVec4 angles{};
    Hw::cVec4 change{};
    Hw::cMatrix matrix;
    uint32_t reached0 = 0, reached1 = 0;
    Hw::cVec4 forward{};
    Hw::cVec4 customAxis{};

private:
    void buildMatrix(bool customAxisForm);
};

class cPartsAim {
public:
    cPartsAim();

    // Nothing for a null entity; else binds it and both parts.
    void setup(Entity* entity, int32_t part, int32_t secondPart);
    void setRange(const Hw::cVec4* baseAngles, float yawLimit, float pitchLimit);
    void setLimits(const Hw::cVec4* baseAngles, float yawMax, float pitchMax, float yawMin, float pitchMin);
    cParts* getPartsWork();
    // Turns toward target (aim) or back to neutral.
    void update(const Hw::cVec4* target, bool aim);
    void release();
    cParts* getPartPosition(Hw::cVec4* out);
    // The clamped rotation toward a point, without smoothing or change.
    void computeAimMatrix(Hw::cMatrix* out, const Hw::cVec4* target);

    EntityHandle entity;
    cObj* model = nullptr;
    int32_t part = 0;
    int32_t secondPart = -1;
    Hw::cVec4 baseAngles{};
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    Hw::cMatrix outMatrix;
    Hw::cMatrix aimMatrix;
    float pitchMax, yawMax, pitchMin, yawMin;
    float rate;
    float maxStep;

private:
    // The aim frame B of the part and its inverse; false without model or part.
    bool baseFrame(cParts* partRecord, Hw::cMatrix* frame, Hw::cMatrix* inverse) const;
};

// The parts from one part up to the top of the model's part hierarchy,
// top first, with the root matrix (the model's world matrix).
struct PartsChain {
    using Allocate = void* (*)(std::size_t size);
    using Free = void (*)(void* block);

    cParts** parts = nullptr;
    uint32_t count = 0;
    const Hw::cMatrix* rootMatrix = nullptr;
    const cModelBase* model = nullptr;

    // False (empty) without model or part, or when the allocation fails.
    bool build(Allocate allocate, Free free, cModelBase* model, int32_t part);
    // Recomputes the chain's matrices root first.
    void update();
    void release(Free free);
};
