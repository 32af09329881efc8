#pragma once
// The one place where game code creates stand-alone rigid bodies and gives
// them up. Each body the manager made is recorded in a work record; release
// never takes a body out of the world itself but queues an `HkRemoveEntity`
// job with the removal queue.
//
// Lock order: the physics lock first, then the manager lock, in every
// operation (callers that already hold the physics lock may call any of
// them).
#include <cstdint>

#include "havok/collision/RigidBody.h"
#include "platform/physics/PhysicsKit.h"
#include "system/container/Array.h"
#include "system/math/Types.h"
#include "system/mem/HeapFixed.h"
#include "system/thread/CriticalSection.h"

class RigidBodyListener;

class RigidBodyManager {
public:
    // The singleton on "HAVOK"; false when it cannot be made.
    static bool create();
    static RigidBodyManager* getInstance();
    static void destroy();

    virtual ~RigidBodyManager() = default;

    // Every creator fills `out` with the new body, or null, and returns
    // &out. The info's shape, inertia and motion type are the creator's; a
    // mass of exactly 0 gives a FIXED body; a mass that is not above 0
    // keeps the caller's inertia and motion type. Position and Euler angles
    // (radians, X first, then Y, then Z) place the body. With `addToWorld`
    // the world holds the body's only reference; otherwise the caller holds
    // the creation reference.
    virtual RigidBody* createBox(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                 const Hw::cVec3& rotation, const Hw::cVec4& size, bool addToWorld) = 0;
    virtual RigidBody* createSphere(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                    const Hw::cVec3& rotation, float radius, bool addToWorld) = 0;
    virtual RigidBody* createCapsule(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                     const Hw::cVec3& rotation, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                                     float radius, bool addToWorld) = 0;
    virtual RigidBody* createCylinder(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                      const Hw::cVec3& rotation, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                                      float radius, bool addToWorld) = 0;
    // Eight world-space corners, taken relative to the position.
    virtual RigidBody* createHullFromCorners(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4* corners,
                                             const Hw::cVec4& position, const Hw::cVec3& rotation,
                                             bool addToWorld) = 0;
    // A flat quad of size.x by size.z (size.y unused).
    virtual RigidBody* createPlate(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                                   const Hw::cVec3& rotation, const Hw::cVec4& size, bool addToWorld) = 0;
    // The support hull (at most eight points) of the vertices scaled by
    // the matrix's row lengths; the body takes the matrix's rotation
    // without scale and its fourth row as position. `vertexCount` counts as
    // a signed 16-bit number; below 1, or with "HAVOK" at 768 KiB free or
    // less, no body. Indices and triangle count are not used.
    virtual RigidBody* createHullFromVertices(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cMatrix& matrix,
                                              const Hw::cVec4* vertices, const uint16_t* indices,
                                              uint32_t triangleCount, uint32_t vertexCount, bool addToWorld) = 0;
    // The list takes its own references to the shapes.
    virtual RigidBody* createFromShapeList(RigidBody& out, phys::RigidBodyInfo& info, phys::Shape* const* shapes,
                                           uint32_t count, const Hw::cVec4& position, const Hw::cVec3& rotation,
                                           bool addToWorld) = 0;
    // Takes over the caller's shape reference on success only.
    virtual RigidBody* createFromShape(RigidBody& out, phys::RigidBodyInfo& info, phys::Shape* shape,
                                       const Hw::cVec4& position, const Hw::cVec3& rotation, bool addToWorld) = 0;

    // Queues the removal of a body the manager made and forgets it; nothing
    // for a null holder or a body it does not know.
    virtual void release(RigidBody& body) = 0;
    // `release`, then the holder is null.
    virtual void releaseAndClear(RigidBody& body) = 0;
    // The body's listener, made on first request; null without a body, its
    // record or memory.
    virtual RigidBodyListener* getListener(phys::RigidBody* body) = 0;
    // Queues the removal of every recorded body and forgets them.
    virtual void releaseAll() = 0;
};

class RigidBodyManagerImplement : public RigidBodyManager {
public:
    static constexpr uint32_t kWorkCount = 1024;

    struct alignas(16) Work {
        phys::RigidBody* body;
        uint32_t word;
    };

    RigidBodyManagerImplement();
    ~RigidBodyManagerImplement() override;
    bool isReady() const { return factory_.isCreated() && works_.getCapacity() == kWorkCount; }

    RigidBody* createBox(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                         const Hw::cVec3& rotation, const Hw::cVec4& size, bool addToWorld) override;
    RigidBody* createSphere(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                            const Hw::cVec3& rotation, float radius, bool addToWorld) override;
    RigidBody* createCapsule(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                             const Hw::cVec3& rotation, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                             float radius, bool addToWorld) override;
    RigidBody* createCylinder(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                              const Hw::cVec3& rotation, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                              float radius, bool addToWorld) override;
    RigidBody* createHullFromCorners(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4* corners,
                                     const Hw::cVec4& position, const Hw::cVec3& rotation, bool addToWorld) override;
    RigidBody* createPlate(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cVec4& position,
                           const Hw::cVec3& rotation, const Hw::cVec4& size, bool addToWorld) override;
    RigidBody* createHullFromVertices(RigidBody& out, phys::RigidBodyInfo& info, const Hw::cMatrix& matrix,
                                      const Hw::cVec4* vertices, const uint16_t* indices, uint32_t triangleCount,
                                      uint32_t vertexCount, bool addToWorld) override;
    RigidBody* createFromShapeList(RigidBody& out, phys::RigidBodyInfo& info, phys::Shape* const* shapes,
                                   uint32_t count, const Hw::cVec4& position, const Hw::cVec3& rotation,
                                   bool addToWorld) override;
    RigidBody* createFromShape(RigidBody& out, phys::RigidBodyInfo& info, phys::Shape* shape,
                               const Hw::cVec4& position, const Hw::cVec3& rotation, bool addToWorld) override;
    void release(RigidBody& body) override;
    void releaseAndClear(RigidBody& body) override;
    RigidBodyListener* getListener(phys::RigidBody* body) override;
    void releaseAll() override;

    // The shared body construction; false when the body, its record or its
    // listener cannot be made (the body is then gone).
    bool createBody(Work* work, phys::RigidBodyInfo& info, const Hw::cVec4& position, const Hw::cVec3& rotation,
                    bool addToWorld);
    // `createBody` with the pose of a matrix (its rotation without scale,
    // its fourth row as position) and an impact history in field 30.
    bool createBodyFromMatrix(Work* work, phys::RigidBodyInfo& info, const Hw::cMatrix& matrix, bool addToWorld);
    uint32_t getWorkCount() const { return count_; }

private:
    // How a creator treats its shape reference.
    enum class ShapeRef { kOwn, kCallers };
    // The common pattern: a work, the inertia, the body, the record.
    RigidBody* build(RigidBody& out, phys::RigidBodyInfo& info, phys::Shape* shape, ShapeRef ref,
                     phys::MotionType motion, bool computeInertia, const Hw::cVec4& position,
                     const Hw::cVec3& rotation, bool addToWorld);
    // Capsules and cylinders: a shape between two points, DYNAMIC.
    using SegmentShape = phys::Shape* (*)(const phys::Vec3&, const phys::Vec3&, float);
    RigidBody* createSegment(RigidBody& out, phys::RigidBodyInfo& info, SegmentShape make, const Hw::cVec4& position,
                             const Hw::cVec3& rotation, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                             float radius, bool addToWorld);
    // Queues the body's removal; false when the queue could take it neither
    // way (the work then stays recorded).
    static bool queueRemoval(phys::RigidBody* body);
    bool createBodyAt(Work* work, phys::RigidBodyInfo& info, const Hw::cVec4& position, const Hw::cQuat& rotation,
                      bool addToWorld);

    // The table of recorded works in creation order: entries head_ to
    // head_ + count_ of `works_` (which is filled to its capacity). Taking an
    // entry out moves the shorter side of the table by one place, so the
    // order is kept and releases in creation order move nothing.
    Work*& workAt(uint32_t i) { return works_[head_ + i]; }
    bool appendWork(Work* work);
    void eraseWork(uint32_t i);

    Hw::cHeapFixed factory_;
    lib::AllocatedArray<Work*> works_;
    uint32_t head_ = 0;
    uint32_t count_ = 0;
    Hw::cCriticalSection lock_;
};
