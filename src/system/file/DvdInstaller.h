#pragma once
// The installer: copies a file out of a bound archive (or a loose file) to a
// path on disk, in pieces the size of its work buffer, on a thread of its
// own. The target is replaced atomically when the copy completes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace Hw {
class cHeap;
struct cDvdBinder;

class cDvdInstaller {
public:
    enum Status { kStop = 0, kBusy = 1, kComplete = 2, kError = 3 };

    cDvdInstaller() = default;
    ~cDvdInstaller() { destroy(); }
    cDvdInstaller(const cDvdInstaller&) = delete;
    cDvdInstaller& operator=(const cDvdInstaller&) = delete;

    // Allocates a zeroed work buffer of `workSize` bytes from `heap`.
    bool create(size_t workSize, cHeap* heap);
    // Stops a running copy and frees the work buffer.
    void destroy();

    // Starts copying `sourcePath` (a name in `source`'s archive, or a loose
    // file when `source` is null or the loose-file record) to the system path
    // `destinationPath`. True when started.
    bool copy(const cDvdBinder* source, const char* sourcePath, const char* destinationPath);
    // Copies and waits for the end; true when complete.
    bool copyAndWait(const cDvdBinder* source, const char* sourcePath, const char* destinationPath);

    Status status() const { return status_.load(); }
    bool isNotBusy() const { return status() != kBusy; }
    bool isComplete() const { return status() == kComplete; }
    void stop();
    // Fraction copied, 0 to 1.
    float progress() const;

private:
    void join();

    void* work_ = nullptr;
    size_t workSize_ = 0;
    std::thread thread_;
    std::atomic<Status> status_{kStop};
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> done_{0};
    uint64_t total_ = 0;
};

}  // namespace Hw
