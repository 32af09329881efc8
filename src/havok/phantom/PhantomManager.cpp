#include "havok/phantom/PhantomManager.h"

#include <cmath>
#include <new>

#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkRemoveManager.h"
#include "system/math/Quaternion.h"
#include "system/mem/ResourceHeaps.h"

namespace {

PhantomManager* gInstance = nullptr;

phys::Vec3 vec(const Hw::cVec4& v) { return {v.x, v.y, v.z}; }

phys::Transform placed(const Hw::cVec4& position, const Hw::cVec3* angles)
{
    phys::Transform t;
    t.position = vec(position);
    if (angles) {
        Hw::cQuat q;
        QuaternionFromEuler(&q, *angles);
        t.rotation = {q.x, q.y, q.z, q.w};
    }
    return t;
}

}  // namespace

bool PhantomManager::create()
{
    if (gInstance) return true;
    Hw::cHeap* heap = g_SceneWorkHeap.isCreated() ? static_cast<Hw::cHeap*>(&g_SceneWorkHeap)
                                                  : static_cast<Hw::cHeap*>(&g_HavokHeap);
    gInstance = new (heap) PhantomManagerImplement;
    return gInstance != nullptr;
}

void PhantomManager::destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

PhantomManager* PhantomManager::getInstance() { return gInstance; }

phys::Phantom* PhantomManagerImplement::finish(phys::Phantom* phantom, bool add, bool scaled)
{
    if (!phantom) return nullptr;
    GlobalLockScope lock;
    if (add) {
        phys::World* world = HavokWorld::getWorld();
        if (world && world->addPhantom(phantom)) phantom->removeReference();  // the world holds it
    }
    RigidBodyUtil::attachUserData(phantom);
    if (RigidBodyUserData* record = RigidBodyUtil::getUserData(phantom)) {
        record->initDefaults();
        {
            GlobalLockScope field;
            record->setField(5, 1);
        }
        {
            GlobalLockScope field;
            record->orField(0, kRecordPhantom);
        }
        {
            GlobalLockScope field;
            record->orField(0, kRecordManaged);
        }
        if (scaled) {
            GlobalLockScope field;
            record->orField(0, kRecordScaled);
        }
    }
    return phantom;
}

phys::Phantom* PhantomManagerImplement::fromShape(phys::Shape* shape, const phys::Transform& at, uint32_t layer,
                                                  uint32_t group, bool add, bool scaled)
{
    if (!shape) return nullptr;
    phys::Phantom* phantom = phys::Phantom::create(shape, at, filterInfoOf(layer, group));
    shape->removeReference();  // the phantom holds it
    return finish(phantom, add, scaled);
}

phys::Phantom* PhantomManagerImplement::createCapsule(const Hw::cVec4& position, const Hw::cVec4& pointA,
                                                      const Hw::cVec4& pointB, float radius, uint32_t layer,
                                                      uint32_t group, bool add)
{
    return fromShape(phys::Shape::createCapsule(vec(pointA), vec(pointB), radius), placed(position, nullptr), layer,
                     group, add, false);
}

phys::Phantom* PhantomManagerImplement::createSphere(const Hw::cVec4& position, float radius, uint32_t layer,
                                                     uint32_t group, bool add)
{
    return fromShape(phys::Shape::createSphere(radius), placed(position, nullptr), layer, group, add, false);
}

phys::Phantom* PhantomManagerImplement::createBox(const Hw::cVec4& position, const Hw::cVec3& rotation,
                                                  const Hw::cVec4& size, uint32_t layer, uint32_t group, bool add)
{
    return fromShape(phys::Shape::createBox({size.x * 0.5f, size.y * 0.5f, size.z * 0.5f}), placed(position, &rotation),
                     layer, group, add, false);
}

phys::Phantom* PhantomManagerImplement::createCylinder(const Hw::cVec4& position, const Hw::cVec4& pointA,
                                                       const Hw::cVec4& pointB, float radius, uint32_t layer,
                                                       uint32_t group, bool add)
{
    return fromShape(phys::Shape::createCylinder(vec(pointA), vec(pointB), radius), placed(position, nullptr), layer,
                     group, add, false);
}

phys::Phantom* PhantomManagerImplement::createWithMatrix(phys::Shape* shape, const Hw::cMatrix& matrix, uint32_t layer,
                                                         uint32_t group, bool add)
{
    const float (&m)[4][4] = matrix.m;
    float s[3];
    for (int r = 0; r < 3; ++r) s[r] = m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2];
    const bool scaled = s[0] * s[1] * s[2] != 1.0f;
    phys::Transform at;
    if (scaled) {
        if (!RigidBodyUtil::unscaledTransform(matrix, &at)) at = phys::Transform{};
    } else {
        at = RigidBodyUtil::transformOfMatrix(matrix);
    }
    return fromShape(shape, at, layer, group, add, scaled);
}

phys::Phantom* PhantomManagerImplement::createShape(phys::Shape* shape, const Hw::cVec4& position,
                                                    const Hw::cVec3& rotation, uint32_t layer, uint32_t group, bool add)
{
    return fromShape(shape, placed(position, &rotation), layer, group, add, false);
}

phys::Phantom* PhantomManagerImplement::createAabb(const Hw::cVec4& min, const Hw::cVec4& max, uint32_t layer,
                                                   uint32_t group, bool add)
{
    return finish(phys::Phantom::createAabb({vec(min), vec(max)}, filterInfoOf(layer, group)), add, false);
}

void PhantomManagerImplement::removePhantom(phys::Phantom* phantom)
{
    if (!phantom) return;
    HkRemovePhantom job(phantom->getWorld(), phantom);
    if (HkRemoveManager* removals = HkRemoveManager::getInstance())
        removals->addPhantom(job);
    else {
        GlobalLockScope lock;
        job.execute();
    }
}
