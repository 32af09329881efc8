#pragma once
// Between the file layer's binding half and its read half.
#include <cstdint>

namespace Hw {
class cHeap;
namespace Dvd::detail {

// The read system's start-up and shut-down, run by initialize and finalize.
bool startReads(cHeap* heap, uint32_t requestCapacity);
void stopReads();

}  // namespace Dvd::detail
}  // namespace Hw
