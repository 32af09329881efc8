#pragma once
// The debug-drawing operations the library's overlays draw through. They
// belong to the device layer above the library, which installs them at
// start-up; an unset entry draws nothing.
#include <cstdint>

namespace lib {

struct DebugDrawHooks {
    // A formatted text at (x, y) with a text size.
    void (*print)(float x, float y, float size, uint32_t colour, const char* format, ...) = nullptr;
    // A formatted text at (x, y) with a character cell.
    void (*printCell)(float x, float y, float cellWidth, float cellHeight, uint32_t colour, const char* format,
                      ...) = nullptr;
    void (*line)(float x0, float y0, float x1, float y1, uint32_t colour) = nullptr;
    void (*box)(float x0, float y0, float x1, float y1, uint32_t colour) = nullptr;
    // The debug text layer's one float setting.
    void (*setTextFloat)(float value) = nullptr;
};

void setDebugDrawHooks(const DebugDrawHooks& hooks);
const DebugDrawHooks& debugDrawHooks();

}  // namespace lib
