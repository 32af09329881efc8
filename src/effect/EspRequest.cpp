#include "effect/EspRequest.h"

#include "effect/EspManager.h"
#include "system/math/Matrix.h"

void EspRequest::setPosition(float x, float y, float z)
{
    matrix.m[3][0] = x;
    matrix.m[3][1] = y;
    matrix.m[3][2] = z;
}

void EspRequest::setRotation(float x, float y, float z)
{
    float tx = matrix.m[3][0], ty = matrix.m[3][1], tz = matrix.m[3][2];
    // Z, then Y, then X, each multiplied onto the left: order 5.
    MatrixFromEuler(&matrix, Hw::cVec3{x, y, z}, 5);
    setPosition(tx, ty, tz);
}

bool EspRequest::startEffect(uint32_t effectNumber, uint32_t dataIndex, const void* ownerList,
                             const EspRequest& request, cEspControler* controller, const uint32_t targetPair[2],
                             uint32_t mode)
{
    if (targetPair[1] != 0xFFFFFFFFu) return false;
    EspManager* manager = request.manager ? request.manager : EspManager::global();
    EspCreateArgs args{request.controllerSlot,
                       effectNumber,
                       dataIndex,
                       controller,
                       targetPair[0],
                       ownerList,
                       request.word32,
                       request.word33,
                       request.word35,
                       request.word41,
                       request.scale,
                       request.matrix,
                       request.id16,
                       mode};
    return manager->create(args) != 0;
}

namespace EspId {

namespace {

// Object ids of variant classes and the class whose effect package they use.
struct OwnerPair {
    uint32_t objId;
    uint32_t owner;
};

constexpr OwnerPair kOwners[] = {
    {0x1000F, 0x10010}, {0x10100, 0x10010}, {0x2020A, 0x20200}, {0x2020B, 0x20200}, {0x30304, 0x30300},
    {0x30305, 0x30300}, {0x3030C, 0x30300}, {0x3030D, 0x30300}, {0x28140, 0x28010}, {0xFFFFFFFF, 0},
};

}  // namespace

uint32_t effectOwnerOf(uint32_t objId)
{
    uint32_t result = objId;
    for (const OwnerPair* p = kOwners; p->objId != 0xFFFFFFFFu; ++p) {
        if (p->objId == objId) {
            result = p->owner;
            break;
        }
    }
    return result == 0x7C0000u ? 0 : result;
}

}  // namespace EspId

namespace EspFront {

uint32_t swapControlWord(uint32_t value)
{
    return EspManager::exchangeControlWord(value);
}

void retimeGroup(float rate, uint32_t group)
{
    retimeGroupWithTime(0.0f, rate, group);
}

void retimeGroupWithTime(float time, float rate, uint32_t group)
{
    EspManager::global()->retimeGroup(rate, time, group, 0, 0);
}

}  // namespace EspFront

bool requestEffectAtPosition(uint32_t effectHigh, uint32_t effectLow, const Hw::cVec4& position, uint32_t ownerId,
                             const EspRequest& request)
{
    (void)ownerId;
    EspRequest placed = request;
    placed.setPosition(position.x, position.y, position.z);
    const uint32_t noTarget[2] = {0, 0xFFFFFFFFu};
    return EspRequest::startEffect(effectHigh | effectLow, 0, nullptr, placed, nullptr, noTarget, 0);
}

#include "model/ObjDataLoader.h"
#include "system/file/FilePackage.h"

bool prepareEffectData(uint32_t objectId, uint32_t)
{
    if (objectId == 0) return true;
    Hw::cFilePackage package;
    return cObjDataLoader::getObjDataPackage(package, objectId);
}
