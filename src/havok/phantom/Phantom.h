#pragma once
// The holder game code keeps for a phantom made by the phantom manager: its
// listeners (owned here), placement from a model matrix, filter-word
// helpers, overlap queries and an orderly release through the removal
// queue. Every operation on an empty holder does nothing and returns 0 or
// null.
#include <cstdint>

#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsQueries.h"
#include "system/container/Array.h"
#include "system/math/Types.h"

class Phantom {
public:
    static constexpr uint32_t kListenerCapacity = 4;

    // The collidables that overlap the phantom now, in the order they came.
    class OverlapCollector : public phys::PhantomOverlapListener {
    public:
        static constexpr uint32_t kCapacity = 256;
        void overlapAdded(phys::Phantom& phantom, phys::WorldObject& other) override;
        void overlapRemoved(phys::Phantom& phantom, phys::WorldObject& other) override;
        const lib::StaticArray<const phys::WorldObject*, kCapacity>& getOverlaps() const { return overlaps_; }

    private:
        lib::StaticArray<const phys::WorldObject*, kCapacity> overlaps_;
    };

    Phantom() = default;
    // Takes the phantom and creates both listener arrays; `isReady` tells
    // whether the arrays were created.
    explicit Phantom(phys::Phantom* phantom);
    ~Phantom();
    Phantom(const Phantom&) = delete;
    Phantom& operator=(const Phantom&) = delete;

    bool isReady() const { return overlapListeners_ != nullptr; }
    phys::Phantom* get() const { return phantom_; }

    // The world takes over the holder's reference.
    void addToWorld();
    void setName(const char* name);
    // The holder owns the listener from here on; false when it is full.
    bool addOverlapListener(phys::PhantomOverlapListener* listener);
    bool addPhantomListener(phys::WorldObjectListener* listener);
    uint32_t getCollisionFilterInfo() const;
    // Writes the word and lets the world filter the phantom's pairs again.
    void setCollisionFilterInfo(uint32_t info);
    // Layer bits 0-4 := layer, bit 15 cleared.
    void setCollisionLayer(uint32_t layer);
    uint32_t getCollisionLayer() const;
    // Group bits 16-31 := group, bits 0-14 kept, bit 15 cleared.
    void setSystemGroup(uint32_t group);
    uint32_t getSystemGroup() const;
    phys::Shape* getShape() const;
    // The box of an axis-aligned box phantom; null for shape phantoms.
    const phys::Phantom::Aabb* getAabb() const;
    // Shape phantoms in a world only: the points of everything within the
    // default tolerance, or the first overlapping pair.
    void getClosestPoints(phys::CdPointCollector& collector) const;
    void getPenetrations(phys::BodyPairCollector& collector) const;
    // A model matrix; its scale is taken out for phantoms made from a
    // scaled matrix. A matrix whose rows or angles are not numbers places
    // the phantom at the origin without rotation. Box phantoms stay.
    void setTransform(const Hw::cMatrix& matrix);
    // Creates the holder's overlap collector (once).
    OverlapCollector* enableOverlapCollector();
    OverlapCollector* getOverlapCollector() const { return collector_; }
    // Unregisters and deletes every listener and the collector, then asks
    // the phantom manager to remove the phantom; the holder is empty after.
    void release();

private:
    phys::Phantom* phantom_ = nullptr;
    lib::AllocatedArray<phys::WorldObjectListener*>* phantomListeners_ = nullptr;
    lib::AllocatedArray<phys::PhantomOverlapListener*>* overlapListeners_ = nullptr;
    OverlapCollector* collector_ = nullptr;
};
