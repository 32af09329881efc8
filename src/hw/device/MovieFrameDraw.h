#pragma once
// Movie-frame drawing and the device layer's services to the layers below
// it. The movie primitives draw a screen rectangle from a Y/U/V or Y/U/V/A
// texture set (with the texture coordinates of its corners) or from one
// texture at full coordinates: a `cPrimFTyuv`, `cPrimFTyuva` or `cPrimFT`
// of the current prim heaps, registered in the movie table and drawn in
// back-buffer pixels in the next frame. A movie texture let go of lives on
// until that frame has been presented. The calls are also counted and the
// last one is kept for tests.
#include <cstdint>

namespace Hw {

class cLockableTexture;
class cOtManagerBase;
class cOtWork;

// The ordering table cell the movie primitives go to (none: they are only
// counted).
void setMovieTable(cOtManagerBase* table, uint32_t layer, uint32_t subLayer);
// Registers a primitive of the current prim heaps in the movie table, drawn
// with the presets' view-projection set to back-buffer pixels. False without
// a table or prim heaps, or when the table refuses it.
bool registerScreenPrim(cOtWork* prim);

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
