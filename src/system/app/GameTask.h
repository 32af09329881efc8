#pragma once
// The game task: the first task of the task manager, stepped once per frame.
#include <cstdint>

namespace GameTask {
// The task body. Runs until clean-up sets shuttingDown.
void body(uintptr_t argument);
// Turns the task has run since start-up.
uint64_t turns();
}  // namespace GameTask
