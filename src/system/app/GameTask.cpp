#include "system/app/GameTask.h"

#include "system/app/Application.h"
#include "system/task/TaskManager.h"

#include <atomic>

namespace GameTask {

namespace {
std::atomic<uint64_t> gTurns{0};
}

void body(uintptr_t)
{
    while (!shuttingDown) {
        gTurns.fetch_add(1, std::memory_order_relaxed);
        Hw::Task::wait(1);
    }
}

uint64_t turns() { return gTurns.load(std::memory_order_relaxed); }

}  // namespace GameTask
