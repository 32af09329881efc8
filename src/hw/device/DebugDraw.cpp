#include "hw/device/DebugDraw.h"

#include <atomic>

namespace Hw {

namespace {
std::atomic<DebugDrawHook> gHook{nullptr};

void record(const char* name)
{
    if (DebugDrawHook hook = gHook.load(std::memory_order_acquire)) hook(name);
}
}  // namespace

void setDebugDrawHook(DebugDrawHook hook) { gHook.store(hook, std::memory_order_release); }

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
