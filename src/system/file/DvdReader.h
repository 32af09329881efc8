#pragma once
// The file layer's loader: a small pool of reader threads that read whole
// files (or byte ranges) from a mounted archive or from disk into the
// caller's buffer. Jobs with a higher loader priority are taken first, jobs
// of equal priority in the order they were submitted. A job can be stopped:
// one not yet taken ends at once, a running one at its next chunk.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/archive.h"

namespace Hw::DvdReader {

enum class JobStatus : int { Pending, Running, Complete, Stopped, Failed };

struct Job {
    platform::ArchiveId archive = 0;  // 0: `path` is a file on disk
    std::string path;                 // entry name or system path
    void* buffer = nullptr;
    uint64_t size = 0;
    int priority = 0;                 // loader priority: 0 normal, -1 below normal, -2 lowest
    std::atomic<JobStatus> status{JobStatus::Pending};
    std::atomic<bool> stop{false};

    bool finished() const
    {
        const JobStatus s = status.load(std::memory_order_acquire);
        return s == JobStatus::Complete || s == JobStatus::Stopped || s == JobStatus::Failed;
    }
};

// Starts `threads` reader threads ("DvdReader"); false when already running.
bool start(int threads);
// Stops every job, waits for the running ones and ends the threads.
void stop();
bool isRunning();

// Queues a job; false when the pool is not running (the job then fails).
bool submit(const std::shared_ptr<Job>& job);
// While held, submitted jobs wait in the queue without waking a reader;
// releasing wakes the readers for all of them at once (a frame's batch).
void holdWakeups(bool hold);
// Asks a job to stop.
void stopJob(const std::shared_ptr<Job>& job);
// Blocks until the job has finished.
void wait(const Job& job);
// Blocks until some job finishes or the time runs out; with nothing queued
// or running, pauses briefly (at most 1 ms) instead.
void waitForProgress(std::chrono::milliseconds timeout);

// Test hooks: hold the readers (queued jobs stay pending), and wait until no
// job is queued or running.
void setPaused(bool paused);
void waitIdle();

}  // namespace Hw::DvdReader
