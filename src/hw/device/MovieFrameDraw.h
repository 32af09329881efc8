#pragma once
// Movie-frame drawing and the device layer's services to the layers below
// it. The movie primitives draw a screen rectangle from a Y/U/V or Y/U/V/A
// texture set (with the texture coordinates of its corners) or from one
// texture at full coordinates. The planes are turned into one ARGB picture
// per movie (BT.601, video range) and queued as a quad of the frame, drawn
// where the frame's quads draw; the calls are also counted and the last one
// is kept for tests.
#include <cstdint>

namespace Hw {

class cLockableTexture;

struct MovieDrawRecord {
    uint32_t planes = 0;  // 3, 4, or 1 for one texture
    float rect[4] = {};
    float uv[8] = {};
    const cLockableTexture* textures[4] = {};
};

void drawMovieYuv(cLockableTexture* const planes[3], const float rect[4], const float uv[8]);
void drawMovieYuva(cLockableTexture* const planes[4], const float rect[4], const float uv[8]);
void drawMovieTexture(cLockableTexture* texture, const float rect[4]);
uint64_t movieDrawCount();
const MovieDrawRecord& lastMovieDraw();

class cHeap;
// Hands the movie player layer its textures and drawing, and the texture
// streaming the texture id registry (which it sets up, with the texture
// manager, their heaps carved from `heap` when one is given). The device's
// creation calls it; removeSystemServices undoes it when the device goes.
void installSystemServices(cHeap* heap = nullptr);
void removeSystemServices();

}  // namespace Hw
