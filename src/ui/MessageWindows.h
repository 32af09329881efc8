#pragma once
#include <cstdint>

// UI services the frame loop calls. Thin until the UI exists.
namespace MessageWindows {
void update();
}
namespace MenuLayer {
void shutdownHook();
// Sets the menu's state to 4 (closing).
void close();
void frame();
// Clears game flags A19, A128, A132, A138, A305, A306, A307 and the request word.
void releaseScene();
// Clears the request word.
void resetScene();
uint32_t state();
}
