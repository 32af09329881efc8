#include "system/thread/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

#include "system/mem/Heaps.h"
#include "system/thread/CriticalSection.h"
#include "system/file/DebugPrint.h"

namespace Hw {

namespace {

// The table's memory: the given heap, else the program's global heap.
void* allocateTable(cHeap* heap, size_t bytes)
{
    cHeap* from = heap ? heap : &cHeapGlobal::GetInstance();
    return from->allocate(bytes, 32, kMemoryNormal, 0);
}
void freeTable(void* block) { deallocate(block, 0); }

std::atomic<ThreadRecord*> gTable{nullptr};
std::atomic<uint32_t> gCount{0};
cCriticalSection gLock;
uint32_t gLastId = 0;  // under gLock
std::atomic<bool> gShuttingDown{false};

// Signalled whenever a thread ends, so waitFor and waitAll can sleep. Never
// destroyed: a thread may still be leaving while the process exits.
struct EndSignal {
    std::mutex mutex;
    std::condition_variable cv;
};
EndSignal& endSignal()
{
    static EndSignal* signal = new EndSignal;
    return *signal;
}

thread_local ThreadRecord* tRecord = nullptr;
thread_local bool tInEntry = false;

bool hasEnded(const ThreadRecord* r, uint32_t id)
{
    return r->engineId.load(std::memory_order_acquire) != id ||
           r->running.load(std::memory_order_acquire) == 0;
}

void waitUntilEnded(ThreadRecord* r, uint32_t id)
{
    EndSignal& s = endSignal();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cv.wait(lock, [&] { return hasEnded(r, id); });
}

void applyPriority(int32_t priority)
{
    if (priority == 0) return;
    // Higher engine priorities map to lower nice values. Raising a thread
    // above normal needs a privilege; without it the request has no effect.
    const int nice = std::clamp(-priority * 5, -20, 19);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
}

void* threadEntry(void* p)
{
    auto* r = static_cast<ThreadRecord*>(p);
    ThreadBody body;
    uintptr_t argument;
    int32_t priority;
    uint32_t id;
    {
        // The start gate: the creator holds the lock until the record is
        // complete.
        ScopedLock<cCriticalSection> lock(gLock);
        body = r->routine ? r->routine : r->body;
        argument = r->routine ? r->routineArgument : r->argument;
        priority = r->priority;
        id = r->engineId.load(std::memory_order_relaxed);
    }
    tRecord = r;
    tInEntry = true;
    applyPriority(priority);

    bool freeRecord = true;  // a body that returns frees its record too
    try {
        if (body) body(argument);
    } catch (const ThreadExit& e) {
        freeRecord = e.freeRecord;
    }
    tInEntry = false;
    tRecord = nullptr;

    {
        ScopedLock<cCriticalSection> lock(gLock);
        if (freeRecord && r->engineId.load(std::memory_order_relaxed) == id)
            r->engineId.store(0, std::memory_order_release);
        r->running.store(0, std::memory_order_release);
    }
    {
        EndSignal& s = endSignal();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.cv.notify_all();
    }
    return nullptr;
}

bool launch(ThreadRecord* r, uint32_t stackSize, uint32_t slot, int32_t priority)
{
    ScopedLock<cCriticalSection> lock(gLock);
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0) return false;
    ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const size_t bytes = Thread::effectiveStackSize(stackSize);
    if (bytes != 0 && ::pthread_attr_setstacksize(&attr, bytes) != 0) {
        ::pthread_attr_destroy(&attr);
        return false;
    }
    r->slot = slot;
    r->priority = priority;
    r->running.store(1, std::memory_order_relaxed);
    pthread_t thread;
    const int rc = ::pthread_create(&thread, &attr, threadEntry, r);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) {
        r->running.store(0, std::memory_order_relaxed);
        return false;
    }
    r->osThread = thread;
    return true;
}

[[noreturn]] void endForeignThread()
{
    // A thread the environment did not start has no entry to unwind to.
    std::fputs("Hw::Thread: a thread not started by the thread environment tried to end itself\n",
               stderr);
    std::abort();
}

}  // namespace

namespace ThreadEnvironment {

bool initialize(uint32_t count, cHeap* heap)
{
    if (count == 0 || gLock.isInitialized()) return false;
    void* block = allocateTable(heap, sizeof(ThreadRecord) * count);
    if (!block) return false;
    if (!gLock.initialize()) {
        freeTable(block);
        return false;
    }
    if (gTable.load(std::memory_order_acquire)) {
        freeTable(block);
        return false;
    }
    auto* table = static_cast<ThreadRecord*>(block);
    for (uint32_t i = 0; i < count; ++i) new (&table[i]) ThreadRecord();
    ScopedLock<cCriticalSection> lock(gLock);
    gLastId = 0;
    gShuttingDown.store(false, std::memory_order_relaxed);
    gCount.store(count, std::memory_order_relaxed);
    gTable.store(table, std::memory_order_release);
    return true;
}

void waitAll()
{
    ThreadRecord* table = gTable.load(std::memory_order_acquire);
    if (!table) return;
    {
        ScopedLock<cCriticalSection> lock(gLock);
        gShuttingDown.store(true, std::memory_order_relaxed);
    }
    const uint32_t count = gCount.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
        ThreadRecord* r = &table[i];
        uint32_t id;
        {
            ScopedLock<cCriticalSection> lock(gLock);
            id = r->engineId.load(std::memory_order_relaxed);
        }
        if (id != 0 && r != tRecord) waitUntilEnded(r, id);
    }
}

void terminate()
{
    ThreadRecord* table = gTable.load(std::memory_order_acquire);
    if (!table) return;
    waitAll();
    const uint32_t count = gCount.load(std::memory_order_relaxed);
    {
        ScopedLock<cCriticalSection> lock(gLock);
        gTable.store(nullptr, std::memory_order_release);
        gCount.store(0, std::memory_order_relaxed);
    }
    gLock.terminate();
    for (uint32_t i = 0; i < count; ++i) table[i].~ThreadRecord();
    freeTable(table);
}

bool isInitialized() { return gTable.load(std::memory_order_acquire) != nullptr; }
uint32_t recordCount() { return gCount.load(std::memory_order_relaxed); }

uint32_t countInUse()
{
    ThreadRecord* table = gTable.load(std::memory_order_acquire);
    if (!table) return 0;
    ScopedLock<cCriticalSection> lock(gLock);
    uint32_t n = 0;
    for (uint32_t i = 0; i < gCount.load(std::memory_order_relaxed); ++i)
        if (table[i].engineId.load(std::memory_order_relaxed) != 0) ++n;
    return n;
}

ThreadRecord* findFreeRecord()
{
    ThreadRecord* table = gTable.load(std::memory_order_acquire);
    if (!table) return nullptr;
    for (uint32_t i = 0; i < gCount.load(std::memory_order_relaxed); ++i)
        if (table[i].engineId.load(std::memory_order_acquire) == 0) return &table[i];
    return nullptr;
}

ThreadRecord* findCurrentRecord()
{
    if (tRecord) return tRecord;
    return findRecordByOsId(::pthread_self());
}

ThreadRecord* findRecordById(uint32_t engineId)
{
    ThreadRecord* table = gTable.load(std::memory_order_acquire);
    if (!table || engineId == 0) return nullptr;
    for (uint32_t i = 0; i < gCount.load(std::memory_order_relaxed); ++i)
        if (table[i].engineId.load(std::memory_order_acquire) == engineId) return &table[i];
    return nullptr;
}

ThreadRecord* findRecordByOsId(pthread_t osThread)
{
    ThreadRecord* table = gTable.load(std::memory_order_acquire);
    if (!table) return nullptr;
    for (uint32_t i = 0; i < gCount.load(std::memory_order_relaxed); ++i) {
        ThreadRecord& r = table[i];
        if (r.engineId.load(std::memory_order_acquire) != 0 &&
            r.running.load(std::memory_order_acquire) != 0 && ::pthread_equal(r.osThread, osThread))
            return &r;
    }
    return nullptr;
}

void resetRecord(ThreadRecord* record)
{
    if (record) record->engineId.store(0, std::memory_order_release);
}

void setLastIdForTest(uint32_t lastId)
{
    ScopedLock<cCriticalSection> lock(gLock);
    gLastId = lastId;
}

}  // namespace ThreadEnvironment

namespace Thread {

size_t effectiveStackSize(uint32_t stackSize)
{
    if (stackSize == 0) return 0;
    size_t bytes = std::max<size_t>(size_t{stackSize} * 4, size_t{256} * 1024);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

uint32_t create(ThreadBody body, uintptr_t argument, uint32_t stackSize, uint32_t slot,
                const char* name, int32_t priority)
{
    if (!gTable.load(std::memory_order_acquire)) return 0;
    ScopedLock<cCriticalSection> lock(gLock);
    if (gShuttingDown.load(std::memory_order_relaxed)) return 0;
    ThreadRecord* r = ThreadEnvironment::findFreeRecord();
    if (!r) return 0;
    uint32_t id = ++gLastId;
    if (id == 0) id = gLastId = 1;
    r->engineId.store(id, std::memory_order_release);
    r->body = body;
    r->argument = argument;
    r->routine = nullptr;
    r->routineArgument = 0;
    if (!start(r, stackSize, slot, name, priority)) {
        debugPrint("スレッドの作成に失敗しました。");
        ThreadEnvironment::resetRecord(r);
        return 0;
    }
    return id;
}

bool start(ThreadRecord* record, uint32_t stackSize, uint32_t slot, const char* /*name*/,
           int32_t priority)
{
    if (!record) return false;
    return launch(record, stackSize, slot, priority);
}

bool startWith(ThreadRecord* record, ThreadBody routine, uintptr_t argument, uint32_t stackSize,
               uint32_t slot, int32_t priority)
{
    if (!record || !routine) return false;
    ScopedLock<cCriticalSection> lock(gLock);
    record->routine = routine;
    record->routineArgument = argument;
    return launch(record, stackSize, slot, priority);
}

void exitCurrent()
{
    if (tInEntry) throw ThreadExit{true};
    endForeignThread();
}

void endCurrent()
{
    if (tInEntry) throw ThreadExit{false};
    endForeignThread();
}

uint32_t currentId()
{
    ThreadRecord* r = tRecord;
    return r ? r->engineId.load(std::memory_order_relaxed) : 0;
}

uint32_t currentSlot()
{
    ThreadRecord* r = tRecord;
    return r ? r->slot : 0;
}

void waitFor(uint32_t engineId)
{
    if (engineId == 0 || !gTable.load(std::memory_order_acquire)) return;
    ThreadRecord* r;
    {
        ScopedLock<cCriticalSection> lock(gLock);
        r = ThreadEnvironment::findRecordById(engineId);
    }
    if (!r || r == tRecord) return;
    waitUntilEnded(r, engineId);
}

}  // namespace Thread

// ---------------------------------------------------------------------------
// Scratch stacks

namespace {

struct ScratchStack {
    alignas(64) unsigned char storage[kScratchStackBytes];
    uint32_t top;
};
ScratchStack gScratch[kScratchStackCount];

ScratchStack* currentScratch()
{
    const uint32_t slot = Thread::currentSlot();
    if (slot >= kScratchStackCount) {
        debugPrint("scratch stack: slot %u has no stack", slot);
        return nullptr;
    }
    return &gScratch[slot];
}

}  // namespace

void* scratchPush(uint32_t bytes)
{
    ScratchStack* s = currentScratch();
    if (!s) return nullptr;
    if (bytes > kScratchStackBytes - s->top) {
        debugPrint("scratch stack: %u bytes do not fit", bytes);
        return nullptr;
    }
    void* p = s->storage + s->top;
    s->top += bytes;
    return p;
}

void scratchPop(void* /*pointer*/, uint32_t bytes)
{
    ScratchStack* s = currentScratch();
    if (!s) return;
    if (bytes > s->top) {
        debugPrint("scratch stack: pop of %u bytes past the bottom", bytes);
        s->top = 0;
        return;
    }
    s->top -= bytes;
}

uint32_t scratchTop()
{
    ScratchStack* s = currentScratch();
    return s ? s->top : 0;
}

void scratchCopy(void* destination, const void* source, uint32_t size, uint32_t piece)
{
    auto* dst = static_cast<unsigned char*>(destination);
    auto* src = static_cast<const unsigned char*>(source);
    void* buffer = piece != 0 ? scratchPush(piece) : nullptr;
    if (!buffer) {
        if (size != 0) std::memmove(dst, src, size);
        return;
    }
    const uint32_t bulk = size - size % 64;
    for (uint32_t offset = 0; offset < bulk; offset += piece) {
        const uint32_t n = std::min(piece, bulk - offset);
        std::memcpy(buffer, src + offset, n);
        std::memcpy(dst + offset, buffer, n);
    }
    if (size % 64 != 0) std::memcpy(dst + bulk, src + bulk, size % 64);
    scratchPop(buffer, piece);
}

}  // namespace Hw

// ---------------------------------------------------------------------------
// ThreadObject

bool ThreadObject::create(uint32_t slot, const char* name, int32_t priority)
{
    if (threadId_ != 0) return false;
    if (!start_.isCreated() && !start_.create(0, 1)) return false;
    if (!done_.isCreated() && !done_.create(0, 1)) return false;
    job_ = nullptr;
    argument_ = 0;
    stop_.store(0, std::memory_order_relaxed);
    threadId_ = Hw::Thread::create(&ThreadObject::body, reinterpret_cast<uintptr_t>(this), 0x10000,
                                   slot, name ? name : "ThreadObject", priority);
    return threadId_ != 0;
}

void ThreadObject::body(uintptr_t self)
{
    auto* t = reinterpret_cast<ThreadObject*>(self);
    t->start_.wait();
    while (t->stop_.load(std::memory_order_acquire) == 0) {
        if (t->job_) t->job_(t->argument_);
        t->done_.release();
        t->start_.wait();
    }
}

void ThreadObject::run(Job job, uintptr_t argument)
{
    job_ = job;
    argument_ = argument;
    start_.release();
}

void ThreadObject::wait() { done_.wait(); }

void ThreadObject::stop()
{
    if (threadId_ == 0) return;
    const uint32_t id = threadId_;
    threadId_ = 0;
    stop_.store(1, std::memory_order_release);
    start_.release();
    Hw::Thread::waitFor(id);
    closeSemaphores();
}

void ThreadObject::closeSemaphores()
{
    done_.close();
    start_.close();
}
