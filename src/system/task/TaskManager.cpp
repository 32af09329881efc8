#include "system/task/TaskManager.h"

#include <new>
#include <strings.h>

#include "system/mem/Heap.h"
#include "system/file/DebugPrint.h"
#include "system/thread/Thread.h"

namespace Hw {

namespace {

// The record array comes from the manager's heap (null when it has none).
TaskRecord* allocateRecords(cHeap* heap, uint32_t count) { return new (heap) TaskRecord[count]; }
void freeRecords(TaskRecord* records) { delete[] records; }

// The manager running a frame. Only one of {runFrame's caller, the running
// task} executes at a time, and control passes through the semaphores, so
// this is state of a single logical thread.
TaskManager* gCurrentManager = nullptr;

// The task whose thread this is.
thread_local TaskRecord* tTask = nullptr;

// Unwinds a task's stack back to its thread body.
struct TaskEnd {};

void taskThreadBody(uintptr_t argument)
{
    auto* t = reinterpret_cast<TaskRecord*>(argument);
    t->run.wait();
    tTask = t;
    try {
        if (t->state == kTaskKilled) {
            // Killed before its first turn.
            t->state = kTaskFree;
            if (t->exitHandler) t->exitHandler(0);
        } else {
            t->body(t->argument);
            if (t->state != kTaskRunning) debugPrint("不正なタスク終了が発生しました。");
            t->state = kTaskFree;
        }
    } catch (const TaskEnd&) {
        // exit, restart or kill: the state says which.
    } catch (const ThreadExit&) {
        // The task ended its thread directly: end the task with it, then let
        // the unwinding go on to the thread's entry.
        t->state = kTaskFree;
        tTask = nullptr;
        t->yield.release();
        throw;
    }
    tTask = nullptr;
    t->yield.release();
    Thread::exitCurrent();
}

}  // namespace

// ---------------------------------------------------------------------------
// The calling task's operations

void TaskRecord::wait(uint32_t frames)
{
    if (tTask != this || state != kTaskRunning) {
        debugPrint("不正なタスク休止が発生しました。");
        return;
    }
    waitCount = frames;
    state = kTaskWaiting;
    TaskManager* remembered = gCurrentManager;
    yield.release();
    run.wait();
    if (state == kTaskKilled) {
        state = kTaskFree;
        if (exitHandler) exitHandler(0);
        throw TaskEnd{};
    }
    gCurrentManager = remembered;
}

void TaskRecord::restart(TaskBody newBody, uintptr_t newArgument)
{
    if (tTask != this || state != kTaskRunning) {
        debugPrint("不正なタスク移譲が発生しました。");
        return;
    }
    body = newBody;
    argument = newArgument;
    state = kTaskRestart;
    throw TaskEnd{};
}

void TaskRecord::exit()
{
    if (tTask != this || state != kTaskRunning) {
        debugPrint("不正なタスク終了が発生しました。");
        return;
    }
    state = kTaskFree;
    throw TaskEnd{};
}

namespace Task {

bool wait(uint32_t frames)
{
    if (!tTask) {
        debugPrint("不正なタスク休止が発生しました。");
        return false;
    }
    tTask->wait(frames);
    return true;
}

bool restart(TaskBody body, uintptr_t argument)
{
    if (!tTask) {
        debugPrint("不正なタスク移譲が発生しました。");
        return false;
    }
    tTask->restart(body, argument);
    return true;
}

bool exit()
{
    if (!tTask) {
        debugPrint("不正なタスク終了が発生しました。");
        return false;
    }
    tTask->exit();
    return true;
}

uint32_t runTurn(TaskRecord* task)
{
    if (!task || !task->manager) return kTaskFree;
    task->manager->turn(task);
    return task->state;
}

}  // namespace Task

// ---------------------------------------------------------------------------
// The manager

TaskManager* TaskManager::current() { return gCurrentManager; }

bool TaskManager::initialize(uint32_t count, uint32_t stackSize, cHeap* heap)
{
    if (tasks_ || count == 0) return false;
    TaskRecord* records = allocateRecords(heap, count);
    if (!records) {
        debugPrint("タスクマネージャーの初期化に失敗しました。");
        terminate();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        TaskRecord& r = records[i];
        r.run.create(0, 1);
        r.yield.create(0, 1);
        r.manager = this;
        r.stackSize = stackSize;
        r.state = kTaskFree;
        r.exitHandler = nullptr;
        r.next = i + 1 < count ? &records[i + 1] : nullptr;
        r.prev = nullptr;
    }
    tasks_ = records;
    capacity_ = count;
    stackSize_ = stackSize;
    heap_ = heap;
    free_ = records;
    active_ = nullptr;
    currentTask_ = nullptr;
    lastTaskId_ = 0;
    return true;
}

void TaskManager::terminate()
{
    if (!tasks_) return;
    if (currentTask_) {
        debugPrint("タスクマネージャーの終了は実行中のタスクからはできません。");
        return;
    }
    TaskManager* saved = gCurrentManager;
    gCurrentManager = this;
    for (uint32_t i = 0; i < capacity_; ++i) {
        TaskRecord& t = tasks_[i];
        if (t.state == kTaskCreated || t.state == kTaskWaiting || t.state == kTaskRestart) kill(&t);
        t.run.close();
        t.yield.close();
    }
    freeRecords(tasks_);
    gCurrentManager = saved;
    capacity_ = 0;
    tasks_ = nullptr;
    active_ = nullptr;
    free_ = nullptr;
    currentTask_ = nullptr;
    lastTaskId_ = 0;
    savedCurrent_ = nullptr;
    stackSize_ = 0;
    heap_ = nullptr;
}

uint32_t TaskManager::createTask(TaskBody body, uintptr_t argument, int32_t priority,
                                 const char* name)
{
    if (!tasks_ || !free_) {
        debugPrint("タスクのワークが不足しました。");
        return 0;
    }
    TaskRecord* t = free_;
    free_ = t->next;

    // After every task of lower or equal priority.
    TaskRecord* before = nullptr;
    TaskRecord* after = active_;
    while (after && after->priority <= priority) {
        before = after;
        after = after->next;
    }
    t->prev = before;
    t->next = after;
    if (before) before->next = t;
    else active_ = t;
    if (after) after->prev = t;

    uint32_t id = ++lastTaskId_;
    if (id == 0) id = lastTaskId_ = 1;
    if (t->state != kTaskFree) debugPrint("不正なタスク起動が発生しました。");
    t->name = name;
    t->id = id;
    t->body = body;
    t->argument = argument;
    t->priority = priority;
    t->waitCount = 0;
    t->exitHandler = nullptr;
    t->state = kTaskCreated;
    return id;
}

void TaskManager::turn(TaskRecord* t)
{
    TaskRecord* outer = currentTask_;
    currentTask_ = t;
    for (;;) {
        if (t->state == kTaskCreated || t->state == kTaskRestart) {
            t->state = kTaskWaiting;
            t->waitCount = 1;
            if (Thread::create(&taskThreadBody, reinterpret_cast<uintptr_t>(t), stackSize_, 0,
                               t->name, 0) == 0) {
                // Without a thread the turn would wait forever: the task ends.
                debugPrint("タスクのスレッドを起動できませんでした。");
                t->state = kTaskFree;
                break;
            }
        }
        if (t->state != kTaskWaiting) {
            debugPrint("不正なタスクムーブが発生しました。");
            break;
        }
        if (t->waitCount != 0 && --t->waitCount > 0) break;
        t->state = kTaskRunning;
        t->run.release();
        t->yield.wait();
        if (t->state != kTaskRestart) break;
    }
    currentTask_ = outer;
}

void TaskManager::runFrame()
{
    if (!tasks_) return;
    if (currentTask_) {
        debugPrint("不正なタスクムーブが発生しました。");
        return;
    }
    savedCurrent_ = gCurrentManager;
    gCurrentManager = this;
    TaskRecord* t = active_;
    while (t) {
        turn(t);
        TaskRecord* next = t->next;
        if (t->state == kTaskFree) {
            unlink(t);
            pushFree(t);
        }
        t = next;
    }
    gCurrentManager = savedCurrent_;
    savedCurrent_ = nullptr;
}

void TaskManager::unlink(TaskRecord* t)
{
    if (t->prev) t->prev->next = t->next;
    else active_ = t->next;
    if (t->next) t->next->prev = t->prev;
    t->prev = nullptr;
    t->next = nullptr;
}

void TaskManager::pushFree(TaskRecord* t)
{
    t->state = kTaskFree;
    t->exitHandler = nullptr;
    t->name = nullptr;
    t->next = free_;
    t->prev = nullptr;
    free_ = t;
}

bool TaskManager::kill(TaskRecord* t)
{
    switch (t->state) {
    case kTaskWaiting:
        t->state = kTaskKilled;
        t->run.release();
        t->yield.wait();
        return true;
    case kTaskCreated:
    case kTaskRestart:
        t->state = kTaskFree;  // no thread exists
        return true;
    case kTaskFree:
        return true;  // ended but still listed
    default:
        // The running task cannot be killed from outside, nor twice.
        debugPrint("不正なタスク消滅が発生しました。");
        return false;
    }
}

void TaskManager::killTask(TaskRecord* task)
{
    if (!task) return;
    bool listed = false;
    for (TaskRecord* t = active_; t; t = t->next)
        if (t == task) listed = true;
    if (!listed) return;
    if (kill(task)) {
        unlink(task);
        pushFree(task);
    }
}

void TaskManager::killTaskById(uint32_t id)
{
    if (TaskRecord* t = findTask(id)) killTask(t);
}

template <class Match>
void TaskManager::killMatching(Match match)
{
    // An exit handler may change the list, so every kill starts the search
    // again. The running task (and one being killed) cannot be killed here.
    for (;;) {
        TaskRecord* victim = nullptr;
        for (TaskRecord* t = active_; t && !victim; t = t->next) {
            if (!match(t)) continue;
            if (t->state == kTaskRunning || t->state == kTaskKilled) {
                debugPrint("不正なタスク消滅が発生しました。");
                continue;
            }
            victim = t;
        }
        if (!victim) return;
        kill(victim);
        unlink(victim);
        pushFree(victim);
    }
}

void TaskManager::killTasksByName(const char* name)
{
    if (!name) return;
    killMatching([name](const TaskRecord* t) { return t->name && ::strcasecmp(t->name, name) == 0; });
}

void TaskManager::killAllTasks()
{
    killMatching([](const TaskRecord*) { return true; });
}

TaskRecord* TaskManager::setExitHandler(uint32_t id, TaskExitHandler handler)
{
    TaskRecord* t = findTask(id);
    if (t) t->exitHandler = handler;
    return t;
}

uint32_t TaskManager::currentTaskId() const { return currentTask_ ? currentTask_->id : 0; }

TaskRecord* TaskManager::findTask(uint32_t id) const
{
    if (id == 0) return nullptr;
    for (TaskRecord* t = active_; t; t = t->next)
        if (t->id == id) return t;
    return nullptr;
}

bool TaskManager::hasTask(uint32_t id) const { return findTask(id) != nullptr; }

uint32_t TaskManager::activeCount() const
{
    uint32_t n = 0;
    for (TaskRecord* t = active_; t; t = t->next) ++n;
    return n;
}

bool TaskManager::wait(uint32_t frames)
{
    if (!currentTask_) {
        debugPrint("不正なタスク休止が発生しました。");
        return false;
    }
    currentTask_->wait(frames);
    return true;
}

bool TaskManager::restart(TaskBody body, uintptr_t argument)
{
    if (!currentTask_) {
        debugPrint("不正なタスク移譲が発生しました。");
        return false;
    }
    currentTask_->restart(body, argument);
    return true;
}

bool TaskManager::exit()
{
    if (!currentTask_) {
        debugPrint("不正なタスク終了が発生しました。");
        return false;
    }
    currentTask_->exit();
    return true;
}

}  // namespace Hw
