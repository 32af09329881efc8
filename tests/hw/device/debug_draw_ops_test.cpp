#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/device/DebugDraw.h"
#include "lib/debug/DebugDrawHooks.h"

namespace {
std::vector<Hw::DebugDrawCall> gCalls;
std::vector<std::string> gTexts;
void recordCall(const Hw::DebugDrawCall& call)
{
    gCalls.push_back(call);
    gTexts.emplace_back(call.text != nullptr ? call.text : "");
}
}  // namespace

TEST(DebugDrawOps, TextAndShapesDrawNothingButTellTheHook)
{
    gCalls.clear();
    gTexts.clear();
    Hw::debugLine(1, 2, 3, 4, 5);  // no hook: nothing recorded
    Hw::setDebugDrawCallHook(&recordCall);
    Hw::debugPrint(10, 20, 11, 0xFFFFFFFFu, "%s %d", "t", 3);
    Hw::debugPrintCell(1, 2, 9, 11, 7, "Core%d", 4);
    Hw::debugLine(1, 2, 3, 4, 5);
    Hw::debugBox(5, 6, 7, 8, 9);
    Hw::debugSetTextFloat(-3);
    Hw::setDebugDrawCallHook(nullptr);
    ASSERT_EQ(gCalls.size(), 5u);
    EXPECT_STREQ(gCalls[0].name, "debugPrint");
    EXPECT_EQ(gTexts[0], "t 3");
    EXPECT_EQ(gCalls[0].size, 11.0f);
    EXPECT_EQ(gCalls[0].y0, 20.0f);
    EXPECT_EQ(gTexts[1], "Core4");
    EXPECT_EQ(gCalls[1].cellWidth, 9.0f);
    EXPECT_EQ(gCalls[1].cellHeight, 11.0f);
    EXPECT_EQ(gCalls[2].x1, 3.0f);
    EXPECT_EQ(gCalls[2].colour, 5u);
    EXPECT_STREQ(gCalls[3].name, "debugBox");
    EXPECT_EQ(gCalls[3].y1, 8.0f);
    EXPECT_EQ(gCalls[4].value, -3.0f);
}

TEST(DebugDrawOps, InstalledIntoTheLibraryTable)
{
    lib::setDebugDrawHooks({});
    Hw::installDebugDrawHooks();
    const lib::DebugDrawHooks& table = lib::debugDrawHooks();
    ASSERT_NE(table.print, nullptr);
    gCalls.clear();
    gTexts.clear();
    Hw::setDebugDrawCallHook(&recordCall);
    table.print(1, 2, 11, 0, "%d", 5);
    table.box(0, 0, 1, 1, 2);
    table.setTextFloat(0);
    Hw::setDebugDrawCallHook(nullptr);
    lib::setDebugDrawHooks({});
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gTexts[0], "5");
    EXPECT_STREQ(gCalls[1].name, "debugBox");
    EXPECT_STREQ(gCalls[2].name, "debugSetTextFloat");
}
