// The game's answers to the lock-on searches: casts through the physics
// layer, the game camera's projection and the actors' own words.
#include "managers/LockonTarget.h"

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "camera/CameraGame.h"
#include "havok/cast/RayCastWork.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyUserData.h"
#include "hw/device/Device.h"
#include "model/Obj.h"
#include "phase/PhaseManager.h"

namespace {

Entity* ownerOf(phys::RigidBody* body)
{
    return body != nullptr ? RigidBodyUtil::getOwnerEntity(body) : nullptr;
}

Behavior* behaviorOf(Entity* e) { return e != nullptr ? e->getBehavior() : nullptr; }

class GameLockonServices final : public LockonServices {
public:
    bool castRay(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t layer, uint32_t group, const char* label,
                 bool requestForm, Entity* owners[2]) override
    {
        const uint32_t filter = GroupFilterImplement::makeFilterInfo(layer, group);
        Hw::cVec3 position, normal;
        phys::RigidBody* body = nullptr;
        phys::Phantom* phantom = nullptr;
        bool hit;
        if (requestForm) {
            ImmediateRayRequest request;
            request.from = Hw::cVec4{{from.x, from.y, from.z}, 0.0f};
            request.to = Hw::cVec4{{to.x, to.y, to.z}, 0.0f};
            request.filterInfo = filter;
            request.optionBits = LockonTargetTable::kRequestOption;
            request.label = label;
            hit = RayCastSingleHitWork::castImmediateFromRequest(&position, &normal, &body, &phantom, request);
        } else {
            hit = RayCastSingleHitWork::castImmediate(&position, &normal, &body, &phantom, from, to, filter, label);
        }
        owners[0] = hit ? ownerOf(body) : nullptr;
        owners[1] = nullptr;
        return hit;
    }
    bool castSphere(const Hw::cVec3& from, const Hw::cVec3& to, float radius, uint32_t layer, uint32_t group,
                    const char* label) override
    {
        const Hw::cVec3 path{to.x - from.x, to.y - from.y, to.z - from.z};
        return RayCastLinearWork::castImmediate(nullptr, nullptr, from, radius, path,
                                                GroupFilterImplement::makeFilterInfo(layer, group), label);
    }
    bool phaseGroupCorD() override
    {
        const uint32_t group = PhaseManager::currentPhase() & 0xF00;
        return group == 0xC00 || group == 0xD00;
    }
    void project(Hw::cVec4* out, const Hw::cVec4& point) override
    {
        cCameraGame::instance()->projectToScreen(out, point);
    }
    float screenWidth() override { return static_cast<float>(Hw::getRenderTargetWidth()); }
    float screenHeight() override { return static_cast<float>(Hw::getRenderTargetHeight()); }

    bool partMatrix(Entity* e, uint16_t parts, Hw::cMatrix* out) override
    {
        cObj* obj = e != nullptr ? e->getObj() : nullptr;
        if (obj == nullptr) return false;
        const cParts* p = obj->getParts(parts == LockonTarget::kOwnMatrix ? -1 : static_cast<int32_t>(parts));
        if (p == nullptr) return false;
        *out = p->worldMatrix;
        return true;
    }
    Hw::cVec4 position(Entity* e) override { return *e->getPosition(); }
    Hw::cMatrix rotation(Entity* e) override
    {
        cObj* obj = e->getObj();
        Hw::cMatrix m = obj ? obj->modelMatrix : Hw::cMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
        return m;
    }
    bool hasBehavior(Entity* e) override { return behaviorOf(e) != nullptr; }
    bool targetingEnabled(Entity* e) override
    {
        const Behavior* b = behaviorOf(e);
        return b == nullptr || b->lockonEnabled != 0;
    }
    // Until actors keep a finished word, a gone actor is finished.
    bool isFinished(Entity* e) override { return !e->isAlive(); }
    float yawTo(Entity* e, const Hw::cVec4& point) override
    {
        cObj* obj = e->getObj();
        return obj ? obj->getYawTo(Hw::cVec3{point.x, point.y, point.z}) : 0.0f;
    }
    Hw::cVec4 targetPartsPosition(Entity* e) override
    {
        Behavior* b = behaviorOf(e);
        cObj* obj = e->getObj();
        if (b != nullptr && obj != nullptr && b->targetPartIndex >= 0) {
            if (const cParts* p = obj->getParts(b->targetPartIndex))
                return Hw::cVec4{{p->worldMatrix.m[3][0], p->worldMatrix.m[3][1], p->worldMatrix.m[3][2]}, 1.0f};
        }
        return *e->getPosition();
    }
    // Actors have no aim-point override yet: the point stays the position.
    Hw::cVec4 targetPoint(Entity* e) override { return *e->getPosition(); }
    bool isLockonBlocked(Entity*, const Hw::cVec4&, const Hw::cVec4&, const LockonTarget&) override { return false; }
    bool isComboTarget(Entity*) override { return false; }
    bool isDiveKillTarget(Entity*) override { return false; }
    float rangeOffset3(Entity*) override { return 0.0f; }
    uint32_t collisionGroup(Entity* e) override
    {
        const Behavior* b = behaviorOf(e);
        return b != nullptr ? static_cast<uint32_t>(b->collisionGroup) : 0u;
    }
};

GameLockonServices gGameServices;
LockonServices* gServices = &gGameServices;

}  // namespace

LockonServices& lockonServices() { return *gServices; }
LockonServices& gameLockonServices() { return gGameServices; }
void setLockonServices(LockonServices* services) { gServices = services ? services : &gGameServices; }
