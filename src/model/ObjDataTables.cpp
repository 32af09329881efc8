#include "model/ObjDataTables.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ObjDataTables {
namespace {

constexpr uint32_t kNoData[] = {
    0x50000, 0x50001, 0x40006, 0x40007, 0x40009, 0x4000a, 0x4000b, 0x44000, 0x44010, 0x44020, 0x42000,
    0x42001, 0x42002, 0x42003, 0x42004, 0x42005, 0x42006, 0x4200f, 0x4200b, 0x4200e, 0x42110, 0x42111,
    0x42113, 0x42114, 0x42115, 0x42118, 0x42119, 0x42200, 0x42220, 0x42300, 0x42320, 0x42380, 0x42381,
    0x423a0, 0x42415, 0x42310, 0x43000, 0x20122, 0x2e012, 0x1ffff, 0x400fd, 0x41000, 0x41001, 0x41002,
    0x41003, 0x41004, 0x41005, 0x41006, 0x41007, 0x41008, 0x3f000, 0x3f001, 0xaf000, 0x42130, 0x42131,
    0x700000, kEnd,
};
static_assert(std::size(kNoData) == 57);

struct AliasPair {
    uint32_t id;
    uint32_t dataId;
};
// Parts and variants of an object mapped to its body; the rows of the 0x2c
// and 0x28 enemy sets repeat those of the first set.
constexpr AliasPair kAliases[] = {
    {0x20031, 0x20030}, {0x20141, 0x20140}, {0x2022f, 0x20220}, {0xf00df, 0xf00d5}, {0x20132, 0x20130},
    {0x2c031, 0x2c030}, {0x2c141, 0x2c140}, {0x2c22f, 0x2c220}, {0x2c132, 0x2c130},
    {0x28031, 0x28030}, {0x28141, 0x28140}, {0x2822f, 0x28220}, {0x28132, 0x28130},
    {kEnd, kEnd},
};

constexpr VariantRow kVariants[64] = {
    {0x10010, 0x1e010, 0x1ffff},
    {0x20010, 0x2e010, 0x2e012},
    {0x20020, 0x2e020, kEnd},
    {0x20110, 0x2e110, kEnd},
    {0x20140, 0x2e140, 0x2e012},
    {0x20142, 0x2e142, 0x2e012},
    {0x20144, 0x2e144, 0x2e012},
    {0x20150, 0x2e150, 0x2e012},
    {0x20152, 0x2e152, 0x2e012},
    {0x20160, 0x2e160, 0x2e012},
    {0x20170, 0x2e170, 0x2e012},
    {0x20220, 0x2e220, kEnd},
    {0x20221, 0x2e221, kEnd},
    {0x20310, 0x2e310, kEnd},
    {0x20312, 0x2e312, kEnd},
    {0x2031b, 0x2e312, kEnd},
    {0x201a0, 0x2e1a0, kEnd},
    {0x20700, 0x2e700, kEnd},
    {0x2070a, 0x2e700, kEnd},
    {0x20600, 0x2e600, kEnd},
    {0x20130, 0x2e130, kEnd},
    {0x2c010, 0x2e010, 0x2e012},
    {0x2c110, 0x2e110, kEnd},
    {0x2c140, 0x2e140, 0x2e012},
    {0x2c142, 0x2e142, 0x2e012},
    {0x2c144, 0x2e144, 0x2e012},
    {0x2c150, 0x2e150, 0x2e012},
    {0x2c152, 0x2e152, 0x2e012},
    {0x2c160, 0x2e160, 0x2e012},
    {0x2c170, 0x2e170, 0x2e012},
    {0x2c220, 0x2e220, kEnd},
    {0x2c221, 0x2e221, kEnd},
    {0x2c310, 0x2e310, kEnd},
    {0x2c312, 0x2e312, kEnd},
    {0x2c31b, 0x2e312, kEnd},
    {0x2c1a0, 0x2e1a0, kEnd},
    {0x2c700, 0x2e702, kEnd},
    {0x2c70a, 0x2e702, kEnd},
    {0x2c600, 0x2e600, kEnd},
    {0x28010, 0x2e010, 0x2e012},
    {0x28110, 0x2e110, kEnd},
    {0x28140, 0x2e140, 0x2e012},
    {0x28142, 0x2e142, 0x2e012},
    {0x28144, 0x2e144, 0x2e012},
    {0x28150, 0x2e150, 0x2e012},
    {0x28152, 0x2e152, 0x2e012},
    {0x28160, 0x2e160, 0x2e012},
    {0x28170, 0x2e170, 0x2e012},
    {0x28220, 0x2e220, kEnd},
    {0x28221, 0x2e221, kEnd},
};

constexpr uint32_t kExtraVariants[] = {0x1e012, 0x1fff2, 0x1e013, 0x1fff3};

// A soldier carries its weapons, magazine and effects.
#define QTX_SOLDIER_KIT 0x20012, 0x2014f, 0x30030, 0x30040, 0x30041, 0x3004f
constexpr DependentsRow kDependents[] = {
    {0x20010, kAnySub, {QTX_SOLDIER_KIT, 0x31003, 0x31004, 0x31012, 0x31013, 0x30090, 0x21000, 0x40002}},
    {0x20140, 3, {QTX_SOLDIER_KIT, 0x31012, 0x31013, 0x40002}},
    {0x20600, kAnySub, {0x20600, 0x20601, 0x20602, 0x20603, 0x20604, 0x20605, 0x20606, 0x20607, 0x20608,
                        0x20609, 0x2060a, 0x2060b, 0x2060c, 0x3b002, 0x3b004, 0x3b005}},
    {0x12040, 0, {0x20040, 0x20048}},
    {kEnd, 0, {}},
};
#undef QTX_SOLDIER_KIT

// The weapons of the first enemy set; the 0x2c and 0x28 sets follow the
// same pattern with their own ranges.
constexpr uint32_t kEnemyWeaponBase[] = {
    0x30040, 0x30041, 0x30042, 0x3004f, 0x30020, 0x30021, 0x30030, 0x30031, 0x30050, 0x30060, 0x30070,
    0x31003, 0x31004, 0x31012, 0x31013, 0x31030, 0x31040, 0x31050, 0x30090, 0x2014f, 0x2015f,
};
constexpr uint32_t shiftSet(uint32_t id, uint32_t wp30, uint32_t wp31, uint32_t em20)
{
    switch (id & 0xFF000u) {
    case 0x30000: return wp30 | (id & 0xFFFu);
    case 0x31000: return wp31 | (id & 0xFFFu);
    default: return em20 | (id & 0xFFFu);
    }
}
constexpr auto makeEnemyWeapons()
{
    std::array<uint32_t, std::size(kEnemyWeaponBase) * 3> ids{};
    size_t n = 0;
    for (uint32_t id : kEnemyWeaponBase) ids[n++] = id;
    for (uint32_t id : kEnemyWeaponBase) ids[n++] = shiftSet(id, 0x3c000, 0x3d000, 0x2c000);
    for (uint32_t id : kEnemyWeaponBase) ids[n++] = shiftSet(id, 0x38000, 0x39000, 0x28000);
    return ids;
}
constexpr auto kEnemyWeapons = makeEnemyWeapons();
static_assert(kEnemyWeapons.size() == 63);
static_assert(kEnemyWeapons[21] == 0x3c040 && kEnemyWeapons[32] == 0x3d003 && kEnemyWeapons[40] == 0x2c14f);

constexpr uint32_t kBullets[] = {0x31011, 0x31031, 0x31041, 0x31051, 0x310a1, 0x31002, 0x310e1,
                                 0x3b000, 0x40001, 0x40002, 0x40060, 0x40501, 0x40520};

template <class List>
bool contains(const List& list, uint32_t id)
{
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

}  // namespace

bool isNoDataId(uint32_t id)
{
    if (id == kEnd) return false;
    for (uint32_t v : kNoData) {
        if (v == kEnd) break;
        if (v == id) return true;
    }
    return false;
}

uint32_t aliasOf(uint32_t id)
{
    const uint32_t kind = (id >> 16) & 0xFu;
    if (id == kEnd || (kind != 0x2 && kind != 0xF)) return id;
    for (const AliasPair& pair : kAliases) {
        if (pair.id == kEnd) break;
        if (pair.id == id) return pair.dataId;
    }
    return id;
}

const VariantRow* variantRows(uint32_t* count)
{
    if (count != nullptr) *count = uint32_t(std::size(kVariants));
    return kVariants;
}

bool isVariantId(uint32_t id)
{
    if (id == kEnd || id == 0) return false;
    for (const VariantRow& row : kVariants)
        if (row.key != 0 && (row.variant == id || row.second == id)) return true;
    return contains(kExtraVariants, id);
}

const DependentsRow* findDependents(uint32_t id, uint32_t sub)
{
    for (const DependentsRow& row : kDependents) {
        if (row.id == kEnd) break;
        if (row.id == id && (row.sub == kAnySub || row.sub == sub)) return &row;
    }
    return nullptr;
}

bool isEnemyWeaponId(uint32_t id) { return contains(kEnemyWeapons, id); }
bool isBulletId(uint32_t id) { return contains(kBullets, id); }

}  // namespace ObjDataTables
