#include "hw/device/MovieFrameDraw.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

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

// The movie textures alive: a registered primitive draws only while all of
// its textures are, and a texture goes only between draws.
std::mutex gLiveLock;
std::unordered_set<const cTexture*> gLive;

// Draws one screen primitive in back-buffer pixels, once its textures are
// known to live.
class cScreenPrimWork : public cOtWork {
public:
    cOtWork* prim = nullptr;
    const cTexture* textures[4] = {};
    void draw(_OT_INFO* info) override
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        for (const cTexture* t : textures)
            if (t && !gLive.count(t)) return;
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
    auto* t = new (std::nothrow) cLockableTexture();
    if (!t) return nullptr;
    if (!t->create(width, height, format == 3 ? 3 : 2)) {
        delete t;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gLiveLock);
    gLive.insert(t);
    return t;
}

void destroyMovieTexture(cLockableTexture* t)
{
    if (!t) return;
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        gLive.erase(t);
    }
    t->release();
    delete t;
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

bool registerScreenPrim(cOtWork* prim, const cTexture* const* textures, uint32_t count)
{
    if (!prim || !gTable || !g_PrimHeapPair.currentPrim || count > 4) return false;
    void* memory = LinearBuffer::alloc(g_PrimHeapPair.currentPrim, sizeof(cScreenPrimWork), 32);
    if (!memory) return false;
    auto* work = new (memory) cScreenPrimWork();
    work->prim = prim;
    std::copy(textures, textures + count, work->textures);
    return gTable->OtAddWork(gLayer, gSubLayer, 0, 0, &drawOtWork, static_cast<cOtWork*>(work));
}

void drawMovieYuv(cLockableTexture* const planes[3], const float rect[4], const float uv[8])
{
    record(3, planes, rect, uv);
    if (!planes[0] || !planes[1] || !planes[2]) return;
    if (cPrimFTyuv* p = texturedPrim<cPrimFTyuv>(rect, uv, kPrimFlagOpaque)) {
        std::copy(planes, planes + 3, p->planes);
        registerScreenPrim(p, p->planes, 3);
    }
}

void drawMovieYuva(cLockableTexture* const planes[4], const float rect[4], const float uv[8])
{
    record(4, planes, rect, uv);
    if (!planes[0] || !planes[1] || !planes[2] || !planes[3]) return;
    if (cPrimFTyuva* p = texturedPrim<cPrimFTyuva>(rect, uv, 0)) {
        std::copy(planes, planes + 4, p->planes);
        registerScreenPrim(p, p->planes, 4);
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
        const cTexture* owner = texture;
        registerScreenPrim(p, &owner, 1);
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
}

void removeSystemServices()
{
    MovieLayer::setDevice(nullptr);
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        gLive.clear();
    }
    HTextureStreamer::setDevice(nullptr);
    TextureManager::finalize();
    TextureInfoManager::finalize();
}

}  // namespace Hw
