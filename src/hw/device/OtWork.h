#pragma once
// A draw work item of the ordering table. Anything that draws registers one
// per frame (usually with the standard callback `drawOtWork`); the table
// calls its draw with the entry's layer, sub-layer and priority during the
// next frame. The table never destroys a work: a work lives in memory that
// outlasts the drawing of the frame after the one that registered it.
#include <cstdint>

namespace Hw {

// What a draw callback receives, built on the drawing thread for each entry.
// The pass is not passed on.
struct _OT_INFO {
    uint8_t layer;
    uint8_t subLayer;
    uint32_t priority;  // the key's low 20 bits
};

class cOtWork {
public:
    cOtWork() = default;
    virtual ~cOtWork() = default;
    cOtWork(const cOtWork&) = delete;
    cOtWork& operator=(const cOtWork&) = delete;

    virtual void draw(_OT_INFO* info) = 0;
};

// The standard callback: `work` is a `cOtWork*` (converted to void* from
// that type, not from a derived one); draws it with the info. A null work
// draws nothing.
void drawOtWork(_OT_INFO* info, void* work);

}  // namespace Hw
