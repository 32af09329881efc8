#pragma once
// UI services the frame loop calls. Thin until the UI exists.
namespace MessageWindows {
void update();
}
namespace MenuLayer {
void shutdownHook();
}
