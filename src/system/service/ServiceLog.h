#pragma once
// Error reports of the save and platform services. They go to standard
// error until the engine's error log takes them.
#include <cstdarg>
#include <cstdio>

namespace ServiceLog {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("qtx: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

// The engine's debug output: an empty routine.
inline void debugPrint(const char*) {}

}  // namespace ServiceLog
