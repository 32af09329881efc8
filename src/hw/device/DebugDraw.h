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

// Debug text and shapes in screen pixels: a formatted text at (x, y) with a
// text size, or with a character cell; a line and a box between two points;
// the debug text layer's one float setting.
[[gnu::format(printf, 5, 6)]] void debugPrint(float x, float y, float size, uint32_t colour, const char* format, ...);
[[gnu::format(printf, 6, 7)]] void debugPrintCell(float x, float y, float cellWidth, float cellHeight,
                                                  uint32_t colour, const char* format, ...);
void debugLine(float x0, float y0, float x1, float y1, uint32_t colour);
void debugBox(float x0, float y0, float x1, float y1, uint32_t colour);
void debugSetTextFloat(float value);

// What those five were given, for a second recording hook: the formatted
// text is made only while this hook is installed.
struct DebugDrawCall {
    const char* name = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // position; the end of lines and boxes
    float size = 0;                       // text size
    float cellWidth = 0, cellHeight = 0;  // character cell
    uint32_t colour = 0;
    float value = 0;            // the text layer's setting
    const char* text = nullptr;  // the formatted text
};
using DebugDrawCallHook = void (*)(const DebugDrawCall& call);
void setDebugDrawCallHook(DebugDrawCallHook hook);

// Puts the five into the library's debug-drawing table, through which the
// library's overlays draw (the library sits below this layer).
void installDebugDrawHooks();

// Timing markers around the main loop's steps, and the marker of the draw
// submission.
void frameHookA();
void frameHookB();
void drawHook(uint32_t a, uint32_t b);

}  // namespace Hw
