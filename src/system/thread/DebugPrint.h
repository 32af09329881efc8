#pragma once
// The engine's diagnostic sink for the thread, task and job layers. Its body
// is empty: the texts are documentation of what went wrong, and no behaviour
// depends on them.
namespace Hw::detail {

inline void debugPrint(const char* /*format*/, ...) {}

}  // namespace Hw::detail
