#include "managers/MoviePlayer.h"

namespace MoviePlayer {
bool isOnScreen() { return false; }
}
