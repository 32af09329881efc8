#include "havok/collision/GroupFilterImplement.h"

#include <new>
#include <utility>

#include "havok/collision/RigidBodyUserData.h"

namespace {

// The layer pairs enabled after every pair among layers 1-31 is disabled;
// layer 0 stays enabled against all.
constexpr uint8_t kEnabledPairs[][2] = {
    {1, 2},   {1, 3},   {1, 4},   {1, 5},   {1, 6},   {1, 7},   {1, 8},   {1, 9},   {1, 10},  {1, 11},  {1, 12},
    {1, 13},  {1, 14},  {1, 18},  {1, 19},  {1, 21},  {1, 25},  {1, 29},  {1, 30},  {2, 11},  {2, 28},  {3, 3},
    {3, 6},   {3, 7},   {3, 8},   {3, 10},  {3, 11},  {3, 13},  {3, 17},  {3, 20},  {4, 4},   {4, 11},  {5, 11},
    {6, 7},   {6, 8},   {6, 10},  {6, 11},  {6, 16},  {6, 17},  {6, 20},  {6, 23},  {7, 7},   {7, 8},   {7, 10},
    {7, 11},  {7, 17},  {7, 20},  {7, 23},  {8, 8},   {8, 10},  {8, 11},  {8, 20},  {8, 25},  {9, 11},  {9, 20},
    {10, 10}, {10, 11}, {10, 20}, {11, 11}, {11, 12}, {11, 13}, {11, 14}, {11, 17}, {11, 19}, {11, 25}, {11, 29},
    {11, 30}, {12, 20}, {13, 13}, {13, 20}, {13, 23}, {14, 14}, {15, 15}, {20, 20}, {20, 25}, {25, 25}, {27, 27},
    {28, 28},
};

// The record's fields that the rules read; a side without record reads 0.
struct Side {
    uint32_t layer;
    bool entity;
    bool phantom;
    bool hasRecord;
    uint32_t flags, attributes, versus, field6, mainAttr, flagValue, field40;
};

Side sideOf(const phys::WorldObject& object)
{
    Side s{};
    s.layer = GroupFilterImplement::layerOf(object.getFilterInfo());
    s.entity = object.isEntity();
    s.phantom = object.isPhantom();
    if (const RigidBodyUserData* r = RigidBodyUtil::getUserData(&object)) {
        s.hasRecord = true;
        s.flags = r->getField(RigidBodyUserData::kFlags);
        s.attributes = r->getField(RigidBodyUserData::kAttributes);
        s.versus = r->getField(RigidBodyUserData::kVersusFilter);
        s.field6 = r->getField(RigidBodyUserData::kField6);
        s.mainAttr = r->getField(RigidBodyUserData::kMainAttrValue);
        s.flagValue = r->getField(RigidBodyUserData::kFlagValue);
        s.field40 = r->getField(RigidBodyUserData::kFilterFlags);
    }
    return s;
}

bool in(uint32_t layer, std::initializer_list<uint32_t> layers)
{
    for (uint32_t l : layers)
        if (l == layer) return true;
    return false;
}

// The first rule in one order: true when it refuses the pair.
bool refusesOneWay(const Side& a, const Side& b)
{
    if (a.flags & 0x100) {
        if (b.entity) return true;
        if ((a.flags & 0x4000) && b.layer != 28 && b.layer != 2) return true;
    }
    return false;
}

}  // namespace

GroupFilterImplement::GroupFilterImplement()
{
    for (uint32_t& row : table_) row = 0xffffffffu;
    disableCollisionsUsingBitfield(0xfffffffeu, 0xfffffffeu);
    for (const auto& pair : kEnabledPairs) enableCollisionsBetween(pair[0], pair[1]);
}

uint32_t GroupFilterImplement::create(phys::World* world)
{
    if (!world) return 0;
    std::unique_ptr<GroupFilterImplement> filter(new (std::nothrow) GroupFilterImplement);
    if (!filter) return 0;
    world->setCollisionFilter(std::move(filter));
    return 1;
}

void GroupFilterImplement::enableCollisionsBetween(uint32_t layerA, uint32_t layerB)
{
    if (layerA >= kLayerCount || layerB >= kLayerCount) return;
    table_[layerA] |= 1u << layerB;
    table_[layerB] |= 1u << layerA;
}

void GroupFilterImplement::disableCollisionsBetween(uint32_t layerA, uint32_t layerB)
{
    if (layerA >= kLayerCount || layerB >= kLayerCount) return;
    table_[layerA] &= ~(1u << layerB);
    table_[layerB] &= ~(1u << layerA);
}

void GroupFilterImplement::disableCollisionsUsingBitfield(uint32_t maskA, uint32_t maskB)
{
    for (uint32_t i = 0; i < kLayerCount; ++i) {
        if (maskA & (1u << i)) table_[i] &= ~maskB;
        if (maskB & (1u << i)) table_[i] &= ~maskA;
    }
}

bool GroupFilterImplement::isCollisionEnabled(uint32_t infoA, uint32_t infoB) const
{
    if (((infoA ^ infoB) & 0xffff0000u) == 0 && (infoA & 0xffff0000u) != 0) {
        // One system group: only the sub-system ids decide.
        uint32_t idA = (infoA >> 5) & 0x1f, dontA = (infoA >> 10) & 0x1f;
        uint32_t idB = (infoB >> 5) & 0x1f, dontB = (infoB >> 10) & 0x1f;
        return idA != dontB && idB != dontA;
    }
    return (table_[infoA & 0x1f] >> (infoB & 0x1f)) & 1u;
}

bool GroupFilterImplement::isCollisionEnabled(const phys::WorldObject& objectA, const phys::WorldObject& objectB) const
{
    const phys::WorldObject* pa = &objectA;
    const phys::WorldObject* pb = &objectB;
    // The phantom is A; between two entities (or two phantoms) the layer-28
    // one is.
    if (pb->isPhantom() != pa->isPhantom()) {
        if (pb->isPhantom()) std::swap(pa, pb);
    } else if (layerOf(pb->getFilterInfo()) == 28 && layerOf(pa->getFilterInfo()) != 28) {
        std::swap(pa, pb);
    }
    const Side a = sideOf(*pa);
    const Side b = sideOf(*pb);

    // 1
    if (refusesOneWay(a, b) || refusesOneWay(b, a)) return false;
    // 2
    if ((a.flagValue & 0x1) && (b.layer == 6 || b.layer == 16)) return false;
    if ((b.flagValue & 0x1) && (a.layer == 6 || a.layer == 16)) return false;
    // 3
    if ((a.flagValue & 0x2) && (in(b.layer, {7, 8, 15}) || (b.layer == 10 && a.field6 != 0))) return false;
    if ((b.flagValue & 0x2) && (in(a.layer, {7, 8, 15}) || (a.layer == 10 && b.field6 != 0))) return false;
    // 4
    if ((a.attributes & 0x2) && b.layer == 20 && in(a.layer, {3, 6, 7, 8, 5})) return false;
    if ((b.attributes & 0x2) && a.layer == 20 && in(b.layer, {3, 6, 7, 8, 5})) return false;
    // 5
    if (a.layer == 28 && b.layer == 11 && (b.flagValue & 0x800000)) return true;
    // 6
    if ((a.attributes & 0x8) && (b.flags & 0x40000)) return true;
    if ((b.attributes & 0x8) && (a.flags & 0x40000)) return true;
    // 7
    if ((a.layer == 29 || a.layer == 19) && (b.flagValue & 0x8)) return false;
    if ((b.layer == 29 || b.layer == 19) && (a.flagValue & 0x8)) return false;
    // 8
    if (a.layer == 29 && (b.flags & 0x200000)) return true;
    if (a.layer == 19 && (b.flagValue & 0x1)) return false;
    if (b.layer == 19 && (a.flagValue & 0x1)) return false;
    // 9
    if ((a.flagValue & 0x100) && (b.field40 & 0x8)) return false;
    if ((b.flagValue & 0x100) && (a.field40 & 0x8)) return false;
    // 10
    if ((a.flagValue & 0x80) && (b.field40 & 0x10)) return false;
    if ((b.flagValue & 0x80) && (a.field40 & 0x10)) return false;
    // 11
    if (a.phantom && b.phantom && ((a.field40 | b.field40) & 0x4)) return false;
    // 12
    if (a.layer == 17 && !(b.flagValue & 0x10000)) return false;
    if (a.layer == 10 && (b.mainAttr == 8 || (b.flags & 0x80000000u))) return true;
    if (b.layer == 10 && (a.mainAttr == 8 || (a.flags & 0x80000000u))) return true;
    // 13
    if (a.layer == 6 && b.layer == 28 && (b.flagValue & 0x4000000)) return true;
    // 14
    if ((b.flagValue & 0x8000) && (a.flags & 0x4)) return false;
    if ((b.flagValue & 0x80000) && (a.flags & 0x8)) return false;
    // 15
    bool base = isCollisionEnabled(pa->getFilterInfo(), pb->getFilterInfo());
    if (base && a.hasRecord && b.hasRecord && (a.flags & 0x40) && (b.flags & 0x40) && a.versus && b.versus)
        return (a.versus & b.versus) != 0;
    return base;
}

bool GroupFilterImplement::isRayEnabled(const phys::RayInput& ray, const phys::WorldObject& object) const
{
    const uint32_t r = ray.filterInfo;
    const uint32_t c = object.getFilterInfo();
    const uint32_t rayLayer = layerOf(r);
    const Side s = sideOf(object);
    const bool extended = (r & kExtendedRayBit) != 0;

    // 1
    if (extended) {
        const uint32_t o = ray.optionBits;
        if ((o & 0x2) && s.layer == 20) return false;
        if ((o & 0x4) && s.phantom) return false;
        if ((o & 0x8) && (s.flagValue & 0x100)) return false;
        if ((o & 0x10) && (s.flagValue & 0x80)) return false;
        if ((o & 0x20) && in(s.layer, {7, 8, 15})) return false;
        if ((o & 0x40) && (s.layer == 6 || s.layer == 16)) return false;
        if ((o & 0x80) && (s.flagValue & 0x1)) return false;
    }
    // 2
    if (systemGroupOf(r) != 0 && systemGroupOf(r) == systemGroupOf(c)) return false;
    // 3
    if (rayLayer == kLayerOff || s.layer == kLayerOff) return false;
    // 4
    switch (rayLayer) {
    case 20:
        if (!in(s.mainAttr, {26, 27, 28})) return false;
        break;
    case 29:
        if (s.flagValue & 0x8) return false;
        if (s.flags & 0x200000) return true;
        break;
    case 19:
        if (s.flagValue & 0x1) return false;
        break;
    case 10:
        if (s.mainAttr == 8 || (s.flags & 0x80000000u)) return true;
        break;
    case 26:
        if (!s.entity) return false;
        if ((s.flagValue & 0x20) && !(s.flagValue & 0x40000000u)) return false;
        if (s.flagValue & (0x4000 | 0x8000)) return false;
        return true;
    case 27:
        if (s.flagValue & 0x40000000u) return true;
        break;
    case 23:
        if (s.layer == 20 || (s.flagValue & 0x4)) return false;
        return (s.flagValue & 0x80000000u) != 0;
    case 21:
        if (s.flagValue & (0x8000000 | 0x4000)) return true;
        if (extended && ray.layerMask != 0 && (ray.layerMask >> s.layer) & 1u) return true;
        break;
    default: break;
    }
    // 5
    bool base = isCollisionEnabled(r, c);
    const uint32_t versus = extended ? ray.versusMask : 0;
    if (base && versus != 0 && (s.flags & 0x40) && s.versus != 0) return (versus & s.versus) != 0;
    return base;
}
