#include "havok/collision/RigidBodyList.h"

#include <cstdio>

#include "havok/PhysicsLock.h"
#include "havok/collision/HkSystemGroupManager.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "model/Obj.h"
#include "system/math/Matrix.h"

namespace {

constexpr uint32_t kMotionRecordField = 12;

void releaseThroughManager(phys::RigidBody* body)
{
    RigidBody holder(body);
    if (RigidBodyManager* manager = RigidBodyManager::getInstance()) manager->release(holder);
}

// The part an entry drives: the owner for -1, else its part record; null
// for an index outside the records.
cParts* partOf(cModelBase& owner, int32_t index)
{
    if (index == -1) return &owner;
    if (index < 0 || index >= static_cast<int32_t>(owner.partsCount()) || !owner.parts()) return nullptr;
    return &owner.parts()[index];
}

}  // namespace

cParts* RigidBodyList::partAt(cModelBase& owner, int32_t index) { return partOf(owner, index); }

namespace {

void bodyMatrix(const phys::RigidBody* body, Hw::cMatrix* out)
{
    const phys::Transform t = body->getTransform();
    MatrixRotationQuaternion(out, {{t.rotation.x, t.rotation.y, t.rotation.z}, t.rotation.w});
    out->m[0][3] = out->m[1][3] = out->m[2][3] = 0.0f;
    out->m[3][0] = t.position.x;
    out->m[3][1] = t.position.y;
    out->m[3][2] = t.position.z;
    out->m[3][3] = 1.0f;
}

}  // namespace

RigidBodyList::~RigidBodyList()
{
    clear();
    bodies_.clear();
    inherited_.clear();
}

template <class Fn>
void RigidBodyList::forEach(Fn fn) const
{
    GlobalLockScope lock;
    for (const ConnectMap& e : bodies_)
        if (e.body) fn(e.body);
}

bool RigidBodyList::connect(phys::RigidBody* body, const ConnectWords& words)
{
    if (!body) return false;
    if (bodies_.size() >= kCapacity) {
        std::fprintf(stderr, "RigidBodyList: the list is full; a body stays unconnected\n");
        return false;
    }
    if (!systemGroup_)
        if (HkSystemGroupManager* groups = HkSystemGroupManager::getInstance())
            systemGroup_ = groups->allocate(words.ownerKey);
    if (systemGroup_) RigidBodyUtil::setSystemGroup(body, *systemGroup_);
    ConnectMap entry;
    entry.body = body;
    entry.ownerKey = words.ownerKey;
    entry.partIndex = words.partIndex;
    entry.connectedPartIndex = words.connectedPartIndex;
    entry.word4 = words.word4;
    entry.word5 = words.word5;
    return bodies_.pushBack(entry);
}

bool RigidBodyList::connectClone(const phys::RigidBody* body, const ConnectWords& words)
{
    if (!body) return false;
    phys::RigidBody* clone;
    {
        GlobalLockScope lock;
        clone = body->clone();
        if (clone) clone->setUserData(0);
    }
    if (!clone) return false;
    if (connect(clone, words)) return true;
    clone->removeReference();
    return false;
}

phys::RigidBody* RigidBodyList::getBodyAt(uint32_t k) const { return k < bodies_.size() ? bodies_[k].body : nullptr; }

const RigidBodyList::ConnectMap* RigidBodyList::getEntryAt(uint32_t k) const
{
    return k < bodies_.size() ? &bodies_[k] : nullptr;
}

int32_t RigidBodyList::getInheritedPartIndex(uint32_t k) const
{
    return k < inherited_.size() ? inherited_[k].partIndex : -1;
}

void RigidBodyList::setExtraPart(bool on, const Hw::cMatrix& offset)
{
    extraPartFlag_ = on ? 1u : 0u;
    extraOffset_ = offset;
}

void RigidBodyList::clear()
{
    extraPartFlag_ = 0;
    for (ConnectMap& e : bodies_) releaseThroughManager(e.body);
    bodies_.clear();
    if (systemGroup_) {
        if (HkSystemGroupManager* groups = HkSystemGroupManager::getInstance()) groups->release(systemGroup_);
        systemGroup_ = nullptr;
    }
}

void RigidBodyList::releaseAll(bool keep)
{
    {
        GlobalLockScope lock;
        for (ConnectMap& e : bodies_) {
            phys::RigidBody* body = e.body;
            if (!body) continue;
            body->activate();
            phys::World* world = body->getWorld();
            if (world && keep) {
                body->addReference();  // survives out of the world
                world->removeEntity(body);
            } else {
                releaseThroughManager(body);
            }
        }
    }
    if (!keep) bodies_.clear();
}

void RigidBodyList::addToWorld(phys::World* world)
{
    if (!world) return;
    forEach([world](phys::RigidBody* body) {
        if (body->getWorld()) return;
        if (world->addEntity(body)) {
            body->activate();
            body->removeReference();  // the world owns it now
        }
    });
}

void RigidBodyList::activateAll()
{
    forEach([](phys::RigidBody* body) { RigidBody(body).setActiveUnlocked(true); });
}

void RigidBodyList::setMotionAll(phys::MotionType type, uint32_t record)
{
    forEach([type, record](phys::RigidBody* body) {
        RigidBody holder(body);
        if (record)
            if (RigidBodyUserData* r = RigidBodyUtil::getUserData(body)) r->setField(kMotionRecordField, record);
        holder.setMotionType(type);
    });
}

void RigidBodyList::setDynamicAll() { setMotionAll(phys::MotionType::kDynamic, 0); }
void RigidBodyList::setFixedAll() { setMotionAll(phys::MotionType::kFixed, 0); }
void RigidBodyList::setKeyframedAll() { setMotionAll(phys::MotionType::kKeyframed, 0); }
void RigidBodyList::setDynamicAllRecorded() { setMotionAll(phys::MotionType::kDynamic, 1); }
void RigidBodyList::setFixedAllRecorded() { setMotionAll(phys::MotionType::kFixed, 5); }

void RigidBodyList::setCollisionEnableAll(bool on)
{
    forEach([on](phys::RigidBody* body) {
        RigidBody holder(body);
        if (on)
            holder.restoreCollisionRaw();
        else
            holder.disableCollisionRaw();
    });
}

bool RigidBodyList::isCollisionEnabledAny() const
{
    bool any = false;
    forEach([&any](phys::RigidBody* body) { any = any || (body->getFilterInfo() & 31u) < 31u; });
    return any;
}

void RigidBodyList::setLayerAll(uint32_t layer)
{
    forEach([layer](phys::RigidBody* body) { RigidBody(body).setLayerRaw(layer & 31u); });
}

void RigidBodyList::setSystemGroupAll(uint32_t group)
{
    forEach([group](phys::RigidBody* body) { RigidBodyUtil::setSystemGroup(body, group); });
}

void RigidBodyList::addUserFlagsAll(uint32_t bits)
{
    forEach([bits](phys::RigidBody* body) { RigidBodyUtil::addUserFlags(body, bits); });
}

void RigidBodyList::removeUserFlagsAll(uint32_t bits)
{
    forEach([bits](phys::RigidBody* body) { RigidBodyUtil::removeUserFlags(body, bits); });
}

void RigidBodyList::addUserDataFlagsAll(uint32_t bits)
{
    forEach([bits](phys::RigidBody* body) { RigidBodyUtil::addUserDataFlags(body, bits); });
}

void RigidBodyList::removeUserDataFlagsAll(uint32_t bits)
{
    forEach([bits](phys::RigidBody* body) { RigidBodyUtil::removeUserDataFlags(body, bits); });
}

uint32_t RigidBodyList::getUserDataFlagsAny() const
{
    uint32_t bits = 0;
    forEach([&bits](phys::RigidBody* body) { bits |= RigidBodyUtil::getUserDataField0(body); });
    return bits;
}

void RigidBodyList::addVersusFilterAll(uint32_t bits)
{
    forEach([bits](phys::RigidBody* body) { RigidBodyUtil::addVersusFilter(body, bits); });
}

void RigidBodyList::setVersusFilterFieldAll(uint32_t value)
{
    forEach([value](phys::RigidBody* body) { RigidBodyUtil::setVersusFilterField(body, value); });
}

void RigidBodyList::setUserDataFieldAll(uint32_t k, uint32_t value)
{
    forEach([k, value](phys::RigidBody* body) { RigidBody(body).setUserDataField(k, value); });
}

void RigidBodyList::setUserDataFieldFloatAll(uint32_t k, float value)
{
    forEach([k, value](phys::RigidBody* body) { RigidBody(body).setUserDataFieldFloat(k, value); });
}

void RigidBodyList::setUserDataFloatAll(float value)
{
    forEach([value](phys::RigidBody* body) { RigidBody(body).setUserDataFloat(value); });
}

void RigidBodyList::setMaxLinearVelocityAll(float velocity)
{
    forEach([velocity](phys::RigidBody* body) { RigidBody(body).setMaxLinearVelocityUnlocked(velocity); });
}

void RigidBodyList::setMaxAngularVelocityAll(float velocity)
{
    forEach([velocity](phys::RigidBody* body) { RigidBody(body).setMaxAngularVelocityUnlocked(velocity); });
}

void RigidBodyList::setGravityFactorAll(float factor)
{
    forEach([factor](phys::RigidBody* body) { RigidBody(body).setGravityFactor(factor); });
}

void RigidBodyList::setMassAll(float mass)
{
    forEach([mass](phys::RigidBody* body) { RigidBodyUtil::setMass(body, mass, true); });
}

float RigidBodyList::getTotalMass() const
{
    float total = 0.0f;
    forEach([&total](phys::RigidBody* body) { total += RigidBody(body).getMass(); });
    return total;
}

void RigidBodyList::getCenterOfMass(Hw::cVec4* out) const
{
    if (!out) return;
    forEach([out](phys::RigidBody* body) { RigidBodyUtil::getCenterOfMassInWorld(body, out); });
}

void RigidBodyList::applyLinearImpulseAll(const Hw::cVec3& impulse)
{
    forEach([&impulse](phys::RigidBody* body) { RigidBodyUtil::applyLinearImpulse(body, impulse); });
}

void RigidBodyList::applyAngularImpulseAll(const Hw::cVec3& impulse)
{
    forEach([&impulse](phys::RigidBody* body) { RigidBodyUtil::applyAngularImpulse(body, impulse); });
}

void RigidBodyList::applyPointImpulseAll(const Hw::cVec3& impulse, const Hw::cVec3& point)
{
    forEach([&](phys::RigidBody* body) { RigidBodyUtil::applyPointImpulse(body, impulse, point); });
}

void RigidBodyList::applyTransformToObject(cModelBase& owner)
{
    Hw::cMatrix scale;
    MatrixScaling3(&scale, {owner.scale.x, owner.scale.y, owner.scale.z});
    GlobalLockScope lock;
    for (const ConnectMap& e : bodies_) {
        cParts* part = e.body ? partOf(owner, e.partIndex) : nullptr;
        if (!part) continue;
        part->partFlags |= cParts::kFlagPhysicsDriven;
        Hw::cMatrix body;
        bodyMatrix(e.body, &body);
        MatrixMultiply(&part->worldMatrix, scale, body);
        if (extraPartFlag_) {
            cParts* extra = extraPartNumber_ == -1 ? &owner : owner.getParts(extraPartNumber_);
            if (!extra) continue;
            extra->partFlags |= cParts::kFlagPhysicsDriven;
            Hw::cMatrix offset;
            MatrixMultiply(&offset, extraOffset_, scale);
            MatrixMultiply(&extra->worldMatrix, offset, body);
        }
    }
}

void RigidBodyList::applyTransformFromObject(cModelBase& owner)
{
    GlobalLockScope lock;
    for (const ConnectMap& e : bodies_) {
        cParts* part = e.body ? partOf(owner, e.partIndex) : nullptr;
        if (!part) continue;
        part->partFlags &= static_cast<uint16_t>(~cParts::kFlagPhysicsDriven);
        phys::Transform t;
        if (RigidBodyUtil::unscaledTransform(part->worldMatrix, &t)) e.body->setTransform(t, false);
    }
}
