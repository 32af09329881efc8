// What the shared actor classes do with a hit: its effect, the notices to
// attacker and victim, the points the player's lock-on and aim settle on,
// and the questions to the model's cut information.
#include <cstring>

#include "battle/Collision.h"
#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "cut/CutServices.h"
#include "effect/EspWorkRecord.h"
#include "hw/device/Device.h"
#include "managers/GameWork.h"
#include "player/Pl0000.h"
#include "system/math/Vector.h"

namespace {

// Flag bits that choose the effect of a hit, in the order they are tested
// (a later match wins), and the bits that suppress it.
struct FlagEffect {
    uint32_t bit;
    uint32_t effect;
};
constexpr FlagEffect kFlagEffects[] = {
    {0x2u, Behavior::kHitEffectGuard},     {0x4u, Behavior::kHitEffectGuard},
    {0x8u, Behavior::kHitEffectHeavy},     {0x200u, Behavior::kHitEffectGuard},
    {0x80000u, Behavior::kHitEffectGuard}, {0x40000u, Behavior::kHitEffectGuard},
};
constexpr uint32_t kFlagsNoEffect = 0x2100u;
constexpr uint32_t kNoPartKind = 0xFFFFu;

Hw::cVec4 transformPoint(const Hw::cMatrix& m, const Hw::cVec3& o)
{
    Hw::cVec4 out{};
    Vec3TransformPoint(&out, o, m);
    out.w = 1.0f;
    return out;
}

Entity* currentPlayer()
{
    PlayerManager* players = PlayerManager::getInstance();
    return players != nullptr ? players->getPlayerEntity() : nullptr;
}

bool isFromPlayer(const HitRecord* hit)
{
    const Entity* player = currentPlayer();
    return player != nullptr && hit->attacker.getEntity() == player;
}

}  // namespace

void Behavior::spawnHitEffect(const HitRecord* hit, uint32_t flags, Behavior* owner)
{
    uint32_t effect = hit->effectNumber;
    for (const FlagEffect& f : kFlagEffects)
        if (flags & f.bit) effect = f.effect;
    if (flags & kFlagsNoEffect) return;
    EspWorkRecord record;
    record.init();
    record.effectNumber = effect;
    record.setName(hit->name);
    record.position = hit->hitPosition;
    record.direction = hit->direction;
    record.setOwner(owner);
    record.setWord(objectId);
    record.kind = hit->partWord;
    record.prepare(0, 1);
    if (record.kind == kNoPartKind) return;
    record.spawn();
}

void Behavior::spawnHitEffectSimple(uint32_t effectNumber, const HitRecord* hit, uint32_t partWord,
                                    const HitEffectRequest* request, Behavior* owner)
{
    uint32_t kind = 1;
    if (hit->attack.flags & HitRecord::kFlagKindStrong)
        kind = 3;
    else if (hit->attack.flags & HitRecord::kFlagKindMedium)
        kind = 2;
    else if (hit->attack.flags & HitRecord::kFlagNoEffect)
        return;
    EspWorkRecord record;
    record.init();
    record.effectNumber = effectNumber;
    record.setName(request->name);
    record.position = request->position;
    record.setOwner(owner);
    record.part = partWord;
    record.kind = kind;
    record.prepare(0, 1);
    record.spawn();
}

void Behavior::notifyHit(uint32_t value, Entity* attacker, Entity* victim)
{
    const uint32_t self = entity != nullptr ? entity->getHandle().value() : 0u;
    if (attacker != nullptr && attacker->getBehavior() != nullptr)
        attacker->getBehavior()->onHitAsAttacker(value, self);
    if (victim != nullptr && victim->getBehavior() != nullptr)
        victim->getBehavior()->onHitAsVictim(value, attacker, self);
}

namespace {

// Steps 1 and 2 of the lock-on and aim points: the player's choice among
// this actor's lock-on parts. False when the player or the parts are
// missing (out then holds zeros).
bool playerChosenPoint(Behavior* self, Hw::cVec4* out)
{
    *out = Hw::cVec4{};
    Entity* player = currentPlayer();
    Behavior* playerBehavior = player != nullptr ? player->getBehavior() : nullptr;
    if (playerBehavior == nullptr || self->lockonParts.size() == 0) return false;
    if (Pl0000::getLockonKeep(playerBehavior) != 0) {
        if (self->lockonParts.chosenPart != nullptr)
            *out = transformPoint(self->lockonParts.chosenPart->worldMatrix, self->lockonParts.chosenOffset);
        else
            *out = self->position;
        return true;
    }
    cParts* part = nullptr;
    Hw::cVec4 offset{};
    const float halfWidth = float(Hw::getRenderTargetWidth()) * 0.5f;
    const float halfHeight = float(Hw::getRenderTargetHeight()) * 0.5f;
    if (self->lockonParts.selectTargetOnScreen(&playerBehavior->position, &part, &offset, out, halfWidth,
                                               halfHeight) < 0)
        *out = self->position;
    return true;
}

}  // namespace

Hw::cVec4* Behavior::getLockonPosition(Hw::cVec4* out)
{
    if (playerChosenPoint(this, out)) return out;
    *out = position;
    const cParts* part = lockonPartIndex >= 0 ? getParts(lockonPartIndex) : nullptr;
    if (part != nullptr) *out = transformPoint(part->worldMatrix, lockonOffset);
    return out;
}

Hw::cVec4* Behavior::getAimPosition(Hw::cVec4* out)
{
    if (playerChosenPoint(this, out)) return out;
    *out = position;
    const cParts* part = aimPartIndex >= 0 ? getParts(aimPartIndex) : nullptr;
    if (part != nullptr) *out = transformPoint(part->worldMatrix, Hw::cVec3{});
    return out;
}

CutInfo* Behavior::getCutInfo() const
{
    const auto* work = static_cast<const cCutWork*>(cutWork);
    return work != nullptr ? work->cutInfo : nullptr;
}

bool Behavior::canBeCut(const HitRecord* hit) { return isTargetOfLockon(hit, 0); }

bool Behavior::isTargetOfLockon(const HitRecord* hit, uint32_t flag)
{
    CutInfo* info = getCutInfo();
    return info != nullptr && hit != nullptr &&
           info->canCut(this, isFromPlayer(hit), hit->cutWords[0], hit->cutWords[1], flag);
}

bool Behavior::isHitFromPlayer(const HitRecord* hit) { return hit != nullptr && isFromPlayer(hit); }

int32_t Behavior::getPlayerConstant() { return currentPlayer() != nullptr ? 3 : 0; }

bool Behavior::applyCut(const HitRecord* hit)
{
    if (!canBeCut(hit)) return false;
    return getCutInfo()->applyHit(this, hit->cutBlock, hit->cutFloats[0], hit->cutFloats[1], hit->cutWords[0],
                                  hit->cutWords[1], isFromPlayer(hit));
}
