#include "model/ObjDataLoader.h"

#include <algorithm>
#include <cstdio>

#include "model/ModelHooks.h"
#include "model/ObjDataTables.h"
#include "model/ObjId.h"
#include "system/file/Dvd.h"
#include "system/file/FilePackage.h"
#include "system/flags/GameFlags.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"
#include "system/task/TaskManager.h"

namespace {

using VariantRow = ObjDataTables::VariantRow;

cObjDataLoader::ReadSystem gRead = cObjDataLoader::defaultReadSystem();

// The pending synchronous load.
struct Pending {
    uint32_t id = cObjDataLoader::kNoId;
    int32_t sub = 0;
    int32_t polls = 0;
};
Pending gPending;

constexpr uint32_t kMaxPieces = 2 + ObjDataTables::kMaxDependents + 2;

// The data ids an id's operations work on, in order: the id's own, its
// dependents', its variant's and its second id's. Ids without data are left
// out: they count as loaded.
struct Pieces {
    uint32_t ids[kMaxPieces];
    uint32_t count = 0;
    uint32_t dependentsEnd = 0;  // own id at 0, dependents up to here
    uint32_t variantEnd = 0;     // the variant up to here, the second id after it
    bool hasOwn = false;

    void add(uint32_t id)
    {
        if (!cObjDataLoader::isNoDataId(id) && count < kMaxPieces)
            ids[count++] = cObjDataLoader::getObjDataId(id);
    }
};

// `byDataId`: the dependents and variant rows are looked up by the data id
// instead of the id.
Pieces collectPieces(uint32_t id, int32_t sub, bool byDataId)
{
    Pieces p;
    p.add(id);
    p.hasOwn = p.count == 1;
    const uint32_t key = byDataId ? cObjDataLoader::getObjDataId(id) : id;
    if (sub != cObjDataLoader::kNoDependents) {
        if (const ObjDataTables::DependentsRow* row = ObjDataTables::findDependents(key, uint32_t(sub))) {
            for (uint32_t dep : row->ids) {
                if (dep == 0) break;
                p.add(dep);
            }
        }
    }
    p.dependentsEnd = p.count;
    uint32_t rows = 0;
    const VariantRow* table = ObjDataTables::variantRows(&rows);
    if (const int32_t v = cObjDataLoader::findVariantRow(key); v >= 0) p.add(table[v].variant);
    p.variantEnd = p.count;
    if (const int32_t s = cObjDataLoader::findSecondRow(key); s >= 0) p.add(table[s].second);
    return p;
}

template <class Test>
bool all(const Pieces& p, uint32_t end, Test test)
{
    for (uint32_t i = 0; i < end; ++i)
        if (!test(p.ids[i])) return false;
    return true;
}

bool noDataAtAll(uint32_t id) { return cObjDataLoader::isNoDataId(id); }

}  // namespace

cObjDataLoader::ReadSystem cObjDataLoader::defaultReadSystem()
{
    ReadSystem r{};
    r.requestRead = requestObjData;
    r.cancelRead = releaseObjData;
    r.isReadEnd = isObjDataLoaded;
    r.isAbsent = isObjDataUnrequested;
    r.isAvailable = isObjDataReady;
    r.hasFailed = hasObjDataFailed;
    r.getRequestCount = getObjDataRefCount;
    r.getPackage = getObjData;
    r.addRef = holdObjData;
    r.releaseRef = unholdObjData;
    r.setUrgent = [](uint32_t bits) { ObjReadSystem::instance().setUrgent(bits); };
    r.clearUrgent = [](uint32_t bits) { ObjReadSystem::instance().clearUrgent(bits); };
    r.fileExists = Hw::Dvd::fileExists;
    r.step = [] {
        FileRead::update();
        ObjReadSystem::instance().update();
    };
    return r;
}

void cObjDataLoader::setReadSystem(const ReadSystem& readSystem) { gRead = readSystem; }

bool cObjDataLoader::initialize()
{
    gPending = Pending{};
    ObjReadSystem& sys = ObjReadSystem::instance();
    ObjReadSystem::Services services = sys.services();
    services.buildObjDataFileName = makeDataFileName;
    services.getObjDataHeap = [](ObjDataHeap* out, uint32_t id, uint32_t device) {
        uint32_t placement = 0;
        out->heap = getHeapForId(id, device, &placement);
        out->flags = placement;
    };
    sys.setServices(services);
    return sys.createWorkHeap();
}

void cObjDataLoader::finalize()
{
    gPending = Pending{};
    ObjReadSystem::instance().destroyWorkHeap();
}

// ---- names and tables ------------------------------------------------------------

bool cObjDataLoader::makeDataFileName(char* buffer, uint32_t size, uint32_t id, uint32_t device)
{
    if (buffer == nullptr || size == 0) return false;
    buffer[0] = 0;
    const char* folder;
    const char* prefix;
    if ((id & 0xFF000000u) == 0) {
        prefix = objIdTypePrefix(id & 0xFFFF0000u);
        folder = prefix;
    } else {
        folder = objIdHighPrefix(id & 0xFF000000u);
        prefix = objIdTypePrefix(id & 0x000F0000u);
    }
    if (folder == nullptr || prefix == nullptr) return false;
    const char* suffix = ObjDataTables::isVariantId(id) && !testGameFlagA(kRegionFlag) ? "_us" : "";
    const int n = std::snprintf(buffer, size, "%s\\%s%04x%s%s", folder, prefix, id & 0xFFFFu, suffix,
                                device == 1 ? ".dtt" : ".dat");
    if (n < 0 || uint32_t(n) >= size) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

bool cObjDataLoader::isNoDataId(uint32_t id)
{
    return (id & 0xFFFF0000u) == 0x90000u || ObjDataTables::isNoDataId(id);
}

uint32_t cObjDataLoader::getObjDataId(uint32_t id) { return ObjDataTables::aliasOf(id); }

int32_t cObjDataLoader::findVariantRow(uint32_t id)
{
    uint32_t count = 0;
    const VariantRow* rows = ObjDataTables::variantRows(&count);
    for (uint32_t i = 0; i < count; ++i)
        if (rows[i].key != 0 && rows[i].key == id) return dataFileExists(rows[i].variant) ? int32_t(i) : -1;
    return -1;
}

int32_t cObjDataLoader::findSecondRow(uint32_t id)
{
    uint32_t count = 0;
    const VariantRow* rows = ObjDataTables::variantRows(&count);
    for (uint32_t i = 0; i < count; ++i) {
        if (rows[i].key == 0 || rows[i].key != id) continue;
        return rows[i].second != ObjDataTables::kEnd && dataFileExists(rows[i].second) ? int32_t(i) : -1;
    }
    return -1;
}

bool cObjDataLoader::dataFileExists(uint32_t id)
{
    char name[64];
    return makeDataFileName(name, sizeof(name), id, 0) && gRead.fileExists != nullptr && gRead.fileExists(name);
}

// ---- operations on every piece ---------------------------------------------------

bool cObjDataLoader::requestData(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return true;
    const Pieces p = collectPieces(id, sub, false);
    for (uint32_t i = 0; i < p.count; ++i) {
        if (gRead.requestRead(p.ids[i])) continue;
        // Refused: give back what was requested, the id's own first, then the
        // dependents from the last, then the variant.
        const uint32_t ownEnd = p.hasOwn ? 1 : 0;
        if (ownEnd == 1 && i > 0) gRead.cancelRead(p.ids[0]);
        for (uint32_t j = std::min(i, p.dependentsEnd); j > ownEnd; --j) gRead.cancelRead(p.ids[j - 1]);
        for (uint32_t j = p.dependentsEnd; j < i; ++j) gRead.cancelRead(p.ids[j]);
        return false;
    }
    return true;
}

void cObjDataLoader::releaseData(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return;
    const Pieces p = collectPieces(id, sub, false);
    for (uint32_t i = 0; i < p.count; ++i) gRead.cancelRead(p.ids[i]);
}

bool cObjDataLoader::isDataReadEnd(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return true;
    const Pieces p = collectPieces(id, sub, false);
    return all(p, p.count, gRead.isReadEnd);
}

bool cObjDataLoader::isDataAbsent(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return true;
    const Pieces p = collectPieces(id, sub, false);
    return all(p, p.variantEnd, gRead.isAbsent);
}

bool cObjDataLoader::isDataSettled(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return true;
    const Pieces p = collectPieces(id, sub, false);
    return all(p, p.variantEnd, [](uint32_t dataId) {
        return gRead.getRequestCount(dataId, 0) > 0 || gRead.isAbsent(dataId);
    });
}

bool cObjDataLoader::isDataAvailable(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return true;
    const Pieces p = collectPieces(id, sub, false);
    return all(p, p.count, gRead.isAvailable);
}

bool cObjDataLoader::hasDataError(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return false;
    const Pieces p = collectPieces(id, sub, false);
    return !all(p, p.count, [](uint32_t dataId) { return !gRead.hasFailed(dataId); });
}

void cObjDataLoader::addDataRefs(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return;
    const Pieces p = collectPieces(id, sub, true);
    for (uint32_t i = 0; i < p.count; ++i) gRead.addRef(p.ids[i]);
}

void cObjDataLoader::releaseDataRefs(uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) return;
    const Pieces p = collectPieces(id, sub, true);
    for (uint32_t i = 0; i < p.count; ++i) gRead.releaseRef(p.ids[i]);
}

bool cObjDataLoader::getObjDataPackage(Hw::cFilePackage& package, uint32_t id)
{
    if (!noDataAtAll(id) && gRead.getPackage(package, getObjDataId(id))) return true;
    package.clear();
    return false;
}

// ---- heaps -------------------------------------------------------------------------

namespace {
bool inList(char list, uint32_t id)
{
    const ModelHooks& hooks = modelHooks();
    return hooks.isInPlayerItemList != nullptr && hooks.isInPlayerItemList(list, id);
}
}  // namespace

uint32_t cObjDataLoader::getHeapCategory(uint32_t id)
{
    if (inList('E', id)) return 4;
    if (inList('F', id)) return 5;
    if (inList('G', id)) return 6;
    if (inList('B', id)) return 1;
    if (inList('J', id)) return 5;
    const uint32_t kind = id >> 16;
    switch (kind) {
    case 0x1:
        if (inList('A', id)) return 1;
        if (inList('C', id)) return 2;
        if (inList('D', id)) return 3;
        if (inList('H', id)) return 8;
        switch (id) {
        case 0x10800: case 0x10801: case 0x10a00: case 0x10a01: case 0x12040: case 0x12041: return 8;
        default: return 0;
        }
    case 0x2:
        if (id == 0x20312 || id == 0x2031b || id == 0x2031a) return 9;
        return ObjDataTables::isEnemyWeaponId(id) ? 10 : 8;
    case 0x3:
        if (ObjDataTables::isEnemyWeaponId(id)) return 10;
        return ObjDataTables::isBulletId(id) ? 7 : 8;
    case 0x4:
        if (inList('I', id)) return 1;
        return ObjDataTables::isBulletId(id) ? 7 : 9;
    case 0x7: case 0x9: case 0xD: case 0xE: return 9;
    case 0xA:
        if (id < 0xA019A) return 9;
        return id >= 0xA0201 && id <= 0xA0209 ? 12 : 11;
    default: return kind >= 0xF ? 9 : 0;
    }
}

Hw::cHeap* cObjDataLoader::getHeapForId(uint32_t id, uint32_t device, uint32_t* placement)
{
    struct Row {
        Hw::cHeap* dat;
        Hw::cHeap* dtt;
        uint32_t placement;
    };
    const Row rows[13] = {
        {&g_CoreFileHeap, &g_CoreVHeap, 0},      {&g_PlFileHeap, &g_PlVHeap, 0},
        {&g_PlSkinFileHeap, &g_PlSkinVHeap, 0},  {&g_PlSkinFileHeap, &g_PlSkinVHeap, 1},
        {&g_PlWep1FileHeap, &g_PlWep1VHeap, 0},  {&g_PlWep2FileHeap, &g_PlWep2VHeap, 0},
        {&g_PlWep3FileHeap, &g_PlWep3VHeap, 0},  {&g_EmBgFileHeap, &g_PlBulletVHeap, 1},
        {&g_EmBgFileHeap, &g_EnemyBgVHeap, 1},   {&g_EmBgFileHeap, &g_EnemyBgVHeap, 0},
        {&g_EmWpFileHeap, &g_EnemyBgVHeap, 1},   {&g_UiFileHeap, &g_UiVHeap, 0},
        {&g_UiCodecFileHeap, &g_UiCodecVHeap, 0},
    };
    uint32_t category = getHeapCategory(id);
    if (category > 12) category = 0;
    const Row& row = rows[category];
    if (placement != nullptr) *placement = row.placement;
    return device == 1 ? row.dtt : row.dat;
}

// ---- synchronous load --------------------------------------------------------------

bool cObjDataLoader::loadDataNow(Hw::cFilePackage& package, uint32_t id, int32_t sub)
{
    if (noDataAtAll(id)) {
        package.clear();
        return true;
    }
    if (isDataAvailable(id, sub) && getObjDataPackage(package, id)) return true;
    if (!requestData(id, sub)) {
        package.clear();
        return false;
    }
    gPending.id = id;
    gPending.sub = sub;
    gPending.polls = 0;
    gRead.setUrgent(kUrgentBit);
    setGameFlagA(kSyncLoadFlag);
    // A task waits while the frame step polls; without a task to yield the
    // loader drives the reading itself.
    if (Hw::Task::wait(1)) {
        while (gPending.id != kNoId && Hw::Task::wait(1)) {
        }
    } else {
        while (gPending.id != kNoId) {
            if (gRead.step != nullptr) gRead.step();
            pollPending();
        }
    }
    const bool ok = isDataAvailable(id, sub) && getObjDataPackage(package, id);
    releaseData(id, sub);
    if (!ok) package.clear();
    return ok;
}

void cObjDataLoader::pollPending()
{
    if (gPending.id == kNoId) return;
    ++gPending.polls;
    if (!isDataReadEnd(gPending.id, gPending.sub) && gPending.polls <= kMaxPolls) return;
    gPending.id = kNoId;
    gRead.clearUrgent(kUrgentBit);
    clearGameFlagA(kSyncLoadFlag);
}

uint32_t cObjDataLoader::pendingId() { return gPending.id; }
int32_t cObjDataLoader::pollCount() { return gPending.polls; }
