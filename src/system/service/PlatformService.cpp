#include "system/service/PlatformService.h"

#include "system/mem/HeapVariable.h"
#include "system/service/PlatformGlue.h"
#include "system/thread/CriticalSection.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace PlatformService {

namespace {

struct Service {
    Hw::cCriticalSection lock;
    Hw::cHeapVariable heap;
    bool started = false;

    std::atomic<int32_t> padOverride{-1};

    uint32_t achievementCount = 0;
    uint8_t* achievementTables[2] = {};

    uint32_t counters[7] = {};    // by kind, 1..6
    uint32_t records[5][5] = {};  // five-word records of kinds 1..4
    Operation itemOps[kOperationSlots] = {};  // kind 5
    Operation ops[kOperationSlots] = {};      // kind 6

    uint32_t space = 0;
    char path[kPathLength + 1] = {};
};

Service& service()
{
    static Service s;
    return s;
}

struct Guard {
    Guard() { service().lock.lock(); }
    ~Guard() { service().lock.unlock(); }
};

uint32_t kindOf(uint32_t handle) { return handle >> 24; }

uint32_t advance(uint32_t kind)
{
    Service& s = service();
    uint32_t base = kind << 24;
    uint32_t next = s.counters[kind] + 1;
    if (next < base || next > base + 0xFFFFFFu) next = base;
    s.counters[kind] = next;
    return next;
}

Operation* tableOf(uint32_t kind)
{
    if (kind == 5) return service().itemOps;
    if (kind == 6) return service().ops;
    return nullptr;
}

Operation* find(uint32_t handle)
{
    Operation* table = tableOf(kindOf(handle));
    if (!table || handle == 0) return nullptr;
    for (uint32_t i = 0; i < kOperationSlots; ++i)
        if (table[i].handle == handle) return &table[i];
    return nullptr;
}

void fail(Operation& op, uint32_t code)
{
    op.flags |= kFailedFlag;
    op.result = code;
    op.state = op.contentRequest ? 5 : op.deviceRequest ? 7 : 0;
}

void finish(Operation& op)
{
    op.state = 0;
    if (!(op.flags & kFailedFlag)) op.result = kSucceeded;
}

// The closing states of both operation machines: 7 moves on to 8, which
// waits out the device request and closes it. Any other state ends.
bool stepClosing(Operation& op)
{
    switch (op.state) {
    case 7: op.state = 8; return true;
    case 8:
        if (queryOperation(nullptr, op.deviceRequest) == kRunning) return false;
        closeOperation(op.deviceRequest);
        op.deviceRequest = 0;
        finish(op);
        return true;
    default: op.state = 0; return false;
    }
}

// One step of a kind-6 operation; true when the machine goes on at once.
bool stepOperation(Operation& op)
{
    uint32_t r = 0;
    switch (op.state) {
    case 1:
        op.deviceRequest = issueRequest(2);
        fail(op, kFailed);
        return true;
    case 2:
        r = queryOperation(nullptr, op.deviceRequest);
        if (r == kRunning) return false;
        if (r == kSucceeded) {
            op.state = 3;
            return true;
        }
        closeOperation(op.deviceRequest);
        op.deviceRequest = 0;
        fail(op, r);
        return true;
    case 3:
        op.contentRequest = issueRequest(4);
        fail(op, kFailed);
        return true;
    case 4: {
        uint32_t kind = kindOf(op.contentRequest);
        if (kind != 5 && kind != 6) {
            op.state = 5;
            return true;
        }
        uint32_t bytes = 0;
        r = queryOperation(&bytes, op.contentRequest);
        if (r == kRunning) return false;
        if (r == kFailed) {
            fail(op, kFailed);
            return true;
        }
        op.totalBytes += bytes;
        op.state = 5;
        return true;
    }
    case 5: op.state = 6; return true;
    case 6:
        r = queryOperation(nullptr, op.contentRequest);
        if (r == kRunning) return false;
        closeOperation(op.contentRequest);
        op.contentRequest = 0;
        if (r == kFailed) {
            fail(op, kFailed);
            return true;
        }
        op.itemsDone += 1;
        op.state = op.itemsDone >= op.itemCount ? 7 : 3;
        return true;
    default: return stepClosing(op);
    }
}

// One step of a kind-5 operation.
bool stepItemOperation(Operation& op)
{
    uint32_t r = 0;
    switch (op.state) {
    case 1:
        op.deviceRequest = issueRequest(2);
        fail(op, kFailed);
        return true;
    case 2: {
        uint32_t kind = kindOf(op.deviceRequest);
        if (kind != 5 && kind != 6) {
            fail(op, kNoSuchOperation);
            return true;
        }
        r = queryOperation(nullptr, op.deviceRequest);
        if (r == kRunning) return false;
        if (r == kSucceeded)
            op.state = 3;
        else
            fail(op, r);
        return true;
    }
    case 3:
        op.contentRequest = issueRequest(3);
        fail(op, kFailed);
        return true;
    case 4:
        r = queryOperation(&op.itemsDone, op.contentRequest);
        if (r == kRunning) return false;
        if (r == kSucceeded)
            op.state = 5;
        else
            fail(op, r);
        return true;
    case 5: op.state = 6; return true;
    case 6:
        if (queryOperation(nullptr, op.contentRequest) == kRunning) return false;
        closeOperation(op.contentRequest);
        op.contentRequest = 0;
        op.state = 7;
        return true;
    default: return stepClosing(op);
    }
}

uint32_t create(uint32_t kind, uint32_t variant, uint32_t param1, uint32_t param2, uint32_t itemCount,
                const void* params, uint32_t param4)
{
    Guard g;
    Operation* table = tableOf(kind);
    for (uint32_t i = 0; i < kOperationSlots; ++i) {
        Operation& op = table[i];
        if (op.handle != 0) continue;
        op = Operation{};
        op.handle = advance(kind);
        op.state = 1;
        op.param1 = param1;
        op.param2 = param2;
        op.itemCount = itemCount;
        op.param4 = param4;
        if (params) std::memcpy(op.params, params, kParameterBlockSize);
        op.variant = kind == 6 ? variant : 0;
        return op.handle;
    }
    return 0;
}

void freeAchievementTables()
{
    Service& s = service();
    for (uint8_t*& table : s.achievementTables) {
        Hw::deallocate(table);
        table = nullptr;
    }
    s.achievementCount = 0;
}

}  // namespace

bool startup(Hw::cHeap* parent)
{
    Service& s = service();
    if (s.started) return true;
    if (!parent || !s.heap.create(kServiceHeapSize, parent, "Variable")) return false;
    s.lock.initialize();
    s.started = true;
    return true;
}

void shutdown()
{
    Service& s = service();
    freeAchievementTables();
    s.lock.terminate();
    s.heap.destroy();
    s.started = false;
}

Hw::cHeapVariable& serviceHeap() { return service().heap; }

bool isStarted() { return service().started; }

bool startDevices()
{
    Guard g;
    Service& s = service();
    s.space = 0;
    for (uint32_t k = 1; k <= 4; ++k) s.counters[k] = k << 24;
    for (uint32_t i = 0; i < kOperationSlots; ++i) {
        s.itemOps[i].handle = s.itemOps[i].state = 0;
        s.ops[i].handle = s.ops[i].state = 0;
    }
    s.counters[5] = 0x5000000u;
    s.counters[6] = 0x6000000u;
    return true;
}

void updateDevices()
{
    Guard g;
    Service& s = service();
    for (Operation& op : s.itemOps)
        while (op.state != 0 && stepItemOperation(op)) {
        }
    for (Operation& op : s.ops)
        while (op.state != 0 && stepOperation(op)) {
        }
}

void stopDevices() {}
void setDeviceCallback(DeviceCallback) {}
bool pollPlatform() { return PlatformGlue::isAvailable(); }

void setPrimaryPad(int32_t pad) { service().padOverride.store(pad, std::memory_order_relaxed); }
void clearPrimaryPad() { service().padOverride.store(-1, std::memory_order_relaxed); }
int32_t primaryPad() { return service().padOverride.load(std::memory_order_relaxed); }

int32_t mapPad(int32_t pad)
{
    int32_t over = primaryPad();
    if (over == -1) return pad;
    if (pad == 0) return over;
    if (pad == over) return 0;
    return pad;
}

bool createAchievementTables(uint32_t count, Hw::cHeap* heap)
{
    if (!heap) return false;
    Guard g;
    size_t bytes = count ? count : 1;
    uint8_t* a = static_cast<uint8_t*>(heap->allocate(bytes, 4));
    uint8_t* b = static_cast<uint8_t*>(heap->allocate(bytes, 4));
    if (!a || !b) {
        Hw::deallocate(a);
        Hw::deallocate(b);
        return false;
    }
    std::memset(a, 0, bytes);
    std::memset(b, 0, bytes);
    freeAchievementTables();
    Service& s = service();
    s.achievementTables[0] = a;
    s.achievementTables[1] = b;
    s.achievementCount = count;
    return true;
}

uint32_t getAchievementCount() { return service().achievementCount; }

const uint8_t* achievementTable(uint32_t which)
{
    return which < 2 ? service().achievementTables[which] : nullptr;
}

uint32_t achievementIdOf(uint32_t index) { return index; }
bool unlockAchievement(uint32_t, uint32_t id) { return PlatformGlue::unlock(id); }
bool isAchievementUnlockedOnPlatform(uint32_t, uint32_t) { return false; }
bool isUserSignedIn(uint32_t) { return true; }
bool canWriteAchievements(uint32_t) { return true; }
bool hasUserChanged(uint32_t) { return false; }
bool requestDeviceSelection(uint32_t, uint32_t) { return true; }
bool isDeviceSelectionDone() { return true; }

bool getUserName(char* buffer, size_t size, uint32_t user)
{
    if (!buffer || size == 0) return false;
    std::snprintf(buffer, size, "Player%u", user);
    return true;
}

uint32_t nextHandle(uint32_t kind)
{
    if (kind < 1 || kind > 6) return 0;
    Guard g;
    return advance(kind);
}

uint32_t issueRequest(uint32_t kind)
{
    if (kind < 1 || kind > 4) return 0;
    Guard g;
    advance(kind);
    return 0;
}

bool resetHandleCounter(uint32_t kind)
{
    if (kind < 1 || kind > 4) return false;
    Guard g;
    service().counters[kind] = kind << 24;
    return true;
}

void setHandleCounter(uint32_t kind, uint32_t value)
{
    if (kind < 1 || kind > 6) return;
    Guard g;
    service().counters[kind] = value;
}

uint32_t* requestRecord(uint32_t kind)
{
    if (kind < 1 || kind > 4) return nullptr;
    return service().records[kind];
}

uint32_t isValidHandleKind(uint32_t handle)
{
    uint32_t kind = kindOf(handle);
    return (kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 6) ? 1 : kNoSuchOperation;
}

uint32_t createOperation(uint32_t variant, uint32_t param1, uint32_t param2, uint32_t itemCount,
                         const void* params, uint32_t param4)
{
    return create(6, variant, param1, param2, itemCount, params, param4);
}

uint32_t createItemOperation(uint32_t param1, uint32_t param2, uint32_t itemCount, const void* params,
                             uint32_t param4)
{
    return create(5, 0, param1, param2, itemCount, params, param4);
}

uint32_t queryOperation(uint32_t* outBytes, uint32_t handle)
{
    Guard g;
    const Operation* op = find(handle);
    if (!op) return kNoSuchOperation;
    if (outBytes) *outBytes = kindOf(handle) == 6 ? op->totalBytes : op->itemsDone;
    return op->state == 0 ? op->result : kRunning;
}

uint32_t closeOperation(uint32_t handle)
{
    Guard g;
    Operation* op = find(handle);
    if (!op) return kNoSuchOperation;
    if (op->state != 0) return kFailed;
    op->handle = 0;
    return kSucceeded;
}

uint32_t resetOperations()
{
    Guard g;
    for (Operation& op : service().itemOps) op.handle = 0;
    for (Operation& op : service().ops) op.handle = 0;
    return 0;
}

bool operationRecord(uint32_t handle, Operation& out)
{
    Guard g;
    const Operation* op = find(handle);
    if (!op) return false;
    out = *op;
    return true;
}

uint32_t spaceFor(uint32_t a, uint32_t b, uint32_t c) { return ((b << 8) + a) * c; }

uint32_t addSpace(uint32_t a, uint32_t b, uint32_t c)
{
    Guard g;
    uint32_t amount = spaceFor(a, b, c);
    service().space += amount;
    return amount;
}

uint32_t spaceTotal() { return service().space; }
void resetSpaceTotal() { service().space = 0; }

void setPath(const char* text)
{
    Guard g;
    char* path = service().path;
    std::memset(path, 0, kPathLength + 1);
    if (text) std::strncpy(path, text, kPathLength);
}

bool hasPath() { return service().path[0] != '\0'; }
const char* path() { return service().path; }

}  // namespace PlatformService
