#pragma once
// The debug-drawing and timing entry points that the program calls: in this
// program they draw and time nothing. The ones that return a value return 0.
// A recording hook lets tests see which were called; it may be installed
// from any thread and is called on the thread that made the call.
#include <cstdint>

namespace Hw {

// Called with the entry point's name on every call while installed.
using DebugDrawHook = void (*)(const char* name);
void setDebugDrawHook(DebugDrawHook hook);

// Debug drawing.
void debugDrawStub6(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f);
void debugDrawStubColor(uint32_t colour);
void debugDrawStubPoint(const float* point, uint32_t colour);
void debugStubA();
void debugStubB();
uint32_t debugStubReturnZero();

// Timing markers around the main loop's steps, and the marker of the draw
// submission.
void frameHookA();
void frameHookB();
void drawHook(uint32_t a, uint32_t b);

}  // namespace Hw
