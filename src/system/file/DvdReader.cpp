#include "system/file/DvdReader.h"

#include "system/file/ErrorLog.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Hw::DvdReader {

namespace {

// Loader priorities 0, -1 and -2 have a queue each; anything else joins
// the nearest.
constexpr int kPriorityLevels = 3;
int levelOf(int priority) { return std::clamp(-priority, 0, kPriorityLevels - 1); }

struct Pool {
    std::mutex mutex;
    std::condition_variable work;  // readers wait for jobs
    std::condition_variable done;  // waiters wait for finished jobs
    std::condition_variable idle;  // waiters wait for an idle pool
    int idleWaiters = 0;
    std::deque<std::shared_ptr<Job>> queues[kPriorityLevels];
    size_t queued = 0;
    int waiters = 0;      // threads waiting on `done`
    std::vector<std::thread> threads;
    int running = 0;      // jobs being read
    uint64_t finished = 0;  // jobs finished so far
    bool quit = false;
    bool paused = false;
    bool held = false;  // jobs queue up without waking readers

    // At exit without a stop: the readers end before the pool goes.
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        work.notify_all();
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }
};

Pool& pool()
{
    static Pool p;
    return p;
}

void finish(Pool& p, Job& job, JobStatus status)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        job.status.store(status, std::memory_order_release);
        ++p.finished;
        wake = p.waiters > 0;
    }
    if (wake) p.done.notify_all();
}

std::shared_ptr<Job> takeNext(Pool& p)
{
    for (auto& q : p.queues) {
        if (q.empty()) continue;
        std::shared_ptr<Job> job = std::move(q.front());
        q.pop_front();
        --p.queued;
        return job;
    }
    return nullptr;
}

void readerMain()
{
    pthread_setname_np(pthread_self(), "DvdReader");
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.work.wait(lock, [&p] { return p.quit || (!p.paused && !p.held && p.queued); });
        if (p.quit) return;
        // Highest priority first; the first of equals keeps its turn.
        std::shared_ptr<Job> job = takeNext(p);
        job->status.store(JobStatus::Running, std::memory_order_release);
        ++p.running;
        lock.unlock();

        platform::ReadResult result;
        std::string why;
        if (job->stop.load(std::memory_order_acquire))
            result = platform::ReadResult::Stopped;
        else if (job->archive)
            result = platform::archiveRead(job->archive, job->path, 0, job->buffer, job->size, &job->stop, &why);
        else
            result = platform::nativeRead(job->path, 0, job->buffer, job->size, &job->stop);
        if (result == platform::ReadResult::Failed) {
            if (why.empty()) why = "cannot read the file " + job->path;
            Hw::cErrorLog::instance().error("read failed: %s", why.c_str());
        }

        lock.lock();
        --p.running;
        job->status.store(result == platform::ReadResult::Complete  ? JobStatus::Complete
                          : result == platform::ReadResult::Stopped ? JobStatus::Stopped
                                                                    : JobStatus::Failed,
                          std::memory_order_release);
        ++p.finished;
        if (p.waiters) p.done.notify_all();
        if (p.idleWaiters && p.running == 0 && (p.queued == 0 || p.paused)) p.idle.notify_all();
    }
}

}  // namespace

bool start(int threads)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.threads.empty()) return false;
    p.quit = false;
    p.paused = false;
    p.held = false;
    for (int i = 0; i < std::max(threads, 1); ++i) p.threads.emplace_back(readerMain);
    return true;
}

void stop()
{
    Pool& p = pool();
    std::vector<std::thread> threads;
    std::deque<std::shared_ptr<Job>> dropped;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.quit = true;
        while (std::shared_ptr<Job> job = takeNext(p)) dropped.push_back(std::move(job));
        threads.swap(p.threads);
    }
    p.work.notify_all();
    for (auto& job : dropped) job->stop.store(true);
    for (std::thread& t : threads) t.join();  // running reads end at their next chunk at most
    for (auto& job : dropped) finish(p, *job, JobStatus::Stopped);
}

bool isRunning()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return !p.threads.empty();
}

bool submit(const std::shared_ptr<Job>& job)
{
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.threads.empty() || p.quit) {
            job->status.store(JobStatus::Failed, std::memory_order_release);
            return false;
        }
        job->status.store(JobStatus::Pending, std::memory_order_release);
        p.queues[levelOf(job->priority)].push_back(job);
        ++p.queued;
        if (p.held) return true;
    }
    p.work.notify_one();
    return true;
}

void holdWakeups(bool hold)
{
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.held = hold;
    }
    if (!hold) p.work.notify_all();
}

void stopJob(const std::shared_ptr<Job>& job)
{
    Pool& p = pool();
    bool wasQueued = false;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        job->stop.store(true, std::memory_order_release);
        if (job->status.load(std::memory_order_acquire) == JobStatus::Pending) {
            auto& q = p.queues[levelOf(job->priority)];
            auto it = std::find(q.begin(), q.end(), job);
            if (it != q.end()) {
                q.erase(it);
                --p.queued;
                wasQueued = true;
            }
        }
    }
    if (wasQueued) finish(p, *job, JobStatus::Stopped);
}

void wait(const Job& job)
{
    Pool& p = pool();
    if (job.finished()) return;
    std::unique_lock<std::mutex> lock(p.mutex);
    ++p.waiters;
    p.done.wait(lock, [&job] { return job.finished(); });
    --p.waiters;
}

void waitForProgress(std::chrono::milliseconds timeout)
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (p.running == 0 && (p.queued == 0 || p.paused)) {
        // Nothing is being read: a short pause instead of a busy loop.
        lock.unlock();
        std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(1)));
        return;
    }
    const uint64_t seen = p.finished;
    ++p.waiters;
    p.done.wait_for(lock, timeout, [&p, seen] { return p.finished != seen; });
    --p.waiters;
}

void setPaused(bool paused)
{
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.paused = paused;
    }
    p.work.notify_all();
    p.idle.notify_all();
}

void waitIdle()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    ++p.idleWaiters;
    p.idle.wait(lock, [&p] { return p.running == 0 && (p.queued == 0 || p.paused); });
    --p.idleWaiters;
}

}  // namespace Hw::DvdReader
