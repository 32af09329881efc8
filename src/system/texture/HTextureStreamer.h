#pragma once
// High-resolution texture streaming. Thin until the streamer exists.
namespace HTextureStreamer {
bool initialize();
void finalize();
void update();
}
