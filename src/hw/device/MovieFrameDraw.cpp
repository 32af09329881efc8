#include "hw/device/MovieFrameDraw.h"
#include "hw/device/LightProbe.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/LinearBuffer.h"
#include "hw/device/OtManager.h"
#include "hw/device/Prim.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/ShaderPreset.h"
#include "hw/device/TargetTexture.h"
#include "hw/device/TextureInfoManager.h"
#include "system/movie/MovieLayer.h"
#include "system/texture/HTextureStreamer.h"

namespace Hw {

namespace {

uint64_t gDraws = 0;
MovieDrawRecord gLast;

// Where the movie primitives are registered.
cOtManagerBase* gTable = nullptr;
uint32_t gLayer = 0, gSubLayer = 0;

// Movie textures the movie layer let go of. A primitive registered with one
// draws in the frame after, so each goes once two more frames have been
// presented (all of them when the services go).
struct Retired {
    cLockableTexture* texture;
    uint64_t frame;
};
std::mutex gRetiredLock;
std::vector<Retired> gRetired;

void deleteRetired(bool all)
{
    std::vector<cLockableTexture*> gone;
    {
        std::lock_guard<std::mutex> lock(gRetiredLock);
        const uint64_t now = presentedFrames();
        std::erase_if(gRetired, [&](const Retired& r) {
            if (!all && r.frame + 2 > now) return false;
            gone.push_back(r.texture);
            return true;
        });
    }
    for (cLockableTexture* t : gone) {
        t->release();
        delete t;
    }
}

// Draws one screen primitive in back-buffer pixels.
class cScreenPrimWork : public cOtWork {
public:
    cOtWork* prim = nullptr;
    void draw(_OT_INFO* info) override
    {
        setPresetViewProj(pixelProjection(float(getRenderTargetWidth()), float(getRenderTargetHeight())));
        prim->draw(info);
    }
};

// The positions and texture coordinates of the rectangle, sampled between
// the top-left and bottom-right texture coordinates.
void screenQuad(const float rect[4], const float uv[8], float positions[12], float texCoords[8])
{
    quadStrip(rect[0], rect[1], rect[2], rect[3], uv[0], uv[1], uv[6], uv[7], 0, positions, texCoords);
}

template <class P>
P* texturedPrim(const float rect[4], const float uv[8], uint32_t flags)
{
    float positions[12], texCoords[8];
    screenQuad(rect, uv, positions, texCoords);
    P* p = P::create(&g_PrimHeapPair, positions, texCoords, 4);
    if (!p) return nullptr;
    for (int i = 0; i < 4; ++i) p->world.m[i][i] = 1.0f;
    p->type = kPrimTriangleStrip;
    p->colour = 0xFFFFFFFFu;
    p->flags = flags;
    return p;
}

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
    deleteRetired(false);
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
    {
        std::lock_guard<std::mutex> lock(gRetiredLock);
        gRetired.push_back({t, presentedFrames()});
    }
    deleteRetired(false);
}

bool lockMovieTexture(cLockableTexture* t, void** bits, uint32_t* pitch)
{
    // The lock reports its own failure (no texture, or locked already).
    return t && t->lockDiscard(bits, pitch);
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

void setMovieTable(cOtManagerBase* table, uint32_t layer, uint32_t subLayer)
{
    gTable = table;
    gLayer = layer;
    gSubLayer = subLayer;
}

bool registerScreenPrim(cOtWork* prim)
{
    if (!prim || !gTable || !g_PrimHeapPair.currentPrim) return false;
    void* memory = LinearBuffer::alloc(g_PrimHeapPair.currentPrim, sizeof(cScreenPrimWork), 32);
    if (!memory) return false;
    auto* work = new (memory) cScreenPrimWork();
    work->prim = prim;
    return gTable->OtAddWork(gLayer, gSubLayer, 0, 0, &drawOtWork, static_cast<cOtWork*>(work));
}

void drawMovieYuv(cLockableTexture* const planes[3], const float rect[4], const float uv[8])
{
    record(3, planes, rect, uv);
    if (!planes[0] || !planes[1] || !planes[2]) return;
    if (cPrimFTyuv* p = texturedPrim<cPrimFTyuv>(rect, uv, kPrimFlagOpaque)) {
        std::copy(planes, planes + 3, p->planes);
        registerScreenPrim(p);
    }
}

void drawMovieYuva(cLockableTexture* const planes[4], const float rect[4], const float uv[8])
{
    record(4, planes, rect, uv);
    if (!planes[0] || !planes[1] || !planes[2] || !planes[3]) return;
    if (cPrimFTyuva* p = texturedPrim<cPrimFTyuva>(rect, uv, 0)) {
        std::copy(planes, planes + 4, p->planes);
        registerScreenPrim(p);
    }
}

void drawMovieTexture(cLockableTexture* texture, const float rect[4])
{
    static const float kFull[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    record(1, &texture, rect, kFull);
    const cTextureInstance* e = texture ? texture->getEntry(0) : nullptr;
    if (!e || !e->texture || texture->format() != kFormatA8R8G8B8) return;
    if (cPrimFT* p = texturedPrim<cPrimFT>(rect, kFull, kPrimFlagOpaque)) {
        p->texture = e;
        registerScreenPrim(p);
    }
}

uint64_t movieDrawCount() { return gDraws; }
const MovieDrawRecord& lastMovieDraw() { return gLast; }

void installSystemServices(cHeap* heap)
{
    TextureManager::initialize(heap);
    TextureInfoManager::initialize(heap);
    HTextureStreamer::setDevice(TextureInfoManager::streamingDevice());
    MovieLayer::setDevice(&kMovieDevice);
    installLightGridHooks();
}

void removeSystemServices()
{
    removeLightGridHooks();
    MovieLayer::setDevice(nullptr);
    deleteRetired(true);
    HTextureStreamer::setDevice(nullptr);
    TextureManager::finalize();
    TextureInfoManager::finalize();
}

}  // namespace Hw
