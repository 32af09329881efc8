#include "behavior/BehaviorClassTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "behavior/Behavior.h"
#include "behavior/BehaviorEmBody.h"
#include "behavior/BehaviorBgKinds.h"
#include "behavior/BehaviorHeaps.h"
#include "behavior/BehaviorPartsModel.h"
#include "behavior/BehaviorSmallClasses.h"
#include "behavior/BehaviorWeapon.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "enemy/EnemyClasses.h"
#include "enemy/dlc/ThrownArmObject.h"
#include "object/BgStageClasses.h"
#include "object/ImpactActors.h"
#include "object/ScrObj.h"
#include "system/file/DebugPrint.h"

namespace {

struct RowText {
    uint32_t id;
    const char* className;
    int32_t priority;
};

constexpr RowText kExactText[] = {
#define BEHAVIOR_CLASS_ROW(id, cls, priority) {id, #cls, priority},
#include "behavior/BehaviorClassRows.inc"
#undef BEHAVIOR_CLASS_ROW
};
constexpr size_t kExactCount = sizeof(kExactText) / sizeof(kExactText[0]);

// The classes built so far, by the name the rows use. A row whose class is
// not built yet creates a plain Behavior with the row's priority.
struct BuiltClass {
    const char* name;
    BehaviorCreateFunction create;
};
const BuiltClass kBuilt[] = {
    {"Behavior", &Behavior::create},
    {"BehaviorBa", &createOnHeap<BehaviorBa>},
    {"BehaviorBm", &createOnHeap<BehaviorBm>},
    {"BehaviorBh", &createOnHeap<BehaviorBh>},
    {"BehaviorEmBody", &createOnHeap<BehaviorEmBody>},
    {"BehaviorEs", &createOnHeap<BehaviorEs>},
    {"EmAfterImage", &createOnHeap<EmAfterImage>},
    {"BehaviorTest", &createOnHeap<BehaviorTest>},
    {"BehaviorLockOnMarker", &createOnHeap<BehaviorLockOnMarker>},
    {"BehaviorDatsu", &createOnHeap<BehaviorDatsu>},
    {"BehaviorBulletBase", &createOnHeap<BehaviorBulletBase>},
    {"BehaviorBalkan", &createOnHeap<BehaviorBalkan>},
    {"BehaviorCamera", &createOnHeap<BehaviorCamera>},
    {"BehaviorPartsModel", &createOnHeap<BehaviorPartsModel>},
    {"BehaviorWeapon", &createOnHeap<BehaviorWeapon>},
    {"BehaviorImpactWave", &createOnHeap<ImpactWave>},
    {"BehaviorDestructionImpact", &createOnHeap<DestructionImpact>},
    {"BroThrowObj", &ThrownArmObject::create},
    {"Em0060", &createOnHeap<Em0060>},
    {"cScrObj", &createOnHeap<cScrObj>},
    {"cLightVolumeObj", &createOnHeap<cLightVolumeObj>},
#define ENEMY_CLASS(Class, Base) {#Class, &Class::create},
#include "enemy/EnemyClasses.inc"
#undef ENEMY_CLASS
#define BG_STAGE_CLASS(Class, Base) {#Class, &Class::create},
#include "object/BgStageClasses.inc"
#undef BG_STAGE_CLASS
};

BehaviorCreateFunction createFunctionOf(const char* name)
{
    for (const BuiltClass& c : kBuilt)
        if (std::strcmp(c.name, name) == 0) return c.create;
    return &Behavior::create;
}

struct Table {
    std::array<BehaviorClassRecord, kExactCount> exact{};
    // Open-addressed index of the exact ids (first row of an id only):
    // slot = hash, then the next slots; an empty slot holds row kNoRow.
    static constexpr uint32_t kSlotBits = 11;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    static constexpr uint16_t kNoRow = 0xFFFF;
    static_assert(kExactCount < kSlots / 2, "index too full");
    std::array<uint32_t, kSlots> slotIds{};
    std::array<uint16_t, kSlots> slotRows{};
    static uint32_t slotOf(uint32_t id) { return (id * 0x9E3779B1u) >> (32 - kSlotBits); }
    BehaviorClassRecord kinds[4];
    BehaviorClassRecord fallback;
    BehaviorClassRangeRecord ranges[2];

    Table()
    {
        for (size_t i = 0; i < kExactCount; ++i) {
            const RowText& t = kExactText[i];
            exact[i] = {t.id, createFunctionOf(t.className), t.priority, t.className};
        }
        slotRows.fill(kNoRow);
        for (size_t i = 0; i < kExactCount; ++i) {
            uint32_t slot = slotOf(exact[i].objId);
            while (slotRows[slot] != kNoRow && slotIds[slot] != exact[i].objId) slot = (slot + 1) & (kSlots - 1);
            if (slotRows[slot] != kNoRow) continue;  // a later row of the same id is never reached
            slotIds[slot] = exact[i].objId;
            slotRows[slot] = uint16_t(i);
        }
        kinds[0] = {0xD0000u, createFunctionOf("BehaviorBm"), 15, "BehaviorBm"};
        kinds[1] = {0xE0000u, createFunctionOf("BehaviorBh"), 15, "BehaviorBh"};
        kinds[2] = {0xF0000u, createFunctionOf("BehaviorBa"), 13, "BehaviorBa"};
        kinds[3] = {0x60000u, createFunctionOf("BehaviorEs"), 6, "BehaviorEs"};
        fallback = {BehaviorClassTable::kInvalidId, &Behavior::create, Behavior::kPriorityNone, "Behavior"};
        ranges[0] = {0x41000, 0x41008, {0x41000u, createFunctionOf("cLightVolumeObj"), 17, "cLightVolumeObj"}};
        ranges[1] = {0xF0D00, 0xF0DFF, {0xF0D00u, createFunctionOf("DoorBehaviorBase"), 13, "DoorBehaviorBase"}};
    }
};

// Built once at start-up, before any scene creates actors.
const Table gTable;
const Table& table() { return gTable; }

// Classes installed by tests, searched before the table.
struct Installed {
    uint32_t id;
    BehaviorClassRecord record;
};
std::mutex gInstalledLock;
std::vector<Installed> gInstalled;
std::atomic<size_t> gInstalledCount{0};

bool findInstalled(uint32_t id, BehaviorClassRecord* out)
{
    if (gInstalledCount.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> guard(gInstalledLock);
    for (const Installed& row : gInstalled)
        if (row.id == id) {
            *out = row.record;
            return true;
        }
    return false;
}

}  // namespace

namespace BehaviorClassTable {

const BehaviorClassRecord* find(uint32_t id)
{
    const Table& t = table();
    const int32_t signedId = int32_t(id);
    for (const BehaviorClassRangeRecord& r : t.ranges)
        if (r.low <= signedId && signedId <= r.high) return &r.record;
    for (uint32_t slot = Table::slotOf(id); t.slotRows[slot] != Table::kNoRow; slot = (slot + 1) & (Table::kSlots - 1))
        if (t.slotIds[slot] == id) return &t.exact[t.slotRows[slot]];
    const uint32_t kind = id & kKindMask;
    for (const BehaviorClassRecord& k : t.kinds)
        if (k.objId == kind) return &k;
    return &t.fallback;
}

const char* getClassName(uint32_t id) { return find(id)->className; }

const BehaviorClassRecord* exactRows(size_t* count)
{
    *count = kExactCount;
    return table().exact.data();
}

const BehaviorClassRecord* kindRows(size_t* count)
{
    *count = 4;
    return table().kinds;
}

const BehaviorClassRecord* defaultRow() { return &table().fallback; }

const BehaviorClassRangeRecord* rangeRows(size_t* count)
{
    *count = 2;
    return table().ranges;
}

Behavior* createBehavior(Entity* entity, uint32_t id, Hw::cHeap* heap, BehaviorUniqueRecord* parameter)
{
    if (entity == nullptr) return nullptr;
    if (id == kInvalidId) {
        Hw::debugPrint("no actor made for the invalid object id\n");
        return nullptr;
    }
    BehaviorClassRecord installed;
    const BehaviorClassRecord* record = findInstalled(id, &installed) ? &installed : find(id);
    Behavior* actor = record->createFunction(heap);
    if (actor == nullptr) return nullptr;
    if (record->priority >= 0) {
        actor->updatePriority = record->priority;
        actor->previousPriority = record->priority;
    }
    const BehaviorCreateParams params{record->priority >= 0 ? record->priority : actor->updatePriority, parameter};
    actor->setCreateParams(&params);
    if (entity->immediateSetup == 0) return actor;
    actor->entity = entity;
    if (actor->setup()) return actor;
    actor->cleanup();
    actor->deleteThis(1);
    return nullptr;
}

bool installClass(uint32_t id, BehaviorCreateFunction create, int32_t priority)
{
    if (create == nullptr) return false;
    std::lock_guard<std::mutex> guard(gInstalledLock);
    const BehaviorClassRecord record{id, create, priority, "installed"};
    for (Installed& row : gInstalled)
        if (row.id == id) {
            row.record = record;
            return true;
        }
    gInstalled.push_back({id, record});
    gInstalledCount.store(gInstalled.size(), std::memory_order_release);
    return true;
}

void removeClass(uint32_t id)
{
    std::lock_guard<std::mutex> guard(gInstalledLock);
    gInstalled.erase(std::remove_if(gInstalled.begin(), gInstalled.end(), [id](const Installed& r) { return r.id == id; }),
                     gInstalled.end());
    gInstalledCount.store(gInstalled.size(), std::memory_order_release);
}

}  // namespace BehaviorClassTable
