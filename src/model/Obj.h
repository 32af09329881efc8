#pragma once
// The model chain under every actor: cParts (one transform record) ->
// cModelBase (a model: root transform, part records, model data) -> cModel
// -> cObj (a game object). Only the fields that the animation and physics
// layers read are here so far.
#include <cstdint>

#include "system/math/Types.h"

class cModelData;
class Entity;

// One transform record; a model is the root record of its own hierarchy.
class cParts {
public:
    // Part flag bits.
    static constexpr uint16_t kFlagPhysicsDriven = 0x4;  // animation leaves the matrix alone
    static constexpr uint16_t kFlagNoPose = 0x8;         // the pose evaluation leaves the part alone
    static constexpr uint16_t kFlagChanged = 0x10;
    static constexpr uint16_t kFlagNoCrossFade = 0x1000;

    cParts() = default;
    virtual ~cParts() = default;

    Hw::cMatrix worldMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Hw::cVec4 position{{0.0f, 0.0f, 0.0f}, 1.0f};
    Hw::cVec4 rotation{{0.0f, 0.0f, 0.0f}, 1.0f};  // quaternion
    Hw::cVec4 scale{{1.0f, 1.0f, 1.0f}, 1.0f};
    Hw::cVec4 accumulatedScale{{1.0f, 1.0f, 1.0f}, 1.0f};
    Hw::cVec4 angles{{0.0f, 0.0f, 0.0f}, 1.0f};  // Euler x, y, z in radians
    int16_t partNumber = -1;
    uint16_t partFlags = 0;
    const Hw::cMatrix* attachedMatrix = nullptr;
    cParts* parent = nullptr;
};

class cModelBase : public cParts {
public:
    // The model's placement matrix (from its creation record) and its
    // inverse: the model's local frame.
    Hw::cMatrix modelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Hw::cMatrix inverseModelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    cModelData* modelData = nullptr;
    // The part records (0 to count - 1); a model that shares another
    // model's parts uses that one's.
    cParts* partRecords = nullptr;
    uint16_t partCount = 0;
    cModelBase* sharedParent = nullptr;

    cParts* parts() const { return sharedParent ? sharedParent->partRecords : partRecords; }
    uint16_t partsCount() const { return sharedParent ? sharedParent->partCount : partCount; }
};

class cModel : public cModelBase {};

class cObj : public cModel {
public:
    uint32_t objectId = 0xFFFFFFFFu;
    // Non-zero while the model is not drawn.
    uint8_t hidden = 0;
    Entity* entity = nullptr;
};
