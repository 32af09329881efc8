#pragma once
// The object data tables: ids without data, ids sharing another id's data,
// the language/region variant rows, the ids loaded along with an id, and the
// enemy weapon and bullet id lists. Constant; rows are added as the objects
// that need them are built.
#include <cstdint>

namespace ObjDataTables {

inline constexpr uint32_t kEnd = 0xFFFFFFFFu;
inline constexpr uint32_t kAnySub = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxDependents = 48;

// {key id, variant id, second id (kEnd = none)}; rows of zeros are unused.
struct VariantRow {
    uint32_t key;
    uint32_t variant;
    uint32_t second;
};
// {id, sub id (kAnySub = every sub id), dependent ids ending at the first 0}.
struct DependentsRow {
    uint32_t id;
    uint32_t sub;
    uint32_t ids[kMaxDependents];
};

// Whether the id is one of the ids that have no object data.
bool isNoDataId(uint32_t id);
// The id whose data the id shares (the id itself when it has no alias row).
uint32_t aliasOf(uint32_t id);
// The variant table (64 rows).
const VariantRow* variantRows(uint32_t* count);
// Whether the id names variant data (a variant or second column entry, or
// one of the extra variant ids).
bool isVariantId(uint32_t id);
// The first dependents row for the id and sub id, or null.
const DependentsRow* findDependents(uint32_t id, uint32_t sub);
bool isEnemyWeaponId(uint32_t id);
bool isBulletId(uint32_t id);

}  // namespace ObjDataTables
