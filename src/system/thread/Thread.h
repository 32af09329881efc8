#pragma once
// The thread environment: every engine thread is started through one table of
// records, which gives it an engine thread id (1 and up; 0 names no thread),
// keeps the body and argument it runs and its slot number, and lets the
// application wait for one thread or for all of them at shut-down.
//
// A thread ends itself with Thread::exitCurrent from any depth: the call
// unwinds the thread's stack (destructors run) back to the thread's entry,
// which then frees the record. The unwinding is an exception of type
// Hw::ThreadExit; code on engine threads must not swallow it (a catch (...)
// has to rethrow).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

#include "system/thread/Semaphore.h"

namespace Hw {

class cHeap;

using ThreadBody = void (*)(uintptr_t argument);

// Thrown by Thread::exitCurrent and Thread::endCurrent; caught only at the
// thread's entry. Deliberately not derived from std::exception.
struct ThreadExit {
    bool freeRecord = true;
};

struct ThreadRecord {
    pthread_t osThread{};                 // the OS thread, stored by the creator
    uint32_t slot = 0;                    // the creator's slot number
    std::atomic<uint32_t> engineId{0};    // 0 = the record is free
    ThreadBody body = nullptr;
    uintptr_t argument = 0;
    int32_t priority = 0;                 // applied by the thread when it starts
    std::atomic<uint32_t> running{0};     // 1 from the OS thread's start to its end
    ThreadBody routine = nullptr;         // startWith: runs in place of the body
    uintptr_t routineArgument = 0;
};

namespace ThreadEnvironment {

// Sets the table up with `count` records taken from `heap` (null: the
// program's global heap). False when the table or its lock exists already,
// when count is 0 or when the memory cannot be had.
bool initialize(uint32_t count, cHeap* heap = nullptr);
// Waits for every thread, then frees the table and the lock.
void terminate();
// Refuses further thread creation, then waits for every thread that has a
// record (except the calling thread's own).
void waitAll();

bool isInitialized();
uint32_t recordCount();
// Number of records in use.
uint32_t countInUse();

// Record lookups in table order, without the table lock; null when nothing
// matches or there is no table.
ThreadRecord* findFreeRecord();
ThreadRecord* findCurrentRecord();
ThreadRecord* findRecordById(uint32_t engineId);
ThreadRecord* findRecordByOsId(pthread_t osThread);

// Frees a record (engine id 0).
void resetRecord(ThreadRecord* record);

// Test hook: the id counter, so the wrap past 0 can be shown.
void setLastIdForTest(uint32_t lastId);

}  // namespace ThreadEnvironment

namespace Thread {

// Starts `body(argument)` on a new thread. Stack size in the 32-bit figures
// the callers use: the thread gets four times as much, at least 256 KiB
// (0 = the default). Returns the engine thread id, 0 on failure (no table,
// shutting down, no free record, or the OS refused the thread). The name is
// accepted and not used.
uint32_t create(ThreadBody body, uintptr_t argument, uint32_t stackSize, uint32_t slot,
                const char* name, int32_t priority);

// Starts the OS thread of a record already holding its body. The thread
// waits at its start until the table lock is free, so the creator finishes
// the record first.
bool start(ThreadRecord* record, uint32_t stackSize, uint32_t slot, const char* name,
           int32_t priority);
// As start, with an explicit routine and argument run in place of the body.
bool startWith(ThreadRecord* record, ThreadBody routine, uintptr_t argument, uint32_t stackSize,
               uint32_t slot, int32_t priority);

// Ends the calling thread: its stack unwinds to the thread's entry, which
// frees its record. Does not return.
[[noreturn]] void exitCurrent();
// Ends the calling thread without freeing its record.
[[noreturn]] void endCurrent();

// Engine id of the calling thread, 0 when it has no record (the main thread).
uint32_t currentId();
// Slot of the calling thread's record, 0 when it has none.
uint32_t currentSlot();
// Waits until the thread with that engine id has ended; returns at once when
// no record has that id (or it is the caller's own).
void waitFor(uint32_t engineId);

// The stack size a thread actually gets for a requested 32-bit figure.
size_t effectiveStackSize(uint32_t stackSize);

}  // namespace Thread

// Per-thread scratch stacks: three stacks of 12288 bytes, picked by the
// calling thread's slot. A push that does not fit, or a slot above 2, gets
// null; a pop of more than was pushed empties the stack.
inline constexpr uint32_t kScratchStackCount = 3;
inline constexpr uint32_t kScratchStackBytes = 12288;

void* scratchPush(uint32_t bytes);
void scratchPop(void* pointer, uint32_t bytes);
// Copies `size` bytes through the scratch stack in pieces of `piece` bytes;
// copies directly when no scratch space can be had.
void scratchCopy(void* destination, const void* source, uint32_t size, uint32_t piece);
// Current top offset of the calling thread's stack (test hook).
uint32_t scratchTop();

}  // namespace Hw

// A reusable worker thread that runs one job at a time.
class ThreadObject {
public:
    using Job = void (*)(uintptr_t argument);

    ThreadObject() = default;
    ~ThreadObject() { stop(); }
    ThreadObject(const ThreadObject&) = delete;
    ThreadObject& operator=(const ThreadObject&) = delete;

    bool create(uint32_t slot, const char* name, int32_t priority);
    void run(Job job, uintptr_t argument);
    void wait();
    void stop();
    void closeSemaphores();

    uint32_t threadId() const { return threadId_; }

private:
    static void body(uintptr_t self);

    uint32_t threadId_ = 0;
    Job job_ = nullptr;
    uintptr_t argument_ = 0;
    Hw::Semaphore start_;
    Hw::Semaphore done_;
    std::atomic<uint32_t> stop_{0};
};
