#pragma once
// The one place where game code creates phantoms: shapes in the world that
// are not simulated and report what overlaps them (triggers, attack and
// sensing volumes). Every phantom made here carries the filter word of its
// layer and system group and a user-data record marked as a phantom's.
#include <cstdint>

#include "platform/physics/PhysicsKit.h"
#include "system/math/Types.h"

class PhantomManager {
public:
    // The record bits of phantoms made here (field 0).
    static constexpr uint32_t kRecordPhantom = 0x10;
    static constexpr uint32_t kRecordManaged = 0x2000;
    // Made from a scaled matrix: later placements strip the scale.
    static constexpr uint32_t kRecordScaled = 0x1000;
    static constexpr float kConvexRadius = 0.05f;

    // The instance on "SCENE"; false when it cannot be allocated.
    static bool create();
    static void destroy();
    static PhantomManager* getInstance();

    // The filter word of a new phantom: (group << 16) | (layer & 31).
    static uint32_t filterInfoOf(uint32_t layer, uint32_t group) { return (group << 16) | (layer & 31u); }

    virtual ~PhantomManager() = default;
    // Each creation returns the kit phantom (null on bad input). With `add`
    // the world holds its only reference, otherwise the caller does.
    virtual phys::Phantom* createCapsule(const Hw::cVec4& position, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                                         float radius, uint32_t layer, uint32_t group, bool add) = 0;
    virtual phys::Phantom* createSphere(const Hw::cVec4& position, float radius, uint32_t layer, uint32_t group,
                                        bool add) = 0;
    // Half extents size x 0.5.
    virtual phys::Phantom* createBox(const Hw::cVec4& position, const Hw::cVec3& rotation, const Hw::cVec4& size,
                                     uint32_t layer, uint32_t group, bool add) = 0;
    virtual phys::Phantom* createCylinder(const Hw::cVec4& position, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                                          float radius, uint32_t layer, uint32_t group, bool add) = 0;
    // The caller's shape (its reference passes to the phantom) placed by a
    // model matrix; a scaled matrix is placed without its scale.
    virtual phys::Phantom* createWithMatrix(phys::Shape* shape, const Hw::cMatrix& matrix, uint32_t layer,
                                            uint32_t group, bool add) = 0;
    // The caller's shape (its reference passes to the phantom).
    virtual phys::Phantom* createShape(phys::Shape* shape, const Hw::cVec4& position, const Hw::cVec3& rotation,
                                       uint32_t layer, uint32_t group, bool add) = 0;
    virtual phys::Phantom* createAabb(const Hw::cVec4& min, const Hw::cVec4& max, uint32_t layer, uint32_t group,
                                      bool add) = 0;
    // Queues the phantom's removal (or runs it at once in immediate mode).
    virtual void removePhantom(phys::Phantom* phantom) = 0;
};

class PhantomManagerImplement : public PhantomManager {
public:
    phys::Phantom* createCapsule(const Hw::cVec4& position, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                                 float radius, uint32_t layer, uint32_t group, bool add) override;
    phys::Phantom* createSphere(const Hw::cVec4& position, float radius, uint32_t layer, uint32_t group,
                                bool add) override;
    phys::Phantom* createBox(const Hw::cVec4& position, const Hw::cVec3& rotation, const Hw::cVec4& size,
                             uint32_t layer, uint32_t group, bool add) override;
    phys::Phantom* createCylinder(const Hw::cVec4& position, const Hw::cVec4& pointA, const Hw::cVec4& pointB,
                                  float radius, uint32_t layer, uint32_t group, bool add) override;
    phys::Phantom* createWithMatrix(phys::Shape* shape, const Hw::cMatrix& matrix, uint32_t layer, uint32_t group,
                                    bool add) override;
    phys::Phantom* createShape(phys::Shape* shape, const Hw::cVec4& position, const Hw::cVec3& rotation,
                               uint32_t layer, uint32_t group, bool add) override;
    phys::Phantom* createAabb(const Hw::cVec4& min, const Hw::cVec4& max, uint32_t layer, uint32_t group,
                              bool add) override;
    void removePhantom(phys::Phantom* phantom) override;

private:
    // Filter word, world, record; takes over the creator's reference to the
    // phantom (dropped when the world holds it).
    static phys::Phantom* finish(phys::Phantom* phantom, bool add, bool scaled);
    static phys::Phantom* fromShape(phys::Shape* shape, const phys::Transform& at, uint32_t layer, uint32_t group,
                                    bool add, bool scaled);
};
