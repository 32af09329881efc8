#include "managers/GameCamera.h"

namespace GameCamera {
void initialize() {}
}
