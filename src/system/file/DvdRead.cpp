#include "system/file/DvdRead.h"

#include "platform/clock.h"
#include "system/file/DebugPrint.h"
#include "system/file/Dvd.h"
#include "system/file/DvdInternal.h"
#include "system/file/DvdReader.h"
#include "system/file/FileMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Hw {

namespace {

constexpr int kReaderThreads = 3;
constexpr size_t kLogEntrySize = 56;

struct BatchEntry {
    uint64_t key;
    cDvdRead* request;
};
static_assert(sizeof(BatchEntry) == 16);

void defaultFrameWait();
cDvdRead* DvdReadAccessNext(cDvdRead* r);

struct ReadSystem {
    // The pool "DvdReadFactory".
    cDvdRead* pool = nullptr;
    uint32_t capacity = 0;
    uint32_t nextId = 1;
    // The active list of queued, loading and stopping requests.
    cDvdRead* head = nullptr;
    cDvdRead* tail = nullptr;
    int32_t highestPriority = -1;
    bool highestStale = false;  // recomputed when next needed
    cDvdRead* gateOwner = nullptr;
    bool discTiming = false;
    bool timingMeasurement = false;
    bool serialMode = false;
    bool batching = false;
    BatchEntry* batch = nullptr;
    uint32_t batchCount = 0;
    // Recent reads.
    char log[Dvd::kReadLogEntries][kLogEntrySize] = {};
    int logNewest = 0;
    int logCountdown = 0;
    Dvd::ReadLogCallback logCallback = nullptr;
    Dvd::FrameWaitFn frameWait = defaultFrameWait;
};

ReadSystem& rs()
{
    static ReadSystem s;
    return s;
}

uint32_t nowMs() { return uint32_t(platform::clockTicks() / 1000000u); }

void defaultFrameWait()
{
    Dvd::update();
    DvdReader::waitForProgress(std::chrono::milliseconds(16));
}

void recordRead(const char* name)
{
    ReadSystem& s = rs();
    s.logNewest = (s.logNewest + 1) % Dvd::kReadLogEntries;
    const char* tail = std::strrchr(name, '/');
    if (!tail) tail = std::strrchr(name, '\\');
    tail = tail ? tail + 1 : name;
    // The log is for display only: a longer name shows its first 55 characters.
    const size_t length = std::min(std::strlen(tail), kLogEntrySize - 1);
    std::memcpy(s.log[s.logNewest], tail, length);
    s.log[s.logNewest][length] = '\0';
    s.logCountdown = 60;
}

bool gateOpen() { return !rs().discTiming && !rs().timingMeasurement && !rs().serialMode; }

// The highest priority among the active requests (-1 when none).
int32_t highestPriority()
{
    ReadSystem& s = rs();
    if (s.highestStale) {
        s.highestPriority = -1;
        for (cDvdRead* r = s.head; r; r = DvdReadAccessNext(r)) s.highestPriority = std::max(s.highestPriority, r->priority());
        s.highestStale = false;
    }
    return s.highestPriority;
}

// Whether the request may start now; makes it the gate's owner when so.
bool passGate(cDvdRead* request, bool take)
{
    ReadSystem& s = rs();
    if (gateOpen()) return true;
    if (s.gateOwner && s.gateOwner != request) return false;
    if (request->priority() < highestPriority()) return false;
    if (take) s.gateOwner = request;
    return true;
}

}  // namespace

// Reaches the request's private parts for the pool and the active list.
struct DvdReadAccess {
    static cDvdRead*& previous(cDvdRead& r) { return r.previous_; }
    static cDvdRead*& next(cDvdRead& r) { return r.next_; }
    static bool& linked(cDvdRead& r) { return r.linked_; }
    static bool& used(cDvdRead& r) { return r.used_; }
    static bool& inPool(cDvdRead& r) { return r.inPool_; }
    static bool& synchronous(cDvdRead& r) { return r.synchronous_; }
    static uint32_t& id(cDvdRead& r) { return r.id_; }
    static int32_t& countdown(cDvdRead& r) { return r.retryCountdown_; }
    static uint32_t& flags(cDvdRead& r) { return r.flags_; }
    static bool start(cDvdRead& r) { return r.start(); }
    static cDvdBinder* source(cDvdRead& r) { return r.source_; }
    static const char* retryName(cDvdRead& r) { return r.retryName_; }
    static void* retryBuffer(cDvdRead& r) { return r.retryBuffer_; }
    static uint32_t retrySize(cDvdRead& r) { return r.retrySize_; }
    static int32_t retryPriority(cDvdRead& r) { return r.retryPriority_; }
    static void clearRetry(cDvdRead& r)
    {
        r.retryBuffer_ = nullptr;
        r.retrySize_ = 0;
    }
    static void failToIdle(cDvdRead& r)
    {
        r.release();
        r.state_ = cDvdRead::kIdle;
    }
    static void waitLoader(cDvdRead& r)
    {
        if (r.loader_) DvdReader::wait(*r.loader_);
    }
    static void reset(cDvdRead& r)
    {
        r.~cDvdRead();
        new (&r) cDvdRead();
    }
};

namespace {
cDvdRead* DvdReadAccessNext(cDvdRead* r) { return DvdReadAccess::next(*r); }
}  // namespace

cDvdRead::cDvdRead() = default;

cDvdRead::~cDvdRead()
{
    if (loader_) {
        DvdReader::stopJob(loader_);
        DvdReader::wait(*loader_);
    }
    unlink();
}

int cDvdRead::loaderPriority() const
{
    if (priority_ == -1) return -2;
    if (priority_ == 1) return 0;
    return -1;
}

void cDvdRead::unlink()
{
    if (!linked_) return;
    ReadSystem& s = rs();
    (previous_ ? previous_->next_ : s.head) = next_;
    (next_ ? next_->previous_ : s.tail) = previous_;
    previous_ = next_ = nullptr;
    linked_ = false;
    if (priority_ >= s.highestPriority) s.highestStale = true;
    // The gate stays with another owner only in the disc-timing and serial modes.
    if (!((s.discTiming || s.serialMode) && s.gateOwner && s.gateOwner != this)) s.gateOwner = nullptr;
}

bool cDvdRead::issue(const char* name, void* buffer, uint32_t size, int priority)
{
    char normal[kNameSize];
    if (!Dvd::normalizeName(normal, sizeof(normal), name)) {
        debugPrint("Hw::Dvd read name too long [%s]\n", name ? name : "");
        return false;
    }
    if (state_ != kIdle || loader_) return false;
    cDvdBinder* source = Dvd::findFileSource(normal);
    if (!source) return false;
    ReadSystem& s = rs();
    source_ = source;
    std::memcpy(name_, normal, sizeof(normal));
    buffer_ = buffer;
    size_ = size;
    priority_ = priority;
    timeout_ = size / 6815 + 400;
    previous_ = s.tail;
    next_ = nullptr;
    (s.tail ? s.tail->next_ : s.head) = this;
    s.tail = this;
    linked_ = true;
    if (!s.highestStale) s.highestPriority = std::max(s.highestPriority, int32_t(priority));
    state_ = kQueued;
    if (inPool_) {
        std::memcpy(retryName_, name_, sizeof(name_));
        retryBuffer_ = buffer;
        retrySize_ = size;
        retryPriority_ = priority;
        retryCountdown_ = 0;
        flags_ = 0;
    }
    return true;
}

bool cDvdRead::start()
{
    auto job = std::make_shared<DvdReader::Job>();
    job->buffer = buffer_;
    job->size = size_;
    job->priority = loaderPriority();
    bool ok = source_ != nullptr;
    if (ok && source_->binder) {
        job->archive = source_->binder;
        job->path = name_;
    } else if (ok) {
        ok = Dvd::looseFilePath(name_, &job->path);
    }
    if (ok && source_->state == 0) ok = false;  // the archive was unbound meanwhile
    if (!ok || !DvdReader::submit(job)) {
        unlink();
        state_ = kFailed;
        return false;
    }
    loader_ = std::move(job);
    recordRead(name_);
    startTime_ = nowMs();
    state_ = kLoading;
    return true;
}

bool cDvdRead::poll()
{
    ReadSystem& s = rs();
    if (s.discTiming) {
        recordRead(name_);
        if (nowMs() - startTime_ < timeout_) return false;
    }
    switch (loader_ ? loader_->status.load() : DvdReader::JobStatus::Failed) {
    case DvdReader::JobStatus::Pending:
    case DvdReader::JobStatus::Running: return false;
    case DvdReader::JobStatus::Complete: state_ = kDone; break;
    default: state_ = kFailed; break;
    }
    unlink();
    return true;
}

void cDvdRead::pollStopping()
{
    switch (loader_ ? loader_->status.load() : DvdReader::JobStatus::Stopped) {
    case DvdReader::JobStatus::Pending:
    case DvdReader::JobStatus::Running: return;
    case DvdReader::JobStatus::Failed: state_ = kFailed; break;
    default: state_ = kStopped; break;
    }
    unlink();
}

void cDvdRead::step()
{
    for (;;) {
        switch (state_) {
        case kQueued: {
            ReadSystem& s = rs();
            if (s.batching && !synchronous_) {
                if (s.batchCount < s.capacity) {
                    uint64_t key = 0;
                    if (passGate(this, false) && source_ && source_->binder) {
                        platform::ArchiveFile info;
                        if (platform::archiveFind(source_->binder, name_, &info)) key = info.index;
                    }
                    s.batch[s.batchCount++] = BatchEntry{key, this};
                }
                return;
            }
            if (!start()) return;
            continue;  // a started request is polled at once
        }
        case kLoading: poll(); return;
        case kStopping: pollStopping(); return;
        default: return;
        }
    }
}

bool cDvdRead::cancel()
{
    switch (state_) {
    case kQueued:
        unlink();
        state_ = kStopped;
        return true;
    case kLoading:
        if (loader_) DvdReader::stopJob(loader_);
        state_ = kStopping;
        return true;
    default: return false;
    }
}

void cDvdRead::release()
{
    if (loader_) {
        // The buffer is the caller's again only once the reader let go of it.
        DvdReader::stopJob(loader_);
        DvdReader::wait(*loader_);
        loader_.reset();
    }
    unlink();
}

namespace Dvd {

namespace {

cDvdRead* createRequest(const char* name, void* buffer, uint32_t size, int priority)
{
    ReadSystem& s = rs();
    for (uint32_t i = 0; i < s.capacity; ++i) {
        cDvdRead& r = s.pool[i];
        if (DvdReadAccess::used(r)) continue;
        DvdReadAccess::reset(r);
        DvdReadAccess::inPool(r) = true;
        if (!r.issue(name, buffer, size, priority)) {
            DvdReadAccess::reset(r);
            return nullptr;
        }
        DvdReadAccess::used(r) = true;
        DvdReadAccess::id(r) = s.nextId;
        s.nextId = s.nextId == 0xFFFFFFFFu ? 1 : s.nextId + 1;
        return &r;
    }
    return nullptr;
}

void releaseRequest(cDvdRead& r)
{
    r.release();
    DvdReadAccess::clearRetry(r);
    DvdReadAccess::reset(r);
}

bool readSync(void* buffer, uint32_t size, const char* name, int priority)
{
    cDvdRead request;
    DvdReadAccess::synchronous(request) = true;
    if (!request.issue(name, buffer, size, priority)) return false;
    for (;;) {
        request.step();
        const cDvdRead::State st = request.state();
        if (st != cDvdRead::kQueued && st != cDvdRead::kLoading && st != cDvdRead::kStopping) break;
        // Wait for the reader instead of spinning.
        DvdReadAccess::waitLoader(request);
        if (rs().discTiming) platform::sleepMs(1);
    }
    const bool ok = request.state() == cDvdRead::kDone;
    request.release();
    return ok;
}

}  // namespace

bool readFile(void** outBuffer, uint32_t* outSize, const char* name, cHeap* heap, size_t alignment, int priority)
{
    if (outBuffer) *outBuffer = nullptr;
    if (outSize) *outSize = 0;
    char normal[cDvdRead::kNameSize];
    if (!outBuffer || !normalizeName(normal, sizeof(normal), name)) return false;
    const uint32_t size = findFileSize(normal);
    if (!size) return false;
    void* buffer = FileMemory::allocate(heap, size, alignment, normal);
    if (!buffer) return false;
    if (!readSync(buffer, size, normal, priority)) {
        FileMemory::release(buffer);
        return false;
    }
    *outBuffer = buffer;
    if (outSize) *outSize = size;
    return true;
}

bool readFileInto(uint32_t* outSize, void* buffer, uint32_t bufferSize, const char* name, int priority)
{
    if (outSize) *outSize = 0;
    char normal[cDvdRead::kNameSize];
    if (!buffer || !normalizeName(normal, sizeof(normal), name)) return false;
    const uint32_t size = findFileSize(normal);
    if (!size || size > bufferSize) return false;
    if (!readSync(buffer, size, normal, priority)) return false;
    if (outSize) *outSize = size;
    return true;
}

uint32_t readFileAsync(void** outBuffer, uint32_t* outSize, const char* name, cHeap* heap, size_t alignment,
                       int priority)
{
    if (outBuffer) *outBuffer = nullptr;
    if (outSize) *outSize = 0;
    char normal[cDvdRead::kNameSize];
    if (!outBuffer || !normalizeName(normal, sizeof(normal), name)) return 0;
    const uint32_t size = findFileSize(normal);
    if (!size) return 0;
    void* buffer = FileMemory::allocate(heap, size, alignment, normal);
    if (!buffer) return 0;
    cDvdRead* request = createRequest(normal, buffer, size, priority);
    if (!request) {
        FileMemory::release(buffer);
        return 0;
    }
    *outBuffer = buffer;
    if (outSize) *outSize = size;
    return request->id();
}

bool readFileAsyncAndWait(void** outBuffer, uint32_t* outSize, const char* name, cHeap* heap, size_t alignment,
                          int priority)
{
    const uint32_t id = readFileAsync(outBuffer, outSize, name, heap, alignment, priority);
    if (!id) return false;
    waitRead(id);
    return true;
}

uint32_t readFileIntoAsync(uint32_t* outSize, void* buffer, uint32_t bufferSize, const char* name, int priority)
{
    if (outSize) *outSize = 0;
    char normal[cDvdRead::kNameSize];
    if (!buffer || !normalizeName(normal, sizeof(normal), name)) return 0;
    const uint32_t size = findFileSize(normal);
    if (!size || size > bufferSize) return 0;
    cDvdRead* request = createRequest(normal, buffer, size, priority);
    if (!request) return 0;
    if (outSize) *outSize = size;
    return request->id();
}

bool readFileIntoAsyncAndWait(uint32_t* outSize, void* buffer, uint32_t bufferSize, const char* name, int priority)
{
    const uint32_t id = readFileIntoAsync(outSize, buffer, bufferSize, name, priority);
    if (!id) return false;
    waitRead(id);
    return true;
}

cDvdRead* findRead(uint32_t id)
{
    ReadSystem& s = rs();
    if (id == 0) return nullptr;
    for (uint32_t i = 0; i < s.capacity; ++i)
        if (DvdReadAccess::used(s.pool[i]) && s.pool[i].id() == id) return &s.pool[i];
    return nullptr;
}

bool isReading(uint32_t id) { return findRead(id) != nullptr; }

void waitRead(uint32_t id)
{
    while (findRead(id)) rs().frameWait();
}

bool cancelRead(uint32_t id)
{
    cDvdRead* r = findRead(id);
    if (!r) return false;
    const bool result = r->cancel();
    DvdReadAccess::flags(*r) |= 1u;
    DvdReadAccess::countdown(*r) = 0;
    return result || r->state() == cDvdRead::kIdle;
}

bool hasFreeRequest()
{
    ReadSystem& s = rs();
    for (uint32_t i = 0; i < s.capacity; ++i)
        if (!DvdReadAccess::used(s.pool[i])) return true;
    return false;
}

uint32_t activeRequestCount()
{
    uint32_t n = 0;
    for (cDvdRead* r = rs().head; r; r = DvdReadAccess::next(*r)) ++n;
    return n;
}

void update()
{
    ReadSystem& s = rs();
    if (!s.pool) return;
    s.batching = true;
    s.batchCount = 0;
    for (uint32_t i = 0; i < s.capacity; ++i) {
        cDvdRead& r = s.pool[i];
        if (!DvdReadAccess::used(r)) continue;
        int32_t& countdown = DvdReadAccess::countdown(r);
        if (countdown > 0) {
            if (--countdown <= 0) {
                countdown = 0;
                if (!r.issue(DvdReadAccess::retryName(r), DvdReadAccess::retryBuffer(r), DvdReadAccess::retrySize(r),
                             DvdReadAccess::retryPriority(r)))
                    countdown = cDvdRead::kRetryFrames;
            }
        } else {
            r.step();
            if (r.state() == cDvdRead::kFailed) {
                DvdReadAccess::failToIdle(r);
                if (!r.isCancelled()) countdown = cDvdRead::kRetryFrames;
            }
        }
        const cDvdRead::State st = r.state();
        if (countdown > 0 || st == cDvdRead::kQueued || st == cDvdRead::kLoading || st == cDvdRead::kStopping)
            continue;
        releaseRequest(r);
    }

    // Start what became ready, front to back within each archive; equal keys
    // keep their order.
    std::stable_sort(s.batch, s.batch + s.batchCount,
                     [](const BatchEntry& a, const BatchEntry& b) { return a.key < b.key; });
    DvdReader::holdWakeups(true);
    for (uint32_t i = 0; i < s.batchCount; ++i) {
        cDvdRead* r = s.batch[i].request;
        if (r->state() != cDvdRead::kQueued) continue;
        if (DvdReadAccess::synchronous(*r) || passGate(r, true)) DvdReadAccess::start(*r);
    }
    DvdReader::holdWakeups(false);
    s.batchCount = 0;
    s.batching = false;
}

void setFrameWait(FrameWaitFn wait) { rs().frameWait = wait ? wait : defaultFrameWait; }
void setDiscTiming(bool on) { rs().discTiming = on; }
void setTimingMeasurement(bool on) { rs().timingMeasurement = on; }
void setSerialMode(bool on) { rs().serialMode = on; }

const char* getLastRead() { return rs().log[rs().logNewest]; }

const char* readLogEntry(int back)
{
    ReadSystem& s = rs();
    if (back < 0 || back >= kReadLogEntries) return nullptr;
    const char* entry = s.log[(s.logNewest - back + kReadLogEntries) % kReadLogEntries];
    return *entry ? entry : nullptr;
}

void setReadLogCallback(ReadLogCallback callback) { rs().logCallback = callback; }

void tickReadLog()
{
    ReadSystem& s = rs();
    if (s.logCountdown <= 0) return;
    if (s.logCallback) s.logCallback(getLastRead());
    --s.logCountdown;
}

void drawReadLog(int count)
{
    for (int i = 0; i < std::min(count, kReadLogEntries); ++i) {
        const char* entry = readLogEntry(i);
        if (!entry) break;
        debugPrintInfo("%s\n", entry);  // the debug draw draws nothing
    }
}

void setNextRequestId(uint32_t id) { rs().nextId = id ? id : 1; }
void pauseReaders(bool paused) { DvdReader::setPaused(paused); }
void waitForReaders() { DvdReader::waitIdle(); }

namespace detail {

bool startReads(cHeap* heap, uint32_t requestCapacity)
{
    ReadSystem& s = rs();
    if (s.pool || requestCapacity == 0) return false;
    void* block = FileMemory::allocate(heap, sizeof(cDvdRead) * size_t(requestCapacity), alignof(cDvdRead),
                                       "DvdReadFactory");
    void* batch = FileMemory::allocate(heap, sizeof(BatchEntry) * size_t(requestCapacity), 16, "DvdReadBatch");
    if (!block || !batch || !DvdReader::start(kReaderThreads)) {
        FileMemory::release(block);
        FileMemory::release(batch);
        return false;
    }
    s.pool = static_cast<cDvdRead*>(block);
    for (uint32_t i = 0; i < requestCapacity; ++i) new (&s.pool[i]) cDvdRead();
    s.capacity = requestCapacity;
    s.batch = static_cast<BatchEntry*>(batch);
    s.batchCount = 0;
    s.nextId = 1;
    s.head = s.tail = nullptr;
    s.highestPriority = -1;
    s.highestStale = false;
    s.gateOwner = nullptr;
    s.discTiming = s.timingMeasurement = s.serialMode = false;
    s.batching = false;
    return true;
}

void stopReads()
{
    ReadSystem& s = rs();
    if (!s.pool) return;
    for (uint32_t i = 0; i < s.capacity; ++i) s.pool[i].~cDvdRead();  // stops and waits for each read
    FileMemory::release(s.pool);
    FileMemory::release(s.batch);
    DvdReader::stop();
    s.pool = nullptr;
    s.batch = nullptr;
    s.capacity = 0;
    s.head = s.tail = nullptr;
    s.gateOwner = nullptr;
}

}  // namespace detail
}  // namespace Dvd
}  // namespace Hw
