#include "ui/UIControlManager.h"

namespace UIControlManager {
void draw() {}
void releaseScene() {}
}
