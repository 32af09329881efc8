#pragma once
// One running instance per user: an advisory lock on a file in the runtime
// folder, held for the life of the process.
#include <string>

namespace platform {

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock named `name` in the runtime folder. False when another
    // process holds it (anotherInstance() then reports true) or the lock file
    // cannot be opened.
    bool acquire(const std::string& name);
    void release();
    bool held() const { return fd_ >= 0; }
    bool anotherInstance() const { return another_; }

private:
    int fd_ = -1;
    bool another_ = false;
};

}  // namespace platform
