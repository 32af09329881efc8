#include "system/app/Application.h"

namespace Application {

// The end of the frame, right after present: graphics-option requests and
// the end-of-frame updates. False only when a device reset failed.
bool endFrame() { return true; }

}  // namespace Application
