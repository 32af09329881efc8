#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/debug/DebugDrawHooks.h"
#include "lib/debug/MarkerProfiler.h"
#include "system/input/Input.h"
#include "system/timer/Timer.h"

namespace {

struct Call {
    std::string op;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float a = 0, b = 0;  // text size, or the cell
    uint32_t colour = 0;
    std::string text;
};
std::vector<Call> gCalls;

std::string vformat(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

void recPrint(float x, float y, float size, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    gCalls.push_back({"print", x, y, 0, 0, size, 0, colour, vformat(format, args)});
    va_end(args);
}
void recPrintCell(float x, float y, float w, float h, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    gCalls.push_back({"cell", x, y, 0, 0, w, h, colour, vformat(format, args)});
    va_end(args);
}
void recLine(float x0, float y0, float x1, float y1, uint32_t colour)
{
    gCalls.push_back({"line", x0, y0, x1, y1, 0, 0, colour, {}});
}
void recBox(float x0, float y0, float x1, float y1, uint32_t colour)
{
    gCalls.push_back({"box", x0, y0, x1, y1, 0, 0, colour, {}});
}
void recFloat(float v) { gCalls.push_back({"float", v, 0, 0, 0, 0, 0, 0, {}}); }

std::vector<Call> callsOf(const std::string& op)
{
    std::vector<Call> out;
    for (const Call& c : gCalls) {
        if (c.op == op) out.push_back(c);
    }
    return out;
}

std::string printed(const char* format, double value)
{
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double ms(uint32_t ticks) { return Hw::Timer::ticksToMs(0, ticks); }

class MarkerProfiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        lib::DebugDrawHooks hooks;
        hooks.print = recPrint;
        hooks.printCell = recPrintCell;
        hooks.line = recLine;
        hooks.box = recBox;
        hooks.setTextFloat = recFloat;
        lib::setDebugDrawHooks(hooks);
        gCalls.clear();
        Input::padAny = {};
        Input::mouse = {};
        MarkerProfilerView::destroyInstance();
        MarkerTimeline::destroyInstance();
    }
    void TearDown() override
    {
        lib::setDebugDrawHooks({});
        Input::padAny = {};
        Input::mouse = {};
        MarkerProfilerView::destroyInstance();
        MarkerTimeline::destroyInstance();
    }
    // A timeline of one pixel per tick with the frame filling the area.
    MarkerTimeline& unitTimeline(MarkerFrame& frame)
    {
        MarkerTimeline& t = MarkerTimeline::getInstance();
        t.base = 0;
        t.offset = 0;
        t.scale = 1130;
        frame.timelineBegin = 0;
        frame.timelineEnd = 1130;
        frame.begin = 1000;
        frame.end = 1000 + 1130;
        return t;
    }
};

}  // namespace

TEST_F(MarkerProfiler, ReportLinesAndStatistics)
{
    std::string otherA = "A";  // equal text under another pointer counts too
    MarkerFrame frame;
    frame.begin = 1000;
    frame.end = 1000 + 5000;
    frame.records = {
        {"A", 1010, 1020, 0, 0, 0},
        {"B", 1020, 1050, 0, 0, 0},
        {otherA.c_str(), 1060, 1100, 0, 1, 0},
        {"A", 1030, 1030, 0, 0, 1},  // a point marker: not counted
    };
    MarkerProfilerView& view = MarkerProfilerView::getInstance();
    EXPECT_EQ(MarkerProfilerView::findInstance(), &view);

    view.drawReport();
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].text, "フレーム情報");
    EXPECT_EQ(gCalls[1].text, "マーカー情報");

    gCalls.clear();
    view.setFrame(&frame);
    view.selected = &frame.records[0];
    view.drawReport();
    const std::vector<std::string> want = {
        "フレーム情報",
        printed("時間：%.3fミリ秒", ms(5000)),
        "マーカー情報",
        "マーカー名　：A",
        "呼び出し回数：2",
        printed("単体時間　　：%.6fミリ秒", ms(10)),
        printed("合計時間　　：%.6fミリ秒", ms(50)),
        printed("平均時間　　：%.6fミリ秒", ms(50) / 2),
        printed("最大時間　　：%.6fミリ秒", ms(40)),
        printed("通し時間　　：%.6fミリ秒", ms(90)),
    };
    const float ys[] = {250, 261, 280, 291, 302, 313, 324, 335, 346, 357};
    ASSERT_EQ(gCalls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(gCalls[i].op, "print");
        EXPECT_EQ(gCalls[i].text, want[i]) << i;
        EXPECT_EQ(gCalls[i].x0, i == 0 || i == 2 ? 600.0f : 610.0f) << i;
        EXPECT_EQ(gCalls[i].y0, ys[i]) << i;
        EXPECT_EQ(gCalls[i].a, 11.0f);
        EXPECT_EQ(gCalls[i].colour, 0xFFFFFFFFu);
    }
    MarkerProfilerView::Stats s = view.statistics();
    EXPECT_EQ(s.count, 2u);
    EXPECT_EQ(s.total, 50u);
    EXPECT_EQ(s.maximum, 40u);
    EXPECT_EQ(s.earliest, 1010u);
    EXPECT_EQ(s.latest, 1100u);

    // A selected point marker with no span of its name reports zeros.
    MarkerFrame lone;
    lone.records = {{"P", 5, 5, 0, 0, 1}};
    view.setFrame(&lone);
    view.selected = &lone.records[0];
    gCalls.clear();
    view.drawMarkerInfo();
    EXPECT_EQ(gCalls.back().text, printed("通し時間　　：%.6fミリ秒", 0.0));
    EXPECT_TRUE(view.reset());
    EXPECT_EQ(view.frame, nullptr);
    MarkerProfilerView::destroyInstance();
    EXPECT_EQ(MarkerProfilerView::findInstance(), nullptr);
}

TEST_F(MarkerProfiler, AnotherFrameClearsTheSelectionTheSameKeepsIt)
{
    MarkerFrame a, b;
    a.records = {{"x", 0, 1, 0, 0, 0}};
    MarkerProfilerView& view = MarkerProfilerView::getInstance();
    view.setFrame(&a);
    view.selected = &a.records[0];
    EXPECT_EQ(view.setFrame(&a), &a);
    EXPECT_EQ(view.selected, &a.records[0]);
    view.setFrame(&b);
    EXPECT_EQ(view.selected, nullptr);
    EXPECT_EQ(view.frame, &b);
}

TEST_F(MarkerProfiler, PadBitsPanAndZoom)
{
    MarkerTimeline& t = MarkerTimeline::getInstance();
    t.scale = 600;
    Input::padAny.buttons = Hw::PadBit::kLeftStickLeft;
    t.updateInput();
    EXPECT_FLOAT_EQ(t.offset, 10);
    Input::padAny.buttons = Hw::PadBit::kLeftStickRight;
    t.updateInput();
    t.updateInput();
    EXPECT_FLOAT_EQ(t.offset, -10);
    Input::padAny.buttons = Hw::PadBit::kLeftStickUp;
    t.updateInput();
    EXPECT_FLOAT_EQ(t.scale, 600 * 1.02f);
    Input::padAny.buttons = Hw::PadBit::kLeftStickDown;
    t.updateInput();
    EXPECT_FLOAT_EQ(t.scale, 600);

    // Zooming below 0.01 reads 0.01 after the step.
    t.scale = 0.0101f;
    t.updateInput();
    EXPECT_EQ(t.scale, 0.01f);
}

TEST_F(MarkerProfiler, WheelAndDragInsideTheInputArea)
{
    MarkerTimeline& t = MarkerTimeline::getInstance();
    t.scale = 1000;
    Input::mouse.x = 100;
    Input::mouse.y = 100;
    Input::mouse.wheel = -2500;
    t.updateInput();  // first step inside: only remembers the cursor
    EXPECT_EQ(t.inside, 1u);
    EXPECT_FLOAT_EQ(t.scale, 1000);
    t.updateInput();
    EXPECT_FLOAT_EQ(t.scale, 500);
    Input::mouse.wheel = 2500;
    t.updateInput();
    EXPECT_FLOAT_EQ(t.scale, 1000);
    Input::mouse.wheel = 0;
    Input::mouse.buttons = Hw::kMouseLeft;
    Input::mouse.x = 213;  // dragged 113 pixels right
    t.updateInput();
    EXPECT_FLOAT_EQ(t.offset, -100);
    EXPECT_FLOAT_EQ(t.lastX, 213);
    Input::mouse.x = 1300;  // outside: nothing moves
    Input::mouse.wheel = 2500;
    t.updateInput();
    EXPECT_EQ(t.inside, 0u);
    EXPECT_FLOAT_EQ(t.scale, 1000);
    EXPECT_FLOAT_EQ(t.offset, -100);
}

TEST_F(MarkerProfiler, BarLabelsFollowTheBarWidth)
{
    const std::string name(100, 'n');
    struct Case {
        uint32_t width;
        size_t labelBytes;
    } cases[] = {{8, 0}, {9, 1}, {14, 1}, {15, 2}, {399, 63}, {1000, 63}};
    for (const Case& c : cases) {
        MarkerFrame frame;
        MarkerTimeline& t = unitTimeline(frame);
        frame.records = {{name.c_str(), 1100, 1100 + c.width, 0x123, 2, 0}};
        gCalls.clear();
        t.drawFrame(frame);
        std::vector<Call> boxes = callsOf("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_FLOAT_EQ(boxes[0].x0, 170);
        EXPECT_FLOAT_EQ(boxes[0].x1, 170 + float(c.width));
        EXPECT_FLOAT_EQ(boxes[0].y0, 54 + 64);
        EXPECT_FLOAT_EQ(boxes[0].y1, 54 + 64 + 24);
        EXPECT_EQ(boxes[0].colour, 0x123u);
        std::vector<Call> labels = callsOf("cell");
        if (c.labelBytes == 0) {
            EXPECT_TRUE(labels.empty()) << c.width;
        } else {
            ASSERT_EQ(labels.size(), 1u) << c.width;
            EXPECT_EQ(labels[0].text, name.substr(0, c.labelBytes)) << c.width;
            EXPECT_EQ(labels[0].a, 9.0f);
            EXPECT_EQ(labels[0].b, 11.0f);
        }
    }
}

TEST_F(MarkerProfiler, FrameLinesClippingPointsAndThinBars)
{
    MarkerFrame frame;
    MarkerTimeline& t = unitTimeline(frame);
    frame.records = {
        {"thin", 1100, 1100, 7, 0, 0},    // under a pixel: a line
        {"wide", 1050, 3000, 8, 1, 0},    // clipped at 1200
        {"gone", 3000, 3100, 9, 1, 0},    // right of the area
        {"pt", 1200, 0, 10, 3, 1},         // point marker
        {"far", 5000, 0, 11, 3, 1},        // outside: not drawn
    };
    t.drawFrame(frame);
    std::vector<Call> lines = callsOf("line");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FLOAT_EQ(lines[0].x0, 70);  // the frame's left line
    EXPECT_FLOAT_EQ(lines[0].y0, 50);
    EXPECT_FLOAT_EQ(lines[0].y1, 242);
    EXPECT_FLOAT_EQ(lines[1].x0, 170);  // the thin bar
    EXPECT_EQ(lines[1].colour, 7u);
    EXPECT_FLOAT_EQ(lines[2].x0, 270);  // the point marker
    EXPECT_FLOAT_EQ(lines[2].y0, 54 + 96);
    EXPECT_FLOAT_EQ(lines[2].y1, 54 + 96 + 24);
    EXPECT_FLOAT_EQ(lines[3].x0, 70);  // the top line from L to R
    EXPECT_FLOAT_EQ(lines[3].x1, 1200);
    std::vector<Call> boxes = callsOf("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].x0, 120);
    EXPECT_FLOAT_EQ(boxes[0].x1, 1200);

    // A frame panned off the area draws nothing.
    gCalls.clear();
    t.offset = 5000;
    t.drawFrame(frame);
    EXPECT_TRUE(gCalls.empty());
    // A frame starting left of the area has no left line.
    gCalls.clear();
    t.offset = 10;
    t.drawFrame(frame);
    EXPECT_FLOAT_EQ(t.frameLeft, 60);
    EXPECT_FLOAT_EQ(callsOf("line")[0].y0, 54);  // the thin bar comes first
}

TEST_F(MarkerProfiler, ClicksSelectFramesAndBars)
{
    MarkerFrame frame;
    MarkerTimeline& t = unitTimeline(frame);
    frame.records = {{"a", 1100, 1200, 0, 1, 0}, {"b", 1300, 1400, 0, 1, 0}};
    Input::mouse.pressed = Hw::kMouseLeft;
    Input::mouse.x = 350;  // inside bar b (x 370..470)? no: between the bars
    Input::mouse.y = 90;
    t.drawFrame(frame);
    MarkerProfilerView& view = MarkerProfilerView::getInstance();
    EXPECT_EQ(view.frame, &frame);
    EXPECT_EQ(view.selected, nullptr);
    Input::mouse.x = 400;
    t.drawFrame(frame);
    EXPECT_EQ(view.selected, &frame.records[1]);
    Input::mouse.pressed = 0;  // held, not pressed: no change
    Input::mouse.x = 200;
    t.drawFrame(frame);
    EXPECT_EQ(view.selected, &frame.records[1]);
}

TEST_F(MarkerProfiler, CoreLabels)
{
    MarkerTimeline::getInstance().drawCoreLabels();
    ASSERT_EQ(gCalls.size(), 8u);
    EXPECT_EQ(gCalls.front().op, "float");
    EXPECT_EQ(gCalls.front().x0, -3.0f);
    EXPECT_EQ(gCalls.back().op, "float");
    EXPECT_EQ(gCalls.back().x0, 0.0f);
    for (int c = 0; c < 6; ++c) {
        const Call& call = gCalls[1 + c];
        EXPECT_EQ(call.op, "cell");
        EXPECT_EQ(call.text, "Core" + std::to_string(c));
        EXPECT_EQ(call.x0, 20.0f);
        EXPECT_EQ(call.y0, 54.0f + 32.0f * c);
        EXPECT_EQ(call.colour, 0xFFFFFFFFu);
    }
}
