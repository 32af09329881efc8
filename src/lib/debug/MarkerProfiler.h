#pragma once
// A debug overlay for timing markers: a text report of one measured frame
// (its time and statistics of a selected marker) and a timeline on which
// frames appear as boxes and their markers as bars, one row per processor
// core, panned and zoomed with the left stick, the mouse wheel and a mouse
// drag, with frames and markers selected by a left click. Everything is
// drawn through the debug-drawing table (lib::DebugDrawHooks).
//
// Screen layout in pixels (bounds inclusive): timeline area x 70-1200; frame
// lines y 50-242; core row c from y 54 + 32c, bars 24 high; input area
// x 20-1200, y 40-246.
#include <cstdint>
#include <vector>

struct MarkerRecord {
    const char* name = nullptr;
    uint32_t begin = 0;   // low 32 bits of the elapsed ticks
    uint32_t end = 0;
    uint32_t colour = 0;  // for the bar
    uint32_t core = 0;    // the timeline row
    uint32_t point = 0;   // 0: a span from begin to end; else a point at begin
};

// One measured frame: where it lies on the timeline, the measured span its
// markers are laid out in, and its markers in recording order. The view
// keeps pointers to a frame and its records: keep the frame unchanged while
// it is shown.
struct MarkerFrame {
    uint32_t timelineBegin = 0;
    uint32_t timelineEnd = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
    std::vector<MarkerRecord> records;
};

class MarkerProfilerView {
public:
    // Statistics of the selected marker over the shown frame's spans.
    struct Stats {
        uint32_t count = 0;
        uint32_t total = 0;     // ticks
        uint32_t maximum = 0;   // ticks
        uint32_t earliest = 0xFFFFFFFFu;
        uint32_t latest = 0;
    };

    static MarkerProfilerView& getInstance();
    static MarkerProfilerView* findInstance();
    static void destroyInstance();

    bool reset();
    // A different frame clears the selection. Returns the frame.
    const MarkerFrame* setFrame(const MarkerFrame* frame);
    void drawReport();
    void drawFrameInfo();
    void drawMarkerInfo();
    Stats statistics() const;

    const MarkerFrame* frame = nullptr;
    const MarkerRecord* selected = nullptr;
};

class MarkerTimeline {
public:
    static constexpr float kLeft = 70.0f;
    static constexpr float kRight = 1200.0f;
    static constexpr float kWidth = 1130.0f;
    static constexpr float kMinScale = 0.01f;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    static MarkerTimeline& getInstance();
    static MarkerTimeline* findInstance();
    static void destroyInstance();

    // The pan and zoom step, once per displayed frame: the left stick of the
    // merged pad record, then the mouse wheel and a drag inside the input
    // area.
    void updateInput();
    void drawFrame(const MarkerFrame& frame);
    void drawSpan(const MarkerRecord& record);
    void drawPoint(const MarkerRecord& record);
    void drawCoreLabels();

    uint32_t base = 0;        // tick at the timeline's origin
    float offset = 0.0f;      // ticks of pan
    float scale;              // ticks across the 1130-pixel area
    float frameLeft = 0.0f;   // set while a frame is drawn
    float frameRight = 0.0f;
    float frameWidth = 0.0f;
    uint32_t frameOrigin = 0;
    uint32_t frameSpan = 0;
    uint32_t inside = 0;      // the cursor was in the input area last step
    float lastX = 0.0f;
    float lastY = 0.0f;

    MarkerTimeline();

private:
    float tickX(uint32_t tick) const;
};
