#include "system/texture/HTextureStreamer.h"

namespace HTextureStreamer {
bool initialize() { return true; }
void finalize() {}
void update() {}
}  // namespace HTextureStreamer
