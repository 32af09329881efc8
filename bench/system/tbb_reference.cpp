// The peer side of the thread benchmarks: tbb::parallel_for over the same
// chunks our worker group runs (kept apart: the peer's headers and the
// engine's heap operators do not mix in one file).
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <cstdint>

// One task per chunk, as our group runs one job per worker.
void tbbParallelForChunks(int chunks, void (*work)(int chunk, uintptr_t context), uintptr_t context)
{
    tbb::parallel_for(
        tbb::blocked_range<int>(0, chunks, 1),
        [&](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i) work(i, context);
        },
        tbb::simple_partitioner());
}
