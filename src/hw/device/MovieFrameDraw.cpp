#include "hw/device/MovieFrameDraw.h"

#include <algorithm>
#include <new>

#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "system/movie/MovieLayer.h"
#include "system/texture/HTextureStreamer.h"

namespace Hw {

namespace {

uint64_t gDraws = 0;
MovieDrawRecord gLast;

void record(uint32_t planes, cLockableTexture* const* textures, const float rect[4], const float* uv)
{
    MovieDrawRecord r;
    r.planes = planes;
    std::copy(rect, rect + 4, r.rect);
    if (uv) std::copy(uv, uv + 8, r.uv);
    for (uint32_t i = 0; i < std::min<uint32_t>(planes, 4); ++i) r.textures[i] = textures[i];
    gLast = r;
    ++gDraws;
}

// Movie textures: format 3 is a plane (A8), 2 an RGB frame.
cLockableTexture* createMovieTexture(uint32_t width, uint32_t height, uint32_t format)
{
    auto* t = new (std::nothrow) cLockableTexture();
    if (!t) return nullptr;
    if (!t->create(width, height, format == 3 ? 3 : 2)) {
        delete t;
        return nullptr;
    }
    return t;
}

void destroyMovieTexture(cLockableTexture* t)
{
    if (!t) return;
    t->release();
    delete t;
}

bool lockMovieTexture(cLockableTexture* t, void** bits, uint32_t* pitch)
{
    return t && t->lockDiscard(bits, pitch) && bits && *bits;
}

void unlockMovieTexture(cLockableTexture* t)
{
    if (t) t->unlock();
}

const MovieLayer::Device kMovieDevice{
    &createMovieTexture, &destroyMovieTexture, &lockMovieTexture, &unlockMovieTexture,
    &isResetPending, &getRenderTargetWidth, &getRenderTargetHeight,
    &drawMovieYuv, &drawMovieYuva, &drawMovieTexture,
};

}  // namespace

void drawMovieYuv(cLockableTexture* const planes[3], const float rect[4], const float uv[8])
{
    record(3, planes, rect, uv);
}

void drawMovieYuva(cLockableTexture* const planes[4], const float rect[4], const float uv[8])
{
    record(4, planes, rect, uv);
}

void drawMovieTexture(cLockableTexture* texture, const float rect[4])
{
    static const float kFull[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    record(1, &texture, rect, kFull);
}

uint64_t movieDrawCount() { return gDraws; }
const MovieDrawRecord& lastMovieDraw() { return gLast; }

void installSystemServices()
{
    TextureInfoManager::initialize();
    HTextureStreamer::setDevice(TextureInfoManager::streamingDevice());
    MovieLayer::setDevice(&kMovieDevice);
}

void removeSystemServices()
{
    MovieLayer::setDevice(nullptr);
    HTextureStreamer::setDevice(nullptr);
    TextureInfoManager::finalize();
}

}  // namespace Hw
