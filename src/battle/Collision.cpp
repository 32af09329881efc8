#include "battle/Collision.h"

#include <cstring>

#include "havok/collision/RigidBody.h"

std::atomic<int32_t> CollisionAttackData::liveCount{0};
std::atomic<int32_t> Collision::liveCount{0};

namespace {
std::atomic<uint32_t> gSerial{1};
std::atomic<uint32_t> gHitGroup{1};
}  // namespace

CollisionAttackData::CollisionAttackData() { ++liveCount; }
CollisionAttackData::~CollisionAttackData() { --liveCount; }

CollisionAttackData* CollisionAttackData::create() { return new CollisionAttackData; }

void CollisionAttackData::release()
{
    if (--refCount <= 0) delete this;
}

Collision::Collision(Shape kind, CollisionAttackData* data, int32_t group, uint32_t objId)
    : ownerObjId(objId), battleGroup(group), attackData(data), serial(gSerial.fetch_add(1)), shape(kind)
{
    ++liveCount;
}

Collision::~Collision()
{
    clearContacts();
    if (attackData != nullptr) attackData->release();
    --liveCount;
}

void Collision::activate()
{
    hitGroupId = gHitGroup.fetch_add(1);
    active = 1;
    timer = 0.0f;
    if (hasPhantom) phantomLayer = phantomGroup;
}

void Collision::deactivate()
{
    if (--refCount > 0) return;
    hasPhantom = 0;
    released = 1;
    delete this;
}

void Collision::releaseHitGroup()
{
    hitGroupId = 0;
    active = 0;
    if (hasPhantom) phantomLayer = 31;
}

void Collision::holdObjectData(uint32_t objId, uint32_t key)
{
    heldObjId = objId;
    heldKey = key;
    holdsObjectData = 1;
}

void Collision::releaseObjectData() { holdsObjectData = 0; }

bool Collision::takeShapeFromBody(const RigidBody& rigidBody)
{
    if (rigidBody.isNull()) return false;
    body = rigidBody.get();
    setName(rigidBody.getName());
    return true;
}

void Collision::leaveRigidBody() { body = nullptr; }

void Collision::createPhantom(uint32_t group, uint32_t objId, uint32_t flag)
{
    hasPhantom = 1;
    phantomGroup = group;
    phantomObjId = objId;
    phantomFlag = flag;
    phantomLayer = active ? group : 31;
}

void Collision::setName(const char* text)
{
    std::memset(name, 0, sizeof name);
    if (text != nullptr) std::strncpy(name, text, kNameSize - 1);
}

Collision* CollisionSphere::create(CollisionAttackData* data, int32_t group, uint32_t objId)
{
    return new CollisionSphere(kSphere, data, group, objId);
}
Collision* CollisionCapsule::create(CollisionAttackData* data, int32_t group, uint32_t objId)
{
    return new CollisionCapsule(kCapsule, data, group, objId);
}
Collision* CollisionBox::create(CollisionAttackData* data, int32_t group, uint32_t objId)
{
    return new CollisionBox(kBox, data, group, objId);
}
Collision* CollisionCylinder::create(CollisionAttackData* data, int32_t group, uint32_t objId)
{
    return new CollisionCylinder(kCylinder, data, group, objId);
}
Collision* CollisionMesh::create(int32_t group, uint32_t objId, uint32_t)
{
    return new CollisionMesh(kMesh, nullptr, group, objId);
}
CollisionImpactWave* CollisionImpactWave::create(CollisionAttackData* data, int32_t group, uint32_t objId)
{
    return new CollisionImpactWave(kImpactWave, data, group, objId);
}
void CollisionImpactWave::setWave(float start, float end, float step)
{
    startRadius = start;
    endRadius = end;
    growth = step;
    radius = start;
}
CollisionImpactVolume* CollisionImpactVolume::create(CollisionAttackData* data, int32_t group, uint32_t objId)
{
    return new CollisionImpactVolume(kImpactVolume, data, group, objId);
}
void CollisionImpactVolume::setVolume(float start1, float end1, float growth1, float start2, float end2, float growth2)
{
    const float values[2][3] = {{start1, end1, growth1}, {start2, end2, growth2}};
    std::memcpy(sizes, values, sizeof sizes);
}

bool Collision::addContact(const CollisionContact& contact)
{
    if (contactCount >= kMaxContacts) return false;
    contacts[contactCount++] = contact;
    if (contact.attackData != nullptr) contact.attackData->addRef();
    return true;
}

void Collision::clearContacts()
{
    for (uint32_t i = 0; i < contactCount; ++i)
        if (contacts[i].attackData != nullptr) contacts[i].attackData->release();
    contactCount = 0;
}
