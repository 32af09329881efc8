#include "ui/MessageWindows.h"

#include "system/flags/GameFlags.h"

namespace MessageWindows {
void update() {}
}
namespace MenuLayer {
namespace {
uint32_t gState = 0;
uint32_t gRequestWord = 0;
}  // namespace
void shutdownHook() {}
void close() { gState = 4; }
void frame() {}
void releaseScene()
{
    for (uint32_t flag : {19u, 128u, 132u, 138u, 305u, 306u, 307u}) clearGameFlagA(flag);
    gRequestWord = 0;
}
void resetScene() { gRequestWord = 0; }
uint32_t state() { return gState; }
}
