// The peer of the ordering-table benchmark: tbb::parallel_sort on a fixed
// number of threads. A file of its own, since TBB's headers do not mix with
// the heap family's placement forms of operator new.
#include <oneapi/tbb/parallel_sort.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdint>

void tbbParallelSort(uint64_t* first, uint64_t* last, int threads)
{
    static tbb::task_arena arena(threads);
    arena.execute([&] { tbb::parallel_sort(first, last); });
}
