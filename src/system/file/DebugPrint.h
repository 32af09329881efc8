#pragma once
// The engine's two debug print channels, information and error. They take a
// printf-style format and print nothing in this program.

[[gnu::format(printf, 1, 2)]] inline void debugPrintInfo(const char*, ...) {}
[[gnu::format(printf, 1, 2)]] inline void debugPrint(const char*, ...) {}
