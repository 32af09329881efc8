#include "ui/MessageWindows.h"

namespace MessageWindows {
void update() {}
}
namespace MenuLayer {
void shutdownHook() {}
}
