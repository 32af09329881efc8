#include "battle/Collision.h"

#include <new>

namespace {
std::atomic<uint32_t> gHitGroupIds{1};
}

void CollisionAttackData::release()
{
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

Collision* Collision::create(uint32_t kind, uint32_t objId)
{
    Collision* c = new (std::nothrow) Collision;
    if (c == nullptr) return nullptr;
    c->kind = kind;
    c->ownerObjId = objId;
    return c;
}

void Collision::activate()
{
    hitGroupId = gHitGroupIds.fetch_add(1, std::memory_order_relaxed);
    active = 1;
    timer = 0.0f;
}

void Collision::deactivate()
{
    active = 0;
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        released = 1;
        clearContacts();
        delete this;
    }
}

bool Collision::bindShape(const CollisionShapeDesc& desc)
{
    if (desc.shape > 3 || !(desc.radius >= 0.0f) || !(desc.length >= 0.0f)) return false;
    shape = desc;
    attribute = desc.attribute;
    ownerPart = desc.part;
    shapeBound = 1;
    return true;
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
