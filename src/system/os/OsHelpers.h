#pragma once
// Small operating-system helpers: running a program to its end, paths beside
// the executable, path separators, system events and fixed platform settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Hw {

// Runs the command line as a new process and waits for it to end, however it
// ends (exit code 259 included). The line is split into arguments at spaces,
// double quotes grouping; no shell interprets it. True when it ran.
bool runProcess(const char* commandLine);
// The argument split used by runProcess.
std::vector<std::string> splitCommandLine(const char* commandLine);

// Copies `name` into `out` (at most size - 1 characters and a terminator);
// a relative name gets the executable's folder in front. A null name is "".
void makeExePath(char* out, size_t size, const char* name);

// Copies `text` and turns every '/' into '\', except in a leading "\\" pair
// of a network path. Texts shorter than two characters are copied unchanged.
void normalizePath(char* out, size_t size, const char* text);

// The platform never reports a system event.
uint32_t getSystemEvents(uint32_t mask);

// Fixed platform settings, set by the window layer's start-up.
struct PlatformSettings {
    uint32_t language = 1;
    uint32_t decideButtonSwap = 0;  // 0: A decides, B cancels
    uint32_t vibrationSupported = 1;
    uint32_t fourth = 1;
};
PlatformSettings& platformSettings();
void resetPlatformSettings();

}  // namespace Hw
