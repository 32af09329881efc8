#pragma once
// The cooperative task manager. Each task is straight-line code with its own
// thread, but exactly one of {the caller of runFrame, the running task}
// executes at any time: a turn releases the task's run semaphore and waits on
// its yield semaphore, and a task gives control back the other way round. To
// the game, tasks are coroutines on the main thread's timeline and may touch
// game state without locks.
//
// A task ends (Task::exit), continues with a new body on a fresh thread
// (Task::restart) or is killed while it waits: in each case its stack unwinds
// on its own thread (destructors and the exit handler run there) before
// control goes back to the manager. The unwinding is an exception; task code
// must not swallow it (a catch (...) has to rethrow).
#include <cstdint>

#include "system/thread/Semaphore.h"

namespace Hw {

class cHeap;
class TaskManager;

using TaskBody = void (*)(uintptr_t argument);
using TaskExitHandler = void (*)(uintptr_t argument);

enum TaskState : uint32_t {
    kTaskFree = 0,     // free, or ended
    kTaskCreated = 1,  // created, no thread yet
    kTaskRestart = 2,  // restart requested: new body, no thread
    kTaskWaiting = 3,  // waiting for a turn, blocked on its run semaphore
    kTaskRunning = 4,  // running; the manager's caller waits on the yield semaphore
    kTaskKilled = 5,   // kill requested
};

struct TaskRecord {
    TaskManager* manager = nullptr;
    TaskBody body = nullptr;
    uintptr_t argument = 0;
    uint32_t id = 0;
    int32_t priority = 0;
    const char* name = nullptr;
    uint32_t state = kTaskFree;
    uint32_t waitCount = 0;
    uint32_t stackSize = 0;
    Semaphore run;
    Semaphore yield;
    TaskRecord* prev = nullptr;
    TaskRecord* next = nullptr;
    TaskExitHandler exitHandler = nullptr;

    // The calling task's own operations; they act only when called by this
    // task while it runs (otherwise they report and return).
    void wait(uint32_t frames);
    void restart(TaskBody newBody, uintptr_t newArgument);
    void exit();
};

// The operations of the calling task. wait gives control back and resumes
// after the manager skipped it for frames - 1 further frames (0 and 1 both
// resume next frame). restart and exit do not return when called by a
// running task; called from anywhere else they report and return false
// (refused, nothing changed). wait returns true once the task resumes.
namespace Task {
bool wait(uint32_t frames);
bool restart(TaskBody body, uintptr_t argument);
bool exit();
// One turn of a single task (thread start when due, turn, restarts within the
// turn); does not unlink a task that ended. Returns the task's state.
uint32_t runTurn(TaskRecord* task);
}  // namespace Task

class TaskManager {
public:
    TaskManager() = default;
    ~TaskManager() { terminate(); }
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // `count` task records; stackSize is the 32-bit figure handed to the
    // thread environment. False when initialised already or out of memory.
    bool initialize(uint32_t count, uint32_t stackSize, cHeap* heap);
    void terminate();
    bool isInitialized() const { return tasks_ != nullptr; }

    // Task id (never 0), 0 when no record is free. The thread starts at the
    // next runFrame, where the task also gets its first turn.
    uint32_t createTask(TaskBody body, uintptr_t argument, int32_t priority, const char* name);

    // One frame: every due task of the active list, in ascending priority
    // (creation order within a priority), runs until it yields.
    void runFrame();

    // Kills from outside the task. A waiting task runs its exit handler on
    // its own thread before this returns; a task that never ran is freed.
    void killTask(TaskRecord* task);
    void killTaskById(uint32_t id);
    void killTasksByName(const char* name);
    void killAllTasks();

    TaskRecord* setExitHandler(uint32_t id, TaskExitHandler handler);
    uint32_t currentTaskId() const;
    bool hasTask(uint32_t id) const;
    TaskRecord* findTask(uint32_t id) const;

    // The current task's operations; false (refused) outside a task's turn.
    bool wait(uint32_t frames);
    bool restart(TaskBody body, uintptr_t argument);
    bool exit();

    uint32_t capacity() const { return capacity_; }
    uint32_t activeCount() const;
    TaskRecord* activeList() const { return active_; }

    // The manager running a frame, null outside runFrame.
    static TaskManager* current();

    // Test hook: the id counter, so the wrap past 0 can be shown.
    void setLastTaskIdForTest(uint32_t id) { lastTaskId_ = id; }

private:
    friend uint32_t Task::runTurn(TaskRecord* task);

    void turn(TaskRecord* task);
    void unlink(TaskRecord* task);
    void pushFree(TaskRecord* task);
    bool kill(TaskRecord* task);
    template <class Match>
    void killMatching(Match match);

    uint32_t capacity_ = 0;
    TaskRecord* tasks_ = nullptr;
    TaskRecord* active_ = nullptr;
    TaskRecord* free_ = nullptr;
    TaskRecord* currentTask_ = nullptr;
    uint32_t lastTaskId_ = 0;
    TaskManager* savedCurrent_ = nullptr;
    uint32_t stackSize_ = 0;
    cHeap* heap_ = nullptr;
};

}  // namespace Hw
