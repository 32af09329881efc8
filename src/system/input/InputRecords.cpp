#include "system/input/InputRecords.h"

#include <algorithm>

namespace Hw {

void updateEdges(const uint32_t* current, const uint32_t* previous, uint32_t* pressed, uint32_t* released,
                 uint32_t* repeat, uint32_t words, uint32_t& holdCounter, uint32_t delay, uint32_t interval)
{
    bool same = true;
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t changed = current[i] ^ previous[i];
        pressed[i] = changed & current[i];
        released[i] = changed & previous[i];
        repeat[i] = pressed[i];
        if (changed) same = false;
    }
    if (!same) {
        holdCounter = 0;
        return;
    }
    // An interval of 0 would never step back: repeat every frame instead.
    uint32_t step = std::max<uint32_t>(interval, 1);
    ++holdCounter;
    if (holdCounter >= delay + step) holdCounter -= step;
    if (holdCounter == delay)
        for (uint32_t i = 0; i < words; ++i) repeat[i] |= current[i];
}

void updateEdges(PadRecord& record, uint32_t bits, uint32_t delay, uint32_t interval)
{
    uint32_t previous = record.buttons;
    record.buttons = bits;
    updateEdges(&record.buttons, &previous, &record.pressed, &record.released, &record.repeat, 1,
                record.holdCounter, delay, interval);
}

void updateEdges(MouseRecord& record, uint32_t bits, uint32_t delay, uint32_t interval)
{
    uint32_t previous = record.buttons;
    record.buttons = bits;
    updateEdges(&record.buttons, &previous, &record.pressed, &record.released, &record.repeat, 1,
                record.holdCounter, delay, interval);
}

void clearPadRecord(PadRecord& record) { record = PadRecord{}; }

void resetMouseRecord(MouseRecord& record) { record = MouseRecord{}; }

}  // namespace Hw
