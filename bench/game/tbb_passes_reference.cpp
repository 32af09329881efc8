// The peer side of the update-pass benchmark: tbb::parallel_for over the
// same actors (kept apart: the peer's headers and the engine's heap
// operators do not mix in one file).
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstdint>

void tbbParallelForActors(int count, void (*work)(int index, uintptr_t context), uintptr_t context)
{
    tbb::parallel_for(tbb::blocked_range<int>(0, count), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i != r.end(); ++i) work(i, context);
    });
}
