#pragma once
// Starting processes: the relaunch of the program's own executable and
// running an external program to its end.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts `path` with `args` (not including argv[0]) in the current environment
// and folder, without waiting. True when the process was started.
using ProcessSpawner = std::function<bool(const std::string& path, const std::vector<std::string>& args)>;
bool spawnProcess(const std::string& path, const std::vector<std::string>& args);

// Replaces the spawner used by spawnDetached (tests); an empty one restores the real one.
void setProcessSpawner(ProcessSpawner spawner);
bool spawnDetached(const std::string& path, const std::vector<std::string>& args);

// Runs argv[0] (searched on PATH) with the rest as its arguments, no shell in
// between, and waits for it to end. Returns the exit status (128 + signal when
// it was killed), or -1 when it could not start.
int runAndWait(const std::vector<std::string>& argv);

}  // namespace platform
