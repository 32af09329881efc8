#pragma once
// Asynchronous read requests. Every whole-file read of the game goes through
// a read request: the file's name, the destination buffer and size, and a
// priority. Pool requests advance once per frame in Hw::Dvd::update; those
// that become ready in the same frame start in the order of their position
// in the archive. A failed asynchronous read is retried every 60 frames
// until it succeeds or is cancelled. Reads run on the reader threads; the
// interface itself belongs to the main thread (it takes no locks).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Hw {
class cHeap;
struct cDvdBinder;
namespace DvdReader {
struct Job;
}

class cDvdRead {
public:
    enum State : uint32_t { kIdle = 0, kQueued, kLoading, kDone, kStopping, kStopped, kFailed };
    static constexpr size_t kNameSize = 64;  // 63 characters and the NUL
    static constexpr int kRetryFrames = 60;

    cDvdRead();
    ~cDvdRead();
    cDvdRead(const cDvdRead&) = delete;
    cDvdRead& operator=(const cDvdRead&) = delete;

    // Queues the read of `size` bytes of the file into `buffer`. False when
    // the request is busy, the name does not fit (it is refused, not cut), or
    // no bound source holds the file.
    bool issue(const char* name, void* buffer, uint32_t size, int priority);
    // Advances the request as far as it can go now.
    void step();
    // Stops a queued or loading request; false when there was nothing to stop.
    bool cancel();
    // Drops the loader and leaves the active list.
    void release();

    State state() const { return state_; }
    uint32_t id() const { return id_; }
    const char* name() const { return name_; }
    int priority() const { return priority_; }
    // The loader priority the request's priority maps to: -1 lowest (-2),
    // 1 normal (0), anything else below normal (-1).
    int loaderPriority() const;
    uint32_t timeoutMs() const { return timeout_; }
    uint32_t retryCountdown() const { return retryCountdown_; }
    bool isCancelled() const { return flags_ & 1u; }

private:
    friend struct DvdReadAccess;
    bool start();
    bool poll();
    void pollStopping();
    void unlink();

    State state_ = kIdle;
    cDvdBinder* source_ = nullptr;
    std::shared_ptr<DvdReader::Job> loader_;
    char name_[kNameSize] = {};
    uint32_t timeout_ = 0;
    uint32_t startTime_ = 0;
    void* buffer_ = nullptr;
    uint32_t size_ = 0;
    int32_t priority_ = 0;
    bool synchronous_ = false;
    cDvdRead* previous_ = nullptr;
    cDvdRead* next_ = nullptr;
    bool linked_ = false;
    char retryName_[kNameSize] = {};
    void* retryBuffer_ = nullptr;
    uint32_t retrySize_ = 0;
    uint32_t id_ = 0;
    int32_t retryCountdown_ = 0;
    uint32_t flags_ = 0;  // bit 0: cancelled
    int32_t retryPriority_ = 0;
    bool inPool_ = false;
    bool used_ = false;
};

namespace Dvd {

// Synchronous reads: 1 on success. The request lives on the caller's stack,
// starts at once (past the gate) and is waited for.
bool readFile(void** outBuffer, uint32_t* outSize, const char* name, cHeap* heap, size_t alignment, int priority);
bool readFileInto(uint32_t* outSize, void* buffer, uint32_t bufferSize, const char* name, int priority);

// Asynchronous reads: the request id, or 0. Buffers are allocated at once
// and filled by the read; on failure they are freed and the outputs cleared.
uint32_t readFileAsync(void** outBuffer, uint32_t* outSize, const char* name, cHeap* heap, size_t alignment,
                       int priority);
bool readFileAsyncAndWait(void** outBuffer, uint32_t* outSize, const char* name, cHeap* heap, size_t alignment,
                          int priority);
uint32_t readFileIntoAsync(uint32_t* outSize, void* buffer, uint32_t bufferSize, const char* name, int priority);
bool readFileIntoAsyncAndWait(uint32_t* outSize, void* buffer, uint32_t bufferSize, const char* name, int priority);

// True while a pool request with that id exists (queued, loading, stopping
// or waiting for a retry).
bool isReading(uint32_t id);
// Waits frame by frame while the request exists.
void waitRead(uint32_t id);
// Cancels the request and marks it never to be retried; false when no such id.
bool cancelRead(uint32_t id);
cDvdRead* findRead(uint32_t id);
bool hasFreeRequest();
uint32_t activeRequestCount();

// Once per frame on the main thread, at the end of the frame: retries,
// advances every pool request, then starts the requests that became ready
// in archive order.
void update();

// What waiting one frame means for waitRead and the ...AndWait forms. The
// default runs update itself and waits for the readers' next progress (up to
// a frame's time); a task system installs its own frame wait. Null restores
// the default.
using FrameWaitFn = void (*)();
void setFrameWait(FrameWaitFn wait);

// Modes of the start gate.
void setDiscTiming(bool on);
void setTimingMeasurement(bool on);
void setSerialMode(bool on);

// Recent reads: the last 256 file names started (the part after the last
// separator, up to 55 characters).
inline constexpr int kReadLogEntries = 256;
const char* getLastRead();
const char* readLogEntry(int back);  // 0 newest; null when empty or out of range
using ReadLogCallback = void (*)(const char* name);
void setReadLogCallback(ReadLogCallback callback);
// Once per frame: hands the newest entry to the callback while the 60-frame
// display countdown runs.
void tickReadLog();
// Hands up to `count` entries, newest first, to the debug draw (which draws nothing).
void drawReadLog(int count);

// Test hooks.
void setNextRequestId(uint32_t id);
void pauseReaders(bool paused);
void waitForReaders();

}  // namespace Dvd
}  // namespace Hw
