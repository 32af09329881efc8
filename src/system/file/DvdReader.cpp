#include "system/file/DvdReader.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Hw::DvdReader {

namespace {

struct Pool {
    std::mutex mutex;
    std::condition_variable work;  // readers wait for jobs
    std::condition_variable done;  // waiters wait for finished jobs
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<std::thread> threads;
    int running = 0;      // jobs being read
    uint64_t finished = 0;  // jobs finished so far
    bool quit = false;
    bool paused = false;
};

Pool& pool()
{
    static Pool p;
    return p;
}

void finish(Pool& p, Job& job, JobStatus status)
{
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        job.status.store(status, std::memory_order_release);
        ++p.finished;
    }
    p.done.notify_all();
}

void readerMain()
{
    pthread_setname_np(pthread_self(), "DvdReader");
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    for (;;) {
        p.work.wait(lock, [&p] { return p.quit || (!p.paused && !p.queue.empty()); });
        if (p.quit) return;
        // Highest priority first; the first of equals keeps its turn.
        auto best = p.queue.begin();
        for (auto it = p.queue.begin(); it != p.queue.end(); ++it)
            if ((*it)->priority > (*best)->priority) best = it;
        std::shared_ptr<Job> job = *best;
        p.queue.erase(best);
        job->status.store(JobStatus::Running, std::memory_order_release);
        ++p.running;
        lock.unlock();

        platform::ReadResult result;
        if (job->stop.load(std::memory_order_acquire))
            result = platform::ReadResult::Stopped;
        else if (job->archive)
            result = platform::archiveRead(job->archive, job->path, 0, job->buffer, job->size, &job->stop);
        else
            result = platform::nativeRead(job->path, 0, job->buffer, job->size, &job->stop);

        lock.lock();
        --p.running;
        job->status.store(result == platform::ReadResult::Complete  ? JobStatus::Complete
                          : result == platform::ReadResult::Stopped ? JobStatus::Stopped
                                                                    : JobStatus::Failed,
                          std::memory_order_release);
        ++p.finished;
        p.done.notify_all();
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
        dropped.swap(p.queue);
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
        p.queue.push_back(job);
    }
    p.work.notify_one();
    return true;
}

void stopJob(const std::shared_ptr<Job>& job)
{
    Pool& p = pool();
    bool wasQueued = false;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        job->stop.store(true, std::memory_order_release);
        auto it = std::find(p.queue.begin(), p.queue.end(), job);
        if (it != p.queue.end()) {
            p.queue.erase(it);
            wasQueued = true;
        }
    }
    if (wasQueued) finish(p, *job, JobStatus::Stopped);
}

void wait(const Job& job)
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.done.wait(lock, [&job] { return job.finished(); });
}

void waitForProgress(std::chrono::milliseconds timeout)
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    if (p.running == 0 && (p.queue.empty() || p.paused)) {
        // Nothing is being read: a short pause instead of a busy loop.
        lock.unlock();
        std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(1)));
        return;
    }
    const uint64_t seen = p.finished;
    p.done.wait_for(lock, timeout, [&p, seen] { return p.finished != seen; });
}

void setPaused(bool paused)
{
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.paused = paused;
    }
    p.work.notify_all();
}

void waitIdle()
{
    Pool& p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.done.wait(lock, [&p] { return p.running == 0 && (p.queue.empty() || p.paused); });
}

}  // namespace Hw::DvdReader
