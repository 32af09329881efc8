#pragma once
// The world's collision filter: the group rule on the two filter words
// (system groups, sub-system ids, the table of colliding layers) plus the
// program's rules on the attribute words of the objects' records.
//
// Filter word: bits 0-4 layer (31 = collision off), 5-9 sub-system id,
// 10-14 sub-system id not to collide with, 15 the program's flag (on a ray:
// the extended input words are valid), 16-31 system group (0 = none).
//
// The tests run inside the kit's step and queries; they only read the layer
// table and the records' atomic fields, and take no lock.
//
// Pair order: the rules read A and B as given by the pair, which the kit's
// broad phase does not keep. The filter therefore takes the phantom as A,
// and between two entities (or two phantoms) the layer-28 one, so that the
// layer-28 rules hold whichever way the pair was found. The other one-sided
// rules (A on layer 29, 17 or 10, the FlagValue 0x8000 and 0x80000 tests)
// take the remaining pairs as they come.
#include <cstdint>
#include <memory>

#include "platform/physics/PhysicsKit.h"

class GroupFilterImplement : public phys::CollisionFilter {
public:
    static constexpr uint32_t kLayerCount = 32;
    static constexpr uint32_t kLayerOff = 31;
    static constexpr uint32_t kExtendedRayBit = 0x8000;

    // The filter with the program's layer table.
    GroupFilterImplement();

    // Installs a new filter in the world (which owns it); 1, or 0 without a
    // world or when the filter cannot be allocated.
    static uint32_t create(phys::World* world);

    // The group filter's own table operations.
    void enableCollisionsBetween(uint32_t layerA, uint32_t layerB);
    void disableCollisionsBetween(uint32_t layerA, uint32_t layerB);
    // Disables every pair of a layer in maskA with a layer in maskB.
    void disableCollisionsUsingBitfield(uint32_t maskA, uint32_t maskB);
    uint32_t getLayerRow(uint32_t layer) const { return layer < kLayerCount ? table_[layer] : 0; }

    // The group rule on two filter words.
    bool isCollisionEnabled(uint32_t infoA, uint32_t infoB) const;

    bool isCollisionEnabled(const phys::WorldObject& a, const phys::WorldObject& b) const override;
    bool isRayEnabled(const phys::RayInput& ray, const phys::WorldObject& object) const override;

    static uint32_t layerOf(uint32_t info) { return info & 0x1f; }
    static uint32_t systemGroupOf(uint32_t info) { return info >> 16; }
    static uint32_t makeFilterInfo(uint32_t layer, uint32_t systemGroup = 0, uint32_t subSystemId = 0,
                                   uint32_t subSystemDontCollide = 0)
    {
        return (systemGroup << 16) | ((subSystemDontCollide & 0x1f) << 10) | ((subSystemId & 0x1f) << 5) | (layer & 0x1f);
    }

private:
    uint32_t table_[kLayerCount];
};
