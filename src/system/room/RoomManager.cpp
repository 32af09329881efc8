#include "system/room/RoomManager.h"

#include <algorithm>

#include "system/file/Dvd.h"
#include "system/flags/GameFlags.h"
#include "system/mem/ResourceHeaps.h"
#include "system/objread/ObjReadSystem.h"
#include "system/room/RoomFileName.h"

namespace RoomManager {

namespace {

// Slot states.
enum SlotState : uint32_t {
    kSlotOff = 0,
    kSlotIdle = 1,
    kSlotRequest = 2,
    kSlotReading = 3,
    kSlotRegister = 4,
    kSlotWaitRegistered = 5,
    kSlotRegisterAgain = 6,
    kSlotWaitRegisteredAgain = 7,
    kSlotHeld = 8,
    kSlotReleased = 9,
    kSlotWaitGroup = 10,
    kSlotLoadData = 11,
    kSlotSetUp = 12,
    kSlotActive = 13,
    kSlotUnloadData = 14,
    kSlotWaitSound = 15,
    kSlotRelease = 16,
    kSlotFree = 17,
    kSlotCancelReads = 18,
    kSlotWaitCancel = 19,
};

// The read kind of room packages in the object read system.
constexpr uint32_t kReadKind = 2;
constexpr uint32_t kSceneRunning = 2;
constexpr uint32_t kHighIdsAbove = 0x500;
constexpr uint32_t kNameSize = 32;

Manager gManager;
Services gServices = {};
LightGridHooks gLightGrid;

ObjReadSystem& reads() { return ObjReadSystem::instance(); }

// Between requesting and activation: states 2-12 and 14-19.
bool busy(uint32_t state)
{
    return (state >= kSlotRequest && state <= kSlotSetUp) || (state >= kSlotUnloadData && state <= kSlotWaitCancel);
}

bool contains(const uint32_t* list, uint32_t id)
{
    return id != kNone && std::find(list, list + kSlotCount, id) != list + kSlotCount;
}

void removeFrom(uint32_t* list, uint32_t id)
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (list[i] == id) list[i] = kNone;
}

// Group rooms first (in list order); then ids above 0x500 from the first
// four entries, then from the last four; then the other ids of the first
// four and of the last four; empty entries last.
void sortList(uint32_t* list)
{
    uint32_t out[kSlotCount];
    uint32_t n = 0;
    bool taken[kSlotCount] = {};
    auto pass = [&](uint32_t from, uint32_t to, auto accept) {
        for (uint32_t i = from; i < to; ++i)
            if (!taken[i] && list[i] != kNone && accept(list[i])) {
                out[n++] = list[i];
                taken[i] = true;
            }
    };
    pass(0, kSlotCount, [](uint32_t id) { return isGroupRoom(id); });
    pass(0, 4, [](uint32_t id) { return id > kHighIdsAbove; });
    pass(4, kSlotCount, [](uint32_t id) { return id > kHighIdsAbove; });
    pass(0, 4, [](uint32_t) { return true; });
    pass(4, kSlotCount, [](uint32_t) { return true; });
    while (n < kSlotCount) out[n++] = kNone;
    std::copy(out, out + kSlotCount, list);
}

bool addToFirstFree(uint32_t* list, uint32_t id)
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (list[i] == kNone) {
            list[i] = id;
            return true;
        }
    return false;
}

void addGroups(uint32_t* list)
{
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        const uint32_t group = groupOf(list[i]);
        if (group == kNone || contains(list, group)) continue;
        if (!addToFirstFree(list, group)) return;
    }
}

void requestedChanged()
{
    sortList(gManager.requested);
    std::copy(gManager.requested, gManager.requested + kSlotCount, gManager.current);
    gManager.replan = 1;
}

void releaseReads(Slot& s)
{
    if (s.datRead) reads().release(s.datRead);
    if (s.dttRead) reads().release(s.dttRead);
}

// Reads 0, ids none, idle.
void clearSlot(Slot& s)
{
    s.datRead = s.dttRead = 0;
    s.requestedId = kNone;
    s.requestedArg = kNone;
    s.loadId = kNone;
    s.roomId = kNone;
    s.argument = kNone;
    s.package.clear();
    s.state = kSlotIdle;
}

// A released read is gone, or settled and held by someone else.
bool readReleased(uint32_t id)
{
    if (id == 0) return true;
    const ObjReadSystem::FileReadWork* w = reads().findRecord(id);
    return !w || (w->refCount > 0 && reads().isLoaded(id));
}

Slot* slotRequesting(uint32_t id)
{
    if (id == kNone) return nullptr;
    for (Slot& s : gManager.slots)
        if (s.state != kSlotOff && s.state != kSlotIdle && s.requestedId == id) return &s;
    return nullptr;
}

bool slotIdle(const Slot& s) { return s.state == kSlotIdle && s.requestedId == kNone; }

void startSlot(Slot& s, uint32_t id)
{
    s.requestedId = s.loadId = id;
    s.requestedArg = gManager.arg;
    s.retryDelay = 0;
    s.flags = 0;
    s.state = kSlotRequest;
    const uint32_t scene = gServices.sceneState ? gServices.sceneState() : kSceneRunning;
    if (scene < kSceneRunning) s.flags |= kFlagHold;
}

void plan()
{
    Manager& m = gManager;
    // 1. Slots whose rooms left the list are cancelled.
    bool replan = false;
    for (Slot& s : m.slots) {
        if (s.state == kSlotOff || s.loadId == kNone || s.loadId == kUnloadOnly) continue;
        if (contains(m.current, s.loadId)) {
            s.flags &= ~kFlagCancel;
        } else {
            s.flags |= kFlagCancel;
            replan = true;
        }
    }
    if (replan) {
        m.replan = 1;
        return;
    }
    // 2. One room at a time: nothing while a slot is on its way.
    for (const Slot& s : m.slots)
        if (busy(s.state)) return;
    if (gServices.isEnemyDataPending && gServices.isEnemyDataPending()) return;
    // 3. Free slots to the rooms that have none.
    m.replan = 0;
    for (uint32_t id : m.current) {
        if (id == kNone || slotRequesting(id)) continue;
        if (isGroupRoom(id)) {
            Slot* target = slotIdle(m.slots[kGroupSlot]) ? &m.slots[kGroupSlot] : nullptr;
            for (uint32_t i = 0; !target && i < kSlotCount; ++i)
                if (slotIdle(m.slots[i])) target = &m.slots[i];
            if (target) startSlot(*target, id);
            return;
        }
        if (id == kHalfRateRoom && testGameFlagA(kHalfRateFlag)) continue;
        for (Slot& s : m.slots)
            if (slotIdle(s)) {
                startSlot(s, id);
                break;
            }
    }
}

RoomFile fileByExtension(const Hw::cFilePackage& package, const char* extension)
{
    const uint32_t index = package.findNthFileIndexByExtension(extension, 0);
    if (index == Hw::cFilePackage::kNoFile) return {};
    return RoomFile{package.getFileData(index), package.getFileSize(index)};
}

RoomFiles roomFiles(const Hw::cFilePackage& package)
{
    RoomFiles f;
    f.ctx = fileByExtension(package, "ctx");
    f.gil = fileByExtension(package, "gil");
    f.gad = fileByExtension(package, "gad");
    f.wtb = fileByExtension(package, "wtb");
    if (!f.wtb.data) {
        f.wta = fileByExtension(package, "wta");
        f.wtp = fileByExtension(package, "wtp");
    }
    return f;
}

bool ready(bool (*test)(const Slot&), const Slot& s) { return !test || test(s); }

// Starts the room's reads; false (and a retry in 60 frames) when one cannot
// start.
bool requestReads(Slot& s)
{
    char dat[kNameSize], dtt[kNameSize];
    if (RoomFileName::format(s, dat, sizeof dat, 0) <= 0 || RoomFileName::format(s, dtt, sizeof dtt, 1) <= 0)
        return false;
    s.datRead = reads().request(kReadKind, dat, &g_EmBgFileHeap, 0, nullptr);
    if (!s.datRead) return false;
    if (Hw::Dvd::fileExists(dtt)) {
        s.dttRead = reads().request(kReadKind, dtt, &g_EnemyBgVHeap, 0, nullptr);
        if (!s.dttRead) {
            // Both halves start together or not at all.
            reads().release(s.datRead);
            s.datRead = 0;
            return false;
        }
    }
    return true;
}

void bindPackage(Slot& s)
{
    s.package.clear();
    if (void* data = reads().getData(s.datRead))
        s.package.setArchive(0, data, reads().findRecord(s.datRead)->size);
    if (s.dttRead)
        if (void* data = reads().getData(s.dttRead))
            s.package.setArchive(1, data, reads().findRecord(s.dttRead)->size);
}

void stepSlot(Slot& s)
{
    const Services& sv = gServices;
    for (;;) {
        const bool cancel = s.flags & kFlagCancel;
        switch (s.state) {
        case kSlotRequest:
            if (cancel) {
                clearSlot(s);
                return;
            }
            if (s.retryDelay > 0) {
                --s.retryDelay;
                return;
            }
            if (s.loadId == kUnloadOnly) {
                s.state = kSlotActive;
                break;
            }
            if (!requestReads(s)) {
                s.retryDelay = kRetryFrames;
                return;
            }
            s.state = kSlotReading;
            break;
        case kSlotReading:
            if (cancel) {
                s.state = kSlotCancelReads;
                break;
            }
            if (!reads().isLoaded(s.datRead) || (s.dttRead && !reads().isLoaded(s.dttRead))) return;
            bindPackage(s);
            s.roomId = s.requestedId;
            s.argument = s.requestedArg;
            s.state = kSlotRegister;
            break;
        case kSlotRegister:
            if (cancel) {
                s.state = kSlotCancelReads;
                break;
            }
            if (sv.registerRoom) sv.registerRoom(s);
            s.state = kSlotWaitRegistered;
            break;
        case kSlotWaitRegistered:
        case kSlotWaitRegisteredAgain:
            if (!ready(sv.isRoomReady, s)) return;
            s.state = kSlotHeld;
            break;
        case kSlotRegisterAgain:
            if (sv.registerRoom) sv.registerRoom(s);
            s.state = kSlotWaitRegisteredAgain;
            break;
        case kSlotHeld:
            if (cancel) {
                s.state = kSlotRelease;
                break;
            }
            if (s.flags & kFlagHold) return;
            s.state = kSlotReleased;
            break;
        case kSlotReleased: s.state = kSlotWaitGroup; break;
        case kSlotWaitGroup: {
            if (cancel) {
                s.state = kSlotRelease;
                break;
            }
            if (s.flags & kFlagPause) return;
            const uint32_t group = groupOf(s.roomId);
            if (group != kNone && group != s.roomId && !isRoomActive(group)) return;
            s.state = kSlotLoadData;
            break;
        }
        case kSlotLoadData:
            if (cancel) {
                s.state = kSlotRelease;
                break;
            }
            if (s.flags & kFlagPause) return;
            if (sv.startPhysicsStep) sv.startPhysicsStep();
            {
                const RoomFiles files = roomFiles(s.package);
                if (sv.loadRoomData) sv.loadRoomData(s, files);
                if (gLightGrid.addRoom && files.gil.data) gLightGrid.addRoom(s.roomId, files.gil.data, files.gil.size);
            }
            s.state = kSlotSetUp;
            break;
        case kSlotSetUp:
            // The room's data is in the other systems by now: a cancel
            // unloads it before the room is released.
            if (cancel) {
                s.state = kSlotUnloadData;
                break;
            }
            if (s.flags & kFlagPause) return;
            if (!ready(sv.isRoomSetUp, s)) return;
            if (sv.finishRoomSetUp) sv.finishRoomSetUp(s);
            s.state = kSlotActive;
            break;
        case kSlotActive:
            if (!(s.flags & (kFlagUnload | kFlagCancel))) return;
            if (s.loadId == kUnloadOnly) {
                clearSlot(s);
                return;
            }
            s.state = kSlotUnloadData;
            break;
        case kSlotUnloadData:
            if (sv.unloadRoomData) sv.unloadRoomData(s);
            if (gLightGrid.removeRoom) gLightGrid.removeRoom(s.roomId);
            s.state = kSlotWaitSound;
            break;
        case kSlotWaitSound:
            if (!ready(sv.isRoomSoundReleased, s)) return;
            if (s.flags & kFlagUnload) {
                s.flags &= ~kFlagUnload;
                s.flags |= kFlagHold | kFlagPause;
            }
            s.state = kSlotRelease;
            break;
        case kSlotRelease:
            if (sv.releaseRoom) sv.releaseRoom(s);
            s.state = kSlotFree;
            break;
        case kSlotFree:
            releaseReads(s);
            clearSlot(s);
            return;
        case kSlotCancelReads:
            releaseReads(s);
            s.state = kSlotWaitCancel;
            break;
        case kSlotWaitCancel:
            if (!readReleased(s.datRead) || !readReleased(s.dttRead)) return;
            clearSlot(s);
            return;
        default: return;
        }
    }
}

void stepSlots()
{
    for (Slot& s : gManager.slots) stepSlot(s);
}

void releaseSlots()
{
    for (Slot& s : gManager.slots) {
        releaseReads(s);
        clearSlot(s);
    }
}

}  // namespace

Manager& manager() { return gManager; }
void setServices(const Services& services) { gServices = services; }
void setLightGridHooks(const LightGridHooks& hooks) { gLightGrid = hooks; }
const LightGridHooks& lightGridHooks() { return gLightGrid; }
const Services& services() { return gServices; }

bool isGroupRoom(uint32_t id)
{
    if (id == kNone || id < 0x100) return false;
    const uint32_t number = id & 0xFF;
    return number % 32 == 0 && number <= 192;
}

uint32_t groupOf(uint32_t id)
{
    if (id == kNone || id < 0x100 || (id & 0xFF) > 223) return kNone;
    return (id & ~0xFFu) | ((id & 0xFF) & ~31u);
}

void initialize()
{
    Manager& m = gManager;
    for (Slot& s : m.slots) {
        if (s.state != kSlotOff) releaseReads(s);
        clearSlot(s);
        s.flags = 0;
        s.retryDelay = 0;
    }
    std::fill(std::begin(m.current), std::end(m.current), kNone);
    m.slotsReady = 1;
    m.replan = 0;
    m.state = kRunning;
}

void resetGame()
{
    gManager.state = kOff;
    std::fill(std::begin(gManager.requested), std::end(gManager.requested), kNone);
}

void releaseAll()
{
    Manager& m = gManager;
    if (m.slotsReady) releaseSlots();
    for (Slot& s : m.slots) s.state = kSlotOff;
    std::fill(std::begin(m.current), std::end(m.current), kNone);
    std::fill(std::begin(m.requested), std::end(m.requested), kNone);
    m.slotsReady = 0;
    m.replan = 0;
    m.state = kOff;
}

void resume()
{
    Manager& m = gManager;
    if (m.slotsReady) {
        for (Slot& s : m.slots)
            if (s.state != kSlotOff) s.flags &= ~kFlagHold;
        for (Slot& s : m.slots)
            if (s.state != kSlotOff) s.flags &= ~kFlagPause;
    }
    m.state = kRunning;
}

void unloadUnrequested()
{
    Manager& m = gManager;
    if (!m.slotsReady) return;
    for (Slot& s : m.slots) {
        if (s.state != kSlotOff && s.state != kSlotWaitGroup && s.state != kSlotActive) continue;
        s.flags |= kFlagUnload;
        removeFrom(m.current, s.roomId);
    }
}

void setRooms(const uint32_t* ids, uint32_t count)
{
    Manager& m = gManager;
    for (uint32_t i = 0; i < kSlotCount; ++i) m.requested[i] = ids && i < count ? ids[i] : kNone;
    addGroups(m.requested);
    requestedChanged();
}

bool loadRoom(uint32_t id)
{
    Manager& m = gManager;
    if (id == kNone || contains(m.requested, id) || !addToFirstFree(m.requested, id)) return false;
    // Unlike setRooms, no group room is added: the trigger that loads a room
    // names its group room itself when it wants one.
    requestedChanged();
    return true;
}

void unloadRoom(uint32_t id)
{
    removeFrom(gManager.requested, id);
    requestedChanged();
}

bool isRoomActive(uint32_t id)
{
    if (id == kNone) return false;
    for (const Slot& s : gManager.slots)
        if (s.roomId == id && s.state == kSlotActive) return true;
    return false;
}

namespace {
bool inTransition(uint32_t state) { return (state >= 2 && state <= 12) || (state >= 14 && state <= 19); }
}  // namespace

bool hasEntry(uint32_t id)
{
    if (id == kAllSlots) {
        if (gManager.replan) return false;
        for (const Slot& s : gManager.slots)
            if (inTransition(s.state)) return false;
        return true;
    }
    if (id == kNone) return false;
    for (const Slot& s : gManager.slots)
        if (s.roomId == id) return !inTransition(s.state);
    return false;
}

bool isRoomLoaded(uint32_t id)
{
    if (id == kNone) return false;
    for (const Slot& s : gManager.slots)
        if (s.roomId == id && s.state >= kSlotHeld && s.state <= kSlotActive) return true;
    return false;
}

bool areAllRoomsLoaded()
{
    const Manager& m = gManager;
    if (m.replan) return false;
    for (const Slot& s : m.slots)
        if (busy(s.state)) return false;
    for (uint32_t id : m.current)
        if (id != kNone && !isRoomActive(id)) return false;
    return true;
}

const Hw::cFilePackage* findRoomPackage(uint32_t id)
{
    if (id == kNone) return nullptr;
    for (const Slot& s : gManager.slots)
        if (s.requestedId == id && s.state != kSlotOff) return &s.package;
    return nullptr;
}

uint32_t firstGroupRoom()
{
    for (uint32_t id : gManager.requested)
        if (isGroupRoom(id)) return id;
    return kNone;
}

void copyRequested(uint32_t* out, uint32_t count)
{
    if (!out) return;
    std::copy(gManager.requested, gManager.requested + std::min(count, kSlotCount), out);
}

namespace {

template <class Action>
void forSlotsOf(uint32_t id, Action action)
{
    for (Slot& s : gManager.slots)
        if (id == kAllSlots || (id != kNone && s.requestedId == id)) action(s);
}

void setFlag(uint32_t id, uint32_t flag, bool on)
{
    forSlotsOf(id, [&](Slot& s) {
        if (on)
            s.flags |= flag;
        else
            s.flags &= ~flag;
    });
}

}  // namespace

void setHold(uint32_t id, bool on) { setFlag(id, kFlagHold, on); }
void setPause(uint32_t id, bool on) { setFlag(id, kFlagPause, on); }

void setUnload(uint32_t id, bool on)
{
    Manager& m = gManager;
    forSlotsOf(id, [&](Slot& s) {
        if (id == kAllSlots && !(s.loadId == kNone || s.state == kSlotOff || s.state == kSlotWaitGroup ||
                                 s.state == kSlotActive))
            return;
        if (on)
            s.flags |= kFlagUnload;
        else
            s.flags &= ~kFlagUnload;
        removeFrom(m.current, s.roomId);
    });
}

void setArgument(uint32_t arg) { gManager.arg = arg; }
void restart() { gManager.state = kRestart; }
void stop() { gManager.state = kStopping; }

void update()
{
    Manager& m = gManager;
    switch (m.state) {
    case kRunning:
        if (m.slotsReady) {
            plan();
            stepSlots();
        }
        break;
    case kRestart:
        std::fill(std::begin(m.current), std::end(m.current), kNone);
        std::copy(m.requested, m.requested + kSlotCount, m.current);
        m.state = kUnloadAll;
        break;
    case kUnloadAll:
        plan();
        stepSlots();
        releaseSlots();
        m.slotsReady = 0;
        m.state = kUnloaded;
        break;
    case kStopping: m.state = kStopped; break;
    default: break;
    }
}

}  // namespace RoomManager
