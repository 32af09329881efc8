#include "havok/collision/RigidBodyUserData.h"

#include <cstring>
#include <new>

#include "havok/PhysicsLock.h"
#include "havok/collision/PhysicsOwner.h"
#include "system/mem/ResourceHeaps.h"

// ------------------------------------------------------------------ record --

int RigidBodyUserData::pointerSlot(uint32_t k)
{
    switch (k) {
    case kOverlapList: return 0;
    case kCollisionListener: return 1;
    case kBodyListener: return 2;
    case kImpactHistory: return 3;
    default: return -1;
    }
}

void RigidBodyUserData::markPresent(uint32_t k)
{
    presence[k >> 5].fetch_or(1u << (k & 31), std::memory_order_relaxed);
}

float RigidBodyUserData::getFloat(uint32_t k) const
{
    uint32_t word = getField(k);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void RigidBodyUserData::setField(uint32_t k, uint32_t value)
{
    if (k >= kFieldCount || isPointerField(k)) return;
    fields[k].store(value, std::memory_order_relaxed);
    markPresent(k);
}

void RigidBodyUserData::setFloat(uint32_t k, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    setField(k, word);
}

void* RigidBodyUserData::getPointer(uint32_t k) const
{
    int slot = pointerSlot(k);
    return slot < 0 ? nullptr : reinterpret_cast<void*>(pointers[slot].load(std::memory_order_relaxed));
}

void RigidBodyUserData::setPointer(uint32_t k, void* pointer)
{
    int slot = pointerSlot(k);
    if (slot < 0) return;
    pointers[slot].store(reinterpret_cast<uintptr_t>(pointer), std::memory_order_relaxed);
    markPresent(k);
}

bool RigidBodyUserData::hasField(uint32_t k) const
{
    return k < kFieldCount && (presence[k >> 5].load(std::memory_order_relaxed) >> (k & 31)) & 1;
}

uint64_t RigidBodyUserData::getPresenceMask() const
{
    return uint64_t(presence[0].load(std::memory_order_relaxed)) |
           (uint64_t(presence[1].load(std::memory_order_relaxed)) << 32);
}

void RigidBodyUserData::initDefaults()
{
    // The fields are written first and their presence bits set afterwards in
    // one step per word, as the field-by-field writes would leave them.
    uint32_t present[2] = {presence[0].load(std::memory_order_relaxed), presence[1].load(std::memory_order_relaxed)};
    uint32_t added[2] = {0, 0};
    for (uint32_t k = 0; k < kFieldCount; ++k) {
        if (k == kProxyTag || k == kProxyControl || k == kDataUserWord || ((present[k >> 5] >> (k & 31)) & 1)) continue;
        if (isPointerField(k))
            pointers[pointerSlot(k)].store(0, std::memory_order_relaxed);
        else
            fields[k].store(k == kPartIndex || k == kField15 ? 0xFFFFFFFFu : 0u, std::memory_order_relaxed);
        added[k >> 5] |= 1u << (k & 31);
    }
    for (int w = 0; w < 2; ++w)
        if (added[w]) presence[w].fetch_or(added[w], std::memory_order_relaxed);
}

// ---------------------------------------------------------- impact history --

ImpactHistory* ImpactHistory::create(Hw::cHeap* heap)
{
    auto* holder = new (heap) ImpactHistory;
    if (!holder) return nullptr;
    auto* units = new (&g_HavokHeap) lib::AllocatedArray<Unit>;
    if (!units || !units->allocate(kCapacity, &g_HavokHeap)) {
        delete units;
        delete holder;
        return nullptr;
    }
    holder->units_ = units;
    return holder;
}

ImpactHistory::~ImpactHistory()
{
    delete units_;
    units_ = nullptr;
}

bool ImpactHistory::contains(Unit id) const
{
    if (!units_) return false;
    for (Unit u : *units_)
        if (u == id) return true;
    return false;
}

void ImpactHistory::add(Unit id)
{
    if (!units_ || units_->capacity() == 0) return;
    if (units_->size() >= units_->capacity()) {
        // Drop the oldest: shift the survivors one place back over it.
        Unit* first = units_->begin();
        for (uint32_t i = units_->size() - 1; i > 0; --i) first[i] = first[i - 1];
        first[0] = id;
        return;
    }
    units_->insert(units_->begin(), id);
}

// -------------------------------------------------------- overlap entities --

OverlapEntityList* OverlapEntityList::create() { return new (&g_HavokHeap) OverlapEntityList; }

void OverlapEntityList::add(Entity* entity)
{
    if (frozen_ || !entity) return;
    for (uint32_t h : handles_)
        if (PhysicsOwner::entityFromHandle(h) == entity) return;
    handles_.pushBack(PhysicsOwner::handleOfEntity(entity));
}

void OverlapEntityList::remove(Entity* entity)
{
    if (frozen_ || !entity) return;
    uint32_t* first = handles_.begin();
    uint32_t count = handles_.size();
    for (uint32_t i = 0; i < count; ++i) {
        if (PhysicsOwner::entityFromHandle(first[i]) != entity) continue;
        // Move the later handles forward, then drop the last place.
        lib::StaticArray<uint32_t, kCapacity> kept;
        for (uint32_t j = 0; j < count; ++j)
            if (j != i) kept.pushBack(first[j]);
        handles_.clear();
        for (uint32_t h : kept) handles_.pushBack(h);
        return;
    }
}

Entity* OverlapEntityList::getEntityAt(uint32_t index) const
{
    return index < handles_.size() ? PhysicsOwner::entityFromHandle(handles_[index]) : nullptr;
}

// ---------------------------------------------------------------- listeners --

namespace UserData {

namespace {
EntityUserDataListener* gEntityListener = nullptr;
PhantomUserDataListener* gPhantomListener = nullptr;
}  // namespace

void EntityUserDataListener::objectDeleted(phys::WorldObject& object) { RigidBodyUtil::releaseUserData(&object); }
void PhantomUserDataListener::objectDeleted(phys::WorldObject& object) { RigidBodyUtil::releaseUserData(&object); }

bool createListeners()
{
    if (!gEntityListener) gEntityListener = new (std::nothrow) EntityUserDataListener;
    if (!gPhantomListener) gPhantomListener = new (std::nothrow) PhantomUserDataListener;
    return gEntityListener && gPhantomListener;
}

void destroyListeners()
{
    delete gEntityListener;
    delete gPhantomListener;
    gEntityListener = nullptr;
    gPhantomListener = nullptr;
}

EntityUserDataListener* getEntityListener() { return gEntityListener; }
PhantomUserDataListener* getPhantomListener() { return gPhantomListener; }

}  // namespace UserData

// ------------------------------------------------------------ body utilities --

namespace RigidBodyUtil {

namespace {
const PhysicsAttributeSource* gAttributeSource = nullptr;

phys::WorldObjectListener* listenerFor(const phys::WorldObject& object)
{
    if (object.isEntity()) return UserData::getEntityListener();
    if (object.isPhantom()) return UserData::getPhantomListener();
    return nullptr;
}
}  // namespace

RigidBodyUserData* getUserData(const phys::WorldObject* object)
{
    return object ? reinterpret_cast<RigidBodyUserData*>(object->getUserData()) : nullptr;
}

uint32_t attachUserData(phys::WorldObject* object)
{
    if (!object) return 0;
    // Only entities and phantoms carry records, and only while the
    // listeners that release them exist.
    phys::WorldObjectListener* listener = listenerFor(*object);
    if (!listener) return 0;
    if (getUserData(object)) return 1;
    auto* record = new (&g_HavokUdHeap) RigidBodyUserData;
    if (!record) return 0;
    GlobalLockScope lock;
    object->setUserData(reinterpret_cast<uintptr_t>(record));
    object->addListener(listener);
    return 1;
}

void releaseUserData(phys::WorldObject* object)
{
    RigidBodyUserData* record = getUserData(object);
    if (!record) return;
    if (phys::WorldObjectListener* listener = listenerFor(*object)) object->removeListener(listener);
    if (object->isEntity()) {
        if (auto* contact = static_cast<RigidBodyCollisionListener*>(record->getPointer(RigidBodyUserData::kCollisionListener))) {
            contact->detach(*object);
            delete contact;
        }
    }
    delete static_cast<ImpactHistory*>(record->getPointer(RigidBodyUserData::kImpactHistory));
    if (auto* list = static_cast<OverlapEntityList*>(record->getPointer(RigidBodyUserData::kOverlapList))) {
        list->clear();
        delete list;
    }
    {
        GlobalLockScope lock;
        record->setPointer(RigidBodyUserData::kCollisionListener, nullptr);
    }
    {
        GlobalLockScope lock;
        record->setPointer(RigidBodyUserData::kImpactHistory, nullptr);
    }
    {
        GlobalLockScope lock;
        record->setPointer(RigidBodyUserData::kOverlapList, nullptr);
    }
    object->setUserData(0);
    delete record;
}

void setOwnerBehavior(phys::WorldObject* object, const Entity* owner)
{
    GlobalLockScope lock;
    if (RigidBodyUserData* record = getUserData(object)) record->setOwnerHandle(PhysicsOwner::handleOfEntity(owner));
}

Entity* getOwnerEntity(const phys::WorldObject* object)
{
    RigidBodyUserData* record = getUserData(object);
    return record ? PhysicsOwner::entityFromHandle(record->getOwnerHandle()) : nullptr;
}

Behavior* getOwnerBehavior(const phys::WorldObject* object)
{
    return PhysicsOwner::behaviorOfEntity(getOwnerEntity(object));
}

uint32_t getFlagValueUnlocked(const phys::WorldObject* object)
{
    RigidBodyUserData* record = getUserData(object);
    return record ? record->getField(RigidBodyUserData::kFlagValue) : 0;
}

void getFlagValueUnlocked(const phys::WorldObject* object, uint32_t& value) { value = getFlagValueUnlocked(object); }

uint32_t getFlagValue(const phys::WorldObject* object)
{
    GlobalLockScope lock;
    return getFlagValueUnlocked(object);
}

void getFlagValue(const phys::WorldObject* object, uint32_t& value) { value = getFlagValue(object); }

bool hasFlagValueUnlocked(const phys::WorldObject* object, uint32_t bits)
{
    return (getFlagValueUnlocked(object) & bits) != 0;
}

bool hasFlagValue(const phys::WorldObject* object, uint32_t bits)
{
    GlobalLockScope lock;
    return hasFlagValueUnlocked(object, bits);
}

void setFlagValueUnlocked(phys::WorldObject* object, uint32_t value)
{
    if (RigidBodyUserData* record = getUserData(object)) record->setField(RigidBodyUserData::kFlagValue, value);
}

void setFlagValue(phys::WorldObject* object, uint32_t value)
{
    if (!object) return;
    GlobalLockScope lock;
    setFlagValueUnlocked(object, value);
}

void changeFlagValue(phys::WorldObject* object, uint32_t bits, bool on)
{
    uint32_t value = getFlagValue(object);
    setFlagValue(object, on ? value | bits : value & ~bits);
}

uint32_t getVersusFilter(const phys::WorldObject* object)
{
    RigidBodyUserData* record = getUserData(object);
    return record ? record->getField(RigidBodyUserData::kVersusFilter) : 0;
}

void setAttributeSource(const PhysicsAttributeSource* source) { gAttributeSource = source; }

void readAttributes(phys::WorldObject* body, uintptr_t resourceId)
{
    GlobalLockScope lock;
    RigidBodyUserData* record = getUserData(body);
    if (!record || !gAttributeSource || !body->getName()) return;
    const PhysicsAttributeGroup* group = gAttributeSource->findBodyAttributes(resourceId, body->getName());
    if (!group) return;
    int32_t value = 0;
    if (group->getInt("MainAttrValue", &value)) {
        GlobalLockScope step;
        record->setInt(RigidBodyUserData::kMainAttrValue, value);
    }
    if (group->getInt("FlagValue", &value)) {
        GlobalLockScope step;
        record->setInt(RigidBodyUserData::kFlagValue, value);
    }
    if (group->getInt("VersusFilter", &value)) {
        GlobalLockScope step;
        record->orField(RigidBodyUserData::kFlags, RigidBodyUserData::kFlagVersusOn);
        record->setInt(RigidBodyUserData::kVersusFilter, value);
    }
    if (group->getInt("EmMovePass", &value) && value == 0) {
        GlobalLockScope step;
        record->orField(RigidBodyUserData::kFlagValue, RigidBodyUserData::kFlagValueMovePass);
    }
}

int32_t layerFromFlagValue(uint32_t flagValue)
{
    if (flagValue & 0x200) return 2;
    if (flagValue & (0x2000000 | 0x800)) return 27;
    if (flagValue & 0x10) return 20;
    if (flagValue & 0x400000) return 27;
    if (flagValue & 0x4000) return 22;
    if (flagValue & (0x40000 | 0x20000)) return 27;
    return -1;
}

}  // namespace RigidBodyUtil
