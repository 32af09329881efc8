#pragma once
// The engine's two debug print channels, information and error. They take a
// printf-style format and print nothing in this program. The error channel
// is the one the heaps report through.
#include "system/mem/Heap.h"

namespace Hw {

[[gnu::format(printf, 1, 2)]] void debugPrint(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void debugPrintInfo(const char* format, ...);

}  // namespace Hw
