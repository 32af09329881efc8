#include "platform/process.h"

#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {
std::mutex gSpawnerLock;
ProcessSpawner gSpawner;

std::vector<char*> makeArgv(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}
}  // namespace

bool spawnProcess(const std::string& path, const std::vector<std::string>& args)
{
    std::vector<char*> argv = makeArgv(path, args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

void setProcessSpawner(ProcessSpawner spawner)
{
    std::lock_guard<std::mutex> lock(gSpawnerLock);
    gSpawner = std::move(spawner);
}

bool spawnDetached(const std::string& path, const std::vector<std::string>& args)
{
    ProcessSpawner spawner;
    {
        std::lock_guard<std::mutex> lock(gSpawnerLock);
        spawner = gSpawner;
    }
    if (spawner) return spawner(path, args);
    return spawnProcess(path, args);
}

int runAndWait(const std::vector<std::string>& args)
{
    if (args.empty() || args[0].empty()) return -1;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    std::vector<char*> argv = makeArgv(args[0], rest);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace platform
