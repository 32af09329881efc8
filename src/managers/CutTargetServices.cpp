// The game's answers to the cut-target table: the actors' own parts and
// marks, the player manager, the game camera and an immediate line cast.
#include "managers/CutTarget.h"

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "camera/CameraGame.h"
#include "cut/CutServices.h"
#include "enemy/BehaviorEmBase.h"
#include "havok/cast/RayCastWork.h"
#include "havok/collision/GroupFilterImplement.h"
#include "managers/GameWork.h"
#include "model/Obj.h"
#include "player/StateContextPl0010.h"
#include "stage/StageServices.h"
#include "system/game/PhaseRules.h"

namespace {

constexpr Hw::cMatrix kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
constexpr uint32_t kViewLayer = 3;
constexpr uint32_t kViewCastKind = 72;

Behavior* behaviorOf(Entity* e) { return e != nullptr ? e->getBehavior() : nullptr; }

class GameCutTargetServices final : public CutTargetServices {
public:
    bool partMatrix(Entity* e, uint32_t partNo, Hw::cMatrix* out) override
    {
        cObj* obj = e != nullptr ? e->getObj() : nullptr;
        if (obj == nullptr) return false;
        const cParts* p = obj->getParts(static_cast<int32_t>(partNo));
        if (p == nullptr) return false;
        *out = p->worldMatrix;
        return true;
    }
    bool hasBehavior(Entity* e) override { return behaviorOf(e) != nullptr; }
    Hw::cVec4 position(Entity* e) override { return *e->getPosition(); }
    Hw::cMatrix matrix(Entity* e) override
    {
        cObj* obj = e->getObj();
        return obj != nullptr ? obj->modelMatrix : kIdentity;
    }
    Entity* player() override
    {
        PlayerManager* players = PlayerManager::getInstance();
        return players != nullptr ? players->getPlayerEntity(0) : nullptr;
    }
    bool cutInProgress(Entity* e) override
    {
        cObj* obj = e->getObj();
        const auto* work = obj != nullptr ? static_cast<const cCutWork*>(obj->cutWork) : nullptr;
        return work != nullptr && work->runningJob != -1;
    }
    bool claimOneTargetMark(Entity* e) override
    {
        BehaviorEmBase* enemy = castToBehaviorEmBase(behaviorOf(e));
        if (enemy == nullptr) return true;
        if (enemy->cutTargetMark != 0) return false;
        enemy->cutTargetMark = 1;
        return true;
    }
    bool isEnemy(Entity* e) override { return castToBehaviorEmBase(behaviorOf(e)) != nullptr; }
    bool debrisGroupFlagged(Entity* e) override
    {
        const Behavior* b = behaviorOf(e);
        return b != nullptr && DebrisHandleList::isGroupFlagged(b->debrisListGroup);
    }
    void flagDebrisGroup(Entity* e) override
    {
        if (const Behavior* b = behaviorOf(e)) DebrisHandleList::flagGroup(b->debrisListGroup);
    }
    void noteDebrisTarget(Entity* e) override
    {
        if (const Behavior* b = behaviorOf(e)) DebrisHandleList::noteTarget(b->debrisListGroup);
    }
    uint32_t easyAssist() override { return getEasyAssist(); }
    void setBladeTimer(Entity* p, float frames) override { StateContextPl0010::setBladeTimer(p, frames); }
    bool castView(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t group, Hw::cVec3* hit) override
    {
        RayCastSingleHitWork::ImmediateRayRequest request;
        request.from = Hw::cVec4{from, 0.0f};
        request.to = Hw::cVec4{to, 0.0f};
        request.filterInfo = GroupFilterImplement::makeFilterInfo(kViewLayer, group);
        request.optionBits = kViewCastKind;
        request.label = "weakPointViewCheck";
        Hw::cVec3 normal;
        phys::RigidBody* body = nullptr;
        phys::Phantom* phantom = nullptr;
        return RayCastSingleHitWork::castImmediateFromRequest(hit, &normal, &body, &phantom, request);
    }
    uint32_t collisionGroup(Entity* e) override
    {
        const Behavior* b = behaviorOf(e);
        return b != nullptr ? static_cast<uint32_t>(b->collisionGroup) : 0u;
    }
    void project(Hw::cVec4* out, const Hw::cVec4& point) override
    {
        cCameraGame::instance()->projectToScreen(out, point);
    }
    Hw::cVec4 cameraEye() override { return cCameraGame::instance()->eye; }
    Hw::cVec4 cameraUp() override { return cCameraGame::instance()->up; }
    // Stages carry no variant sets yet.
    bool stageVariantActive() override { return false; }
};

GameCutTargetServices gGameServices;
CutTargetServices* gServices = &gGameServices;

}  // namespace

CutTargetServices& cutTargetServices() { return *gServices; }
CutTargetServices& gameCutTargetServices() { return gGameServices; }
void setCutTargetServices(CutTargetServices* services) { gServices = services ? services : &gGameServices; }
