#include "system/movie/MovieLayer.h"

namespace MovieLayer {
void setDefaults(Params& params) { params = Params{}; }
bool initialize(const Params&) { return true; }
void shutdown() {}
void update() {}
void stopAll() {}
bool allStopped() { return true; }
}  // namespace MovieLayer
