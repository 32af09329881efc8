// The peer measurement for the thread benchmarks: tbb::parallel_invoke of
// five empty functions.
#include <tbb/parallel_invoke.h>

#include <chrono>
#include <thread>

namespace {
void empty() {}
}  // namespace

void runTbbParallelInvokeFiveEmpty() { tbb::parallel_invoke(empty, empty, empty, empty, empty); }

// Nanoseconds per call, measured once per run with warm workers.
double tbbReferenceNs()
{
    static const double ns = [] {
        for (int i = 0; i < 20000; ++i) runTbbParallelInvokeFiveEmpty();
        constexpr int kRounds = 200000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) runTbbParallelInvokeFiveEmpty();
        const auto end = std::chrono::steady_clock::now();
        // Let the peer's workers go idle before our own threads are measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::chrono::duration<double, std::nano>(end - start).count() / kRounds;
    }();
    return ns;
}
