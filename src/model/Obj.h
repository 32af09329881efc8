#pragma once
// The model chain under every actor: cParts (one transform record) ->
// cModelBase (a model: root transform, part records, model data) -> cModel
// -> cObj (a game object). Only the fields that the animation and physics
// layers read are here so far.
#include <cstdint>

#include "model/ModelData.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"
#include "system/math/Types.h"

class Entity;

// One transform record; a model is the root record of its own hierarchy.
class cParts {
public:
    // Part flag bits.
    static constexpr uint16_t kFlagNoQuaternion = 0x2;   // the quaternion is not derived from the angles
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

    // The world matrix from scale, quaternion and position, under the
    // parent's world matrix (a root takes its position as translation).
    void updateMatrix()
    {
        Hw::cMatrix s, r, local;
        MatrixScaling(&s, scale.x, scale.y, scale.z);
        MatrixRotationQuaternion(&r, rotation);
        MatrixMultiply(&local, s, r);
        local.m[3][0] = position.x;
        local.m[3][1] = position.y;
        local.m[3][2] = position.z;
        if (!parent) {
            accumulatedScale = scale;
            worldMatrix = local;
            return;
        }
        accumulatedScale.x = scale.x * parent->accumulatedScale.x;
        accumulatedScale.y = scale.y * parent->accumulatedScale.y;
        accumulatedScale.z = scale.z * parent->accumulatedScale.z;
        MatrixMultiply(&worldMatrix, local, parent->worldMatrix);
    }
    // The quaternion of the Euler angles, unless flag 0x2 or 0x4000.
    void updateQuaternion()
    {
        if (partFlags & (kFlagNoQuaternion | 0x4000)) return;
        QuaternionFromEuler(&rotation, angles);
    }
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

    // The part base position of a part number: the model data's position
    // of that part's bone relative to its parent (x, y, z, 1.0); zeros
    // (w 1.0) without model data or without such a part.
    Hw::cVec4 getPartsBasePosition(int32_t partNumber) const { return getPartsBasePosition(modelData, partNumber); }
    static Hw::cVec4 getPartsBasePosition(const cModelData* data, int32_t partNumber)
    {
        Hw::cVec4 p{{0.0f, 0.0f, 0.0f}, 1.0f};
        if (data && partNumber >= 0) data->getBoneLocalPosition(static_cast<int32_t>(data->getPartsIndex(partNumber)), &p.x);
        p.w = 1.0f;
        return p;
    }
};

class cModel : public cModelBase {
public:
    // Brings every part matrix up to date, the model root first (with the
    // model matrix as base), then the part records in order (parents
    // before children); parts flagged 0x4 or 0x8000 keep their matrices.
    void requestPartsUpdate()
    {
        updateQuaternion();
        if (parent) {
            updateMatrix();
        } else if (!(partFlags & kFlagPhysicsDriven)) {
            Hw::cMatrix own;
            Hw::cVec4 keep = position;
            updateMatrix();
            MatrixMultiply(&own, worldMatrix, modelMatrix);
            own.m[3][0] = keep.x;
            own.m[3][1] = keep.y;
            own.m[3][2] = keep.z;
            worldMatrix = own;
        }
        if (sharedParent) return;
        for (uint16_t i = 0; i < partCount; ++i) {
            cParts& p = partRecords[i];
            p.updateQuaternion();
            if (!(p.partFlags & (kFlagPhysicsDriven | 0x8000))) p.updateMatrix();
        }
    }
};

class cObj : public cModel {
public:
    uint32_t objectId = 0xFFFFFFFFu;
    // Non-zero while the model is not drawn.
    uint8_t hidden = 0;
    Entity* entity = nullptr;
};
