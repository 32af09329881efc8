#include "hw/device/DebugDraw.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "lib/debug/DebugDrawHooks.h"

namespace Hw {

namespace {
std::atomic<DebugDrawHook> gHook{nullptr};
std::atomic<DebugDrawCallHook> gCallHook{nullptr};

void record(const char* name)
{
    if (DebugDrawHook hook = gHook.load(std::memory_order_acquire)) hook(name);
}
}  // namespace

void setDebugDrawHook(DebugDrawHook hook) { gHook.store(hook, std::memory_order_release); }
void setDebugDrawCallHook(DebugDrawCallHook hook) { gCallHook.store(hook, std::memory_order_release); }

namespace {
void recordCall(const DebugDrawCall& call)
{
    record(call.name);
    if (DebugDrawCallHook hook = gCallHook.load(std::memory_order_acquire)) hook(call);
}

void recordText(const char* name, float x, float y, float size, float cellWidth, float cellHeight, uint32_t colour,
                const char* format, va_list args)
{
    record(name);
    DebugDrawCallHook hook = gCallHook.load(std::memory_order_acquire);
    if (hook == nullptr) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    DebugDrawCall call;
    call.name = name;
    call.x0 = x;
    call.y0 = y;
    call.size = size;
    call.cellWidth = cellWidth;
    call.cellHeight = cellHeight;
    call.colour = colour;
    call.text = text;
    hook(call);
}
}  // namespace

void debugPrint(float x, float y, float size, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    recordText("debugPrint", x, y, size, 0, 0, colour, format, args);
    va_end(args);
}

void debugPrintCell(float x, float y, float cellWidth, float cellHeight, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    recordText("debugPrintCell", x, y, 0, cellWidth, cellHeight, colour, format, args);
    va_end(args);
}

void debugLine(float x0, float y0, float x1, float y1, uint32_t colour)
{
    DebugDrawCall call{"debugLine", x0, y0, x1, y1};
    call.colour = colour;
    recordCall(call);
}

void debugBox(float x0, float y0, float x1, float y1, uint32_t colour)
{
    DebugDrawCall call{"debugBox", x0, y0, x1, y1};
    call.colour = colour;
    recordCall(call);
}

void debugSetTextFloat(float value)
{
    DebugDrawCall call;
    call.name = "debugSetTextFloat";
    call.value = value;
    recordCall(call);
}

void installDebugDrawHooks()
{
    lib::DebugDrawHooks hooks;
    hooks.print = &debugPrint;
    hooks.printCell = &debugPrintCell;
    hooks.line = &debugLine;
    hooks.box = &debugBox;
    hooks.setTextFloat = &debugSetTextFloat;
    lib::setDebugDrawHooks(hooks);
}

void debugDrawStub6(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { record("debugDrawStub6"); }
void debugDrawStubColor(uint32_t) { record("debugDrawStubColor"); }
void debugDrawStubPoint(const float*, uint32_t) { record("debugDrawStubPoint"); }
void debugStubA() { record("debugStubA"); }
void debugStubB() { record("debugStubB"); }
uint32_t debugStubReturnZero()
{
    record("debugStubReturnZero");
    return 0;
}

void frameHookA() { record("frameHookA"); }
void frameHookB() { record("frameHookB"); }
void drawHook(uint32_t, uint32_t) { record("drawHook"); }

}  // namespace Hw
