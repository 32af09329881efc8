#include "hw/device/DebugDraw.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
std::mutex gMutex;
std::vector<std::string> gCalls;
void recordCall(const char* name)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.emplace_back(name);
}
}  // namespace

TEST(DebugDraw, StubsDoNothingButTellTheHook)
{
    gCalls.clear();
    Hw::frameHookA();  // no hook: nothing recorded
    Hw::setDebugDrawHook(&recordCall);
    const float point[3] = {1, 2, 3};
    Hw::debugDrawStub6(1, 2, 3, 4, 5, 6);
    Hw::debugDrawStubColor(0xFF00FF00u);
    Hw::debugDrawStubPoint(point, 0);
    Hw::debugStubA();
    Hw::debugStubB();
    EXPECT_EQ(Hw::debugStubReturnZero(), 0u);
    Hw::frameHookA();
    Hw::frameHookB();
    std::thread other([] { Hw::drawHook(0, 0); });
    other.join();
    Hw::setDebugDrawHook(nullptr);
    Hw::debugStubA();
    const std::vector<std::string> want = {"debugDrawStub6", "debugDrawStubColor", "debugDrawStubPoint",
                                           "debugStubA",     "debugStubB",         "debugStubReturnZero",
                                           "frameHookA",     "frameHookB",         "drawHook"};
    EXPECT_EQ(gCalls, want);
}
