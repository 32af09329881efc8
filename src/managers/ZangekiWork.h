#pragma once
// The blade-mode work: the cutting plane of the current slash, two short
// memories of the last cut-target hits, the lists the blade-mode states
// fill and the push enemies take from their model's direction records in
// the first frames of their periodic check. One static instance; the
// blade-mode states write most fields, the scene set-up sizes the lists.
#include "behavior/EntityHandle.h"
#include "managers/CutTarget.h"
#include "managers/LockonTarget.h"
#include "system/math/Types.h"
#include "system/thread/CriticalSection.h"

#include <cstdint>
#include <vector>

class Behavior;
class Entity;

class ZangekiWork {
public:
    static constexpr uint32_t kListCapacity = 10;
    static constexpr float kHitATime = 30.0f;
    static constexpr float kHitBTime = 5.0f;

    static ZangekiWork& instance();

    // Scene start: the lock, both lists' room and the scene values.
    void setup();
    // Scene end: the lists' storage freed, the plane identity, both hits
    // inactive, the lock terminated.
    void cleanup();
    // Once per frame with the game's time rate of the frame.
    void update(float timeRate);
    void endHit();
    void rememberHit(const CutTarget& record);
    // Whether the record's `line` point lies within size x 0.01 of the
    // cutting plane.
    bool isNearCutPlane(const CutTarget& record) const;
    // The model-direction push of an enemy `frames` frames into its
    // periodic check (see the source for the terms).
    void pushFromModelDirections(Entity* entity, uint32_t frames) const;
    // The push itself from `count` direction records `stride` bytes apart
    // (the direction in each one's first four floats): false when nothing
    // is pushed. `out` receives the three pushes in order.
    bool computeDirectionPush(const void* records, uint32_t stride, uint32_t count, uint32_t frames,
                              const Hw::cVec4& actorPosition, const Hw::cVec4& playerPosition,
                              Hw::cVec4 out[3]) const;
    void resetCutPlane();

    // ---- fields (the blade-mode states own most of them) ----
    uint32_t modeWord = 0;
    Hw::cMatrix bladeMatrix{};
    float bladeFloats[2] = {};
    uint32_t bladeWords[3] = {};
    std::vector<LockonTarget> targetList;
    uint32_t listWord = 0;
    Hw::cMatrix cutPlane{};
    float cutPlaneTime = 0.0f;
    uint32_t holdWord = 0;
    float countdown = 0.0f;
    std::vector<CutTarget> cutTargetList;
    CutTarget hitA;
    uint32_t hitAActive = 0;
    float hitATimer = 0.0f;
    CutTarget hitB;
    uint32_t hitBActive = 0;
    float hitBTimer = 0.0f;
    uint32_t spareWord = 0;
    Hw::cVec4 points[2]{};
    EntityHandle handles[2];
    float pushLimit = 90.0f;
    float pushGain = 1.3f;
    uint32_t spareWord2 = 0;
    float slashHitAngle = 0.0f;
    uint32_t countSetting = 50;
    float settings[3] = {0.5f, 0.5f, 1.0f};
    Hw::cCriticalSection lock;

    ZangekiWork();
};
