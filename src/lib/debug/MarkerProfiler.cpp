#include "lib/debug/MarkerProfiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "lib/debug/DebugDrawHooks.h"
#include "system/input/Input.h"
#include "system/timer/Timer.h"

namespace {

std::unique_ptr<MarkerProfilerView> gView;
std::unique_ptr<MarkerTimeline> gTimeline;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kTextSize = 11.0f;
constexpr float kCellWidth = 9.0f;
constexpr float kCellHeight = 11.0f;

float ms(uint32_t ticks) { return Hw::Timer::ticksToMs(0, int64_t(ticks)); }

bool sameName(const char* a, const char* b)
{
    if (a == b) return true;
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

void line(float x0, float y0, float x1, float y1, uint32_t colour)
{
    if (auto f = lib::debugDrawHooks().line) f(x0, y0, x1, y1, colour);
}

bool leftClickIn(float x0, float y0, float x1, float y1)
{
    const Hw::MouseRecord& m = Input::mouse;
    return (m.pressed & Hw::kMouseLeft) != 0 && m.x >= x0 && m.x <= x1 && m.y >= y0 && m.y <= y1;
}

}  // namespace

// --- view ------------------------------------------------------------------

MarkerProfilerView& MarkerProfilerView::getInstance()
{
    if (!gView) gView = std::make_unique<MarkerProfilerView>();
    return *gView;
}

MarkerProfilerView* MarkerProfilerView::findInstance() { return gView.get(); }
void MarkerProfilerView::destroyInstance() { gView.reset(); }

bool MarkerProfilerView::reset()
{
    frame = nullptr;
    selected = nullptr;
    return true;
}

const MarkerFrame* MarkerProfilerView::setFrame(const MarkerFrame* f)
{
    if (f != frame) selected = nullptr;
    frame = f;
    return f;
}

void MarkerProfilerView::drawReport()
{
    drawFrameInfo();
    drawMarkerInfo();
}

void MarkerProfilerView::drawFrameInfo()
{
    auto print = lib::debugDrawHooks().print;
    if (print == nullptr) return;
    print(600, 250, kTextSize, kWhite, "フレーム情報");
    if (frame != nullptr) print(610, 261, kTextSize, kWhite, "時間：%.3fミリ秒", double(ms(frame->end - frame->begin)));
}

MarkerProfilerView::Stats MarkerProfilerView::statistics() const
{
    Stats s;
    if (frame == nullptr || selected == nullptr) return s;
    for (const MarkerRecord& r : frame->records) {
        if (r.point != 0 || !sameName(r.name, selected->name)) continue;
        uint32_t d = r.end - r.begin;
        ++s.count;
        s.total += d;
        s.maximum = std::max(s.maximum, d);
        s.earliest = std::min(s.earliest, r.begin);
        s.latest = std::max(s.latest, r.end);
    }
    return s;
}

void MarkerProfilerView::drawMarkerInfo()
{
    auto print = lib::debugDrawHooks().print;
    if (print == nullptr) return;
    print(600, 280, kTextSize, kWhite, "マーカー情報");
    if (frame == nullptr || selected == nullptr) return;
    Stats s = statistics();
    // A selection without spans of its name in the frame (a point marker)
    // reports zeros rather than dividing by a count of 0.
    double average = s.count != 0 ? double(ms(s.total)) / s.count : 0.0;
    double through = s.count != 0 ? double(ms(s.latest - s.earliest)) : 0.0;
    print(610, 291, kTextSize, kWhite, "マーカー名　：%s", selected->name != nullptr ? selected->name : "");
    print(610, 302, kTextSize, kWhite, "呼び出し回数：%d", int(s.count));
    print(610, 313, kTextSize, kWhite, "単体時間　　：%.6fミリ秒", double(ms(selected->end - selected->begin)));
    print(610, 324, kTextSize, kWhite, "合計時間　　：%.6fミリ秒", double(ms(s.total)));
    print(610, 335, kTextSize, kWhite, "平均時間　　：%.6fミリ秒", average);
    print(610, 346, kTextSize, kWhite, "最大時間　　：%.6fミリ秒", double(ms(s.maximum)));
    print(610, 357, kTextSize, kWhite, "通し時間　　：%.6fミリ秒", through);
}

// --- timeline --------------------------------------------------------------

MarkerTimeline::MarkerTimeline()
    // Two frames at 60 per second across the area.
    : scale(float(Hw::Timer::getFrequency() != 0 ? Hw::Timer::getFrequency() / 30 : 1000000))
{
}

MarkerTimeline& MarkerTimeline::getInstance()
{
    if (!gTimeline) gTimeline = std::make_unique<MarkerTimeline>();
    return *gTimeline;
}

MarkerTimeline* MarkerTimeline::findInstance() { return gTimeline.get(); }
void MarkerTimeline::destroyInstance() { gTimeline.reset(); }

void MarkerTimeline::updateInput()
{
    const uint32_t pad = Input::padAny.buttons;
    if (pad & Hw::PadBit::kLeftStickLeft) offset += scale / 60.0f;
    if (pad & Hw::PadBit::kLeftStickRight) offset -= scale / 60.0f;
    if (pad & Hw::PadBit::kLeftStickDown) scale /= 1.02f;
    if (pad & Hw::PadBit::kLeftStickUp) scale *= 1.02f;

    const Hw::MouseRecord& m = Input::mouse;
    if (m.x >= 20.0f && m.x <= kRight && m.y >= 40.0f && m.y <= 246.0f) {
        if (inside != 0) {
            if (m.wheel < 0) {
                scale /= 1.0f + float(-m.wheel) / 2500.0f;
            } else if (m.wheel > 0) {
                scale *= 1.0f + float(m.wheel) / 2500.0f;
            }
            if (m.buttons & Hw::kMouseLeft) offset += -(m.x - lastX) * scale / kWidth;
        }
        lastX = m.x;
        lastY = m.y;
        inside = 1;
    } else {
        inside = 0;
    }
    if (!(scale >= kMinScale)) scale = kMinScale;
}

void MarkerTimeline::drawFrame(const MarkerFrame& frame)
{
    frameLeft = (float(int32_t(frame.timelineBegin - base)) - offset) * kWidth / scale + kLeft;
    frameRight = (float(int32_t(frame.timelineEnd - base)) - offset) * kWidth / scale + kLeft;
    if (frameLeft > kRight || frameRight < kLeft) return;
    frameWidth = frameRight - frameLeft;
    frameOrigin = frame.begin;
    frameSpan = frame.end - frame.begin;
    if (frameLeft >= kLeft) line(frameLeft, 50, frameLeft, 242, kWhite);
    const float l = std::max(frameLeft, kLeft);
    const float r = std::min(frameRight, kRight);
    if (leftClickIn(l, 50, r, 242)) MarkerProfilerView::getInstance().setFrame(&frame);
    for (const MarkerRecord& rec : frame.records) {
        if (rec.point == 0) drawSpan(rec);
    }
    for (const MarkerRecord& rec : frame.records) {
        if (rec.point != 0) drawPoint(rec);
    }
    line(l, 50, r, 50, kWhite);
}

float MarkerTimeline::tickX(uint32_t tick) const
{
    return float(tick - frameOrigin) * frameWidth / float(frameSpan) + frameLeft;
}

void MarkerTimeline::drawSpan(const MarkerRecord& rec)
{
    // A frame of no measured length has nowhere to lay its bars.
    if (frameSpan == 0) return;
    float x0 = tickX(rec.begin);
    float x1 = tickX(rec.end);
    if (x0 > kRight || x1 < kLeft) return;
    x0 = std::clamp(x0, kLeft, kRight);
    x1 = std::clamp(x1, kLeft, kRight);
    const float y0 = 54.0f + 32.0f * float(rec.core);
    const float y1 = y0 + 24.0f;
    const float width = x1 - x0;
    const lib::DebugDrawHooks& draw = lib::debugDrawHooks();
    if (width < 1.0f) {
        line(x0, y0, x0, y1, rec.colour);
    } else if (draw.box) {
        draw.box(x0, y0, x1, y1, rec.colour);
    }
    int n = int(std::trunc((width - 3.0f) / 6.0f));
    if (n > 0 && draw.printCell && rec.name != nullptr)
        draw.printCell(x0, y0, kCellWidth, kCellHeight, kWhite, "%.*s", std::min(n, 63), rec.name);
    if (leftClickIn(x0, y0, x1, y1)) MarkerProfilerView::getInstance().selected = &rec;
}

void MarkerTimeline::drawPoint(const MarkerRecord& rec)
{
    if (frameSpan == 0) return;
    const float x = tickX(rec.begin);
    const float y0 = 54.0f + 32.0f * float(rec.core);
    if (x >= kLeft && x <= kRight) line(x, y0, x, y0 + 24.0f, rec.colour);
}

void MarkerTimeline::drawCoreLabels()
{
    const lib::DebugDrawHooks& draw = lib::debugDrawHooks();
    if (draw.setTextFloat) draw.setTextFloat(-3.0f);
    if (draw.printCell) {
        for (int c = 0; c < 6; ++c) draw.printCell(20, 54.0f + 32.0f * float(c), kCellWidth, kCellHeight, kWhite, "Core%d", c);
    }
    if (draw.setTextFloat) draw.setTextFloat(0.0f);
}
