#include "havok/phantom/Phantom.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/phantom/PhantomManager.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkRemoveManager.h"
#include "system/mem/ResourceHeaps.h"

namespace {

template <class T>
lib::AllocatedArray<T>* makeArray()
{
    auto* array = new (&g_HavokHeap) lib::AllocatedArray<T>;
    if (array && !array->allocate(Phantom::kListenerCapacity, &g_HavokHeap)) {
        delete array;
        array = nullptr;
    }
    return array;
}

bool matrixIsNumber(const Hw::cMatrix& matrix)
{
    for (const auto& row : matrix.m)
        for (float v : row)
            if (std::isnan(v)) return false;
    return true;
}

}  // namespace

void Phantom::OverlapCollector::overlapAdded(phys::Phantom&, phys::WorldObject& other)
{
    overlaps_.pushBack(&other);  // refused once full
}

void Phantom::OverlapCollector::overlapRemoved(phys::Phantom&, phys::WorldObject& other)
{
    const phys::WorldObject* target = &other;
    auto it = std::find(overlaps_.begin(), overlaps_.end(), target);
    if (it != overlaps_.end()) overlaps_.erase(it);
}

Phantom::Phantom(phys::Phantom* phantom) : phantom_(phantom)
{
    phantomListeners_ = makeArray<phys::WorldObjectListener*>();
    overlapListeners_ = makeArray<phys::PhantomOverlapListener*>();
}

Phantom::~Phantom()
{
    // What `release` did not take: the arrays and their listeners.
    if (phantom_ || phantomListeners_ || overlapListeners_ || collector_) release();
}

void Phantom::addToWorld()
{
    if (!phantom_) return;
    GlobalLockScope lock;
    phys::World* world = HavokWorld::getWorld();
    if (world && world->addPhantom(phantom_)) phantom_->removeReference();
}

void Phantom::setName(const char* name)
{
    if (!phantom_) return;
    GlobalLockScope lock;
    phantom_->setName(name);
}

bool Phantom::addOverlapListener(phys::PhantomOverlapListener* listener)
{
    if (!phantom_ || !listener || !overlapListeners_) return false;
    GlobalLockScope lock;
    if (!overlapListeners_->pushBack(listener)) return false;
    phantom_->addOverlapListener(listener);
    return true;
}

bool Phantom::addPhantomListener(phys::WorldObjectListener* listener)
{
    if (!phantom_ || !listener || !phantomListeners_) return false;
    GlobalLockScope lock;
    if (!phantomListeners_->pushBack(listener)) return false;
    phantom_->addListener(listener);
    return true;
}

uint32_t Phantom::getCollisionFilterInfo() const
{
    if (!phantom_) return 0;
    GlobalLockScope lock;
    return phantom_->getFilterInfo();
}

void Phantom::setCollisionFilterInfo(uint32_t info)
{
    if (!phantom_) return;
    GlobalLockScope lock;
    phantom_->setFilterInfo(info);
    if (phys::World* world = phantom_->getWorld()) world->updateFilter(phantom_);
}

void Phantom::setCollisionLayer(uint32_t layer)
{
    if (!phantom_) return;
    GlobalLockScope lock;
    setCollisionFilterInfo((getCollisionFilterInfo() & ~0x801fu) | (layer & 31u));
}

uint32_t Phantom::getCollisionLayer() const { return getCollisionFilterInfo() & 31u; }

void Phantom::setSystemGroup(uint32_t group)
{
    if (!phantom_) return;
    GlobalLockScope lock;
    setCollisionFilterInfo((group << 16) | (getCollisionFilterInfo() & 0x7fffu));
}

uint32_t Phantom::getSystemGroup() const { return getCollisionFilterInfo() >> 16; }

phys::Shape* Phantom::getShape() const { return phantom_ ? phantom_->getShape() : nullptr; }

const phys::Phantom::Aabb* Phantom::getAabb() const { return phantom_ ? phantom_->getAabb() : nullptr; }

void Phantom::getClosestPoints(phys::CdPointCollector& collector) const
{
    if (!phantom_ || !phantom_->isShapePhantom()) return;
    GlobalLockScope lock;
    if (phys::World* world = phantom_->getWorld())
        phys::getClosestPoints(*world, *phantom_, phys::kDefaultCollisionTolerance, collector);
}

void Phantom::getPenetrations(phys::BodyPairCollector& collector) const
{
    if (!phantom_ || !phantom_->isShapePhantom()) return;
    GlobalLockScope lock;
    if (phys::World* world = phantom_->getWorld()) phys::getPenetrations(*world, *phantom_, collector);
}

void Phantom::setTransform(const Hw::cMatrix& matrix)
{
    if (!phantom_) return;
    GlobalLockScope lock;
    const RigidBodyUserData* record = RigidBodyUtil::getUserData(phantom_);
    const bool scaled = record && (record->getField(0) & PhantomManager::kRecordScaled);
    phys::Transform at;
    bool ok = matrixIsNumber(matrix);
    if (ok && scaled) ok = RigidBodyUtil::unscaledTransform(matrix, &at);
    if (ok && !scaled) at = RigidBodyUtil::transformOfMatrix(matrix);
    if (!ok || !std::isfinite(at.rotation.w)) at = phys::Transform{};
    if (phantom_->isShapePhantom()) phantom_->setTransform(at);
}

Phantom::OverlapCollector* Phantom::enableOverlapCollector()
{
    if (!phantom_) return nullptr;
    if (collector_) return collector_;
    GlobalLockScope lock;
    collector_ = new (std::nothrow) OverlapCollector;
    if (collector_) phantom_->addOverlapListener(collector_);
    return collector_;
}

void Phantom::release()
{
    GlobalLockScope lock;
    if (overlapListeners_) {
        for (phys::PhantomOverlapListener* l : *overlapListeners_) {
            if (phantom_) phantom_->removeOverlapListener(l);
            delete l;
        }
        delete overlapListeners_;
        overlapListeners_ = nullptr;
    }
    if (phantomListeners_) {
        for (phys::WorldObjectListener* l : *phantomListeners_) {
            if (phantom_) phantom_->removeListener(l);
            delete l;
        }
        delete phantomListeners_;
        phantomListeners_ = nullptr;
    }
    if (collector_) {
        if (phantom_) phantom_->removeOverlapListener(collector_);
        delete collector_;
        collector_ = nullptr;
    }
    if (phantom_) {
        if (PhantomManager* manager = PhantomManager::getInstance()) {
            manager->removePhantom(phantom_);
        } else {
            // No manager (after the scene): the removal runs at once.
            HkRemovePhantom job(phantom_->getWorld(), phantom_);
            job.execute();
        }
        phantom_ = nullptr;
    }
}
