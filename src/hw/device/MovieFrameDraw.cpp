#include "hw/device/MovieFrameDraw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "hw/device/Device.h"
#include "hw/device/TargetTexture.h"
#include "hw/device/TextureInfoManager.h"
#include "system/movie/MovieLayer.h"
#include "system/texture/HTextureStreamer.h"

namespace Hw {

namespace {

uint64_t gDraws = 0;
MovieDrawRecord gLast;

// The ARGB picture of each movie's planes, keyed by its Y plane: a queued
// quad reads its texture when the frame is presented, so two movies never
// share one. It goes when the Y plane goes.
std::mutex gConvertedLock;
std::unordered_map<const cLockableTexture*, std::unique_ptr<cLockableTexture>> gConverted;

uint8_t clampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A plane texture (one byte a pixel) locked for reading; unlocked when it goes.
struct PlaneLock {
    cLockableTexture* texture = nullptr;
    const uint8_t* bits = nullptr;
    uint32_t pitch = 0, width = 0, height = 0;
    explicit PlaneLock(cLockableTexture* t)
    {
        void* p = nullptr;
        if (!t || t->format() != kFormatA8 || !t->lockReadOnly(&p, &pitch)) return;
        texture = t;
        bits = static_cast<const uint8_t*>(p);
        width = t->width(), height = t->height();
        if (pitch < width) bits = nullptr;
    }
    ~PlaneLock()
    {
        if (texture) texture->unlock();
    }
    PlaneLock(const PlaneLock&) = delete;
    PlaneLock& operator=(const PlaneLock&) = delete;
};

// Converts the Y/U/V (and A) planes into the movie's ARGB picture with the
// BT.601 video-range matrix; null when a plane is missing, too small or
// being written.
const DeviceTexture* convertPlanes(cLockableTexture* const* planes, uint32_t count)
{
    PlaneLock y(planes[0]), u(planes[1]), v(planes[2]), a(count > 3 ? planes[3] : nullptr);
    if (!y.bits || !u.bits || !v.bits || (count > 3 && !a.bits)) return nullptr;
    const uint32_t w = y.width, h = y.height;
    // Chroma planes are half size, rounded down (at least one texel).
    const uint32_t cw = std::max<uint32_t>(w / 2, 1), ch = std::max<uint32_t>(h / 2, 1);
    if (u.width < cw || u.height < ch || v.width < cw || v.height < ch) return nullptr;
    if (a.bits && (a.width < w || a.height < h)) return nullptr;

    std::lock_guard<std::mutex> lock(gConvertedLock);
    std::unique_ptr<cLockableTexture>& out = gConverted[planes[0]];
    if (!out) out = std::make_unique<cLockableTexture>();
    if ((!out->texture() || out->width() != w || out->height() != h) && !out->create(w, h, 1)) return nullptr;
    void* bits = nullptr;
    uint32_t pitch = 0;
    if (!out->lockDiscard(&bits, &pitch)) return nullptr;
    for (uint32_t row = 0; row < h; ++row) {
        const uint8_t* yr = y.bits + size_t(row) * y.pitch;
        const uint32_t crow = std::min(row / 2, ch - 1);
        const uint8_t* ur = u.bits + size_t(crow) * u.pitch;
        const uint8_t* vr = v.bits + size_t(crow) * v.pitch;
        const uint8_t* ar = a.bits ? a.bits + size_t(row) * a.pitch : nullptr;
        uint8_t* dst = static_cast<uint8_t*>(bits) + size_t(row) * pitch;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t cx = std::min(x / 2, cw - 1);
            const int c = 298 * (int(yr[x]) - 16), d = int(ur[cx]) - 128, f = int(vr[cx]) - 128;
            const uint32_t argb = uint32_t(ar ? ar[x] : 255) << 24 |
                                  uint32_t(clampByte((c + 409 * f + 128) >> 8)) << 16 |
                                  uint32_t(clampByte((c - 100 * d - 208 * f + 128) >> 8)) << 8 |
                                  uint32_t(clampByte((c + 516 * d + 128) >> 8));
            std::memcpy(dst + size_t(x) * 4, &argb, 4);
        }
    }
    out->unlock();
    return out->getEntry(0)->texture;
}

// Queues the picture over the rectangle, sampled between the top-left and
// bottom-right texture coordinates.
void queue(const DeviceTexture* picture, const float rect[4], const float uv[8])
{
    if (!picture) return;
    QuadDraw q;
    q.x = rect[0], q.y = rect[1], q.width = rect[2], q.height = rect[3];
    q.u0 = uv[0], q.v0 = uv[1], q.u1 = uv[6], q.v1 = uv[7];
    q.texture = picture;
    q.linear = true;
    queueQuadDraw(q);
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
    return t;
}

void destroyMovieTexture(cLockableTexture* t)
{
    if (!t) return;
    {
        std::lock_guard<std::mutex> lock(gConvertedLock);
        gConverted.erase(t);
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

void drawMovieYuv(cLockableTexture* const planes[3], const float rect[4], const float uv[8])
{
    record(3, planes, rect, uv);
    queue(convertPlanes(planes, 3), rect, uv);
}

void drawMovieYuva(cLockableTexture* const planes[4], const float rect[4], const float uv[8])
{
    record(4, planes, rect, uv);
    queue(convertPlanes(planes, 4), rect, uv);
}

void drawMovieTexture(cLockableTexture* texture, const float rect[4])
{
    static const float kFull[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    record(1, &texture, rect, kFull);
    const cTextureInstance* e = texture ? texture->getEntry(0) : nullptr;
    if (e && e->texture && texture->format() == kFormatA8R8G8B8) queue(e->texture, rect, kFull);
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
        std::lock_guard<std::mutex> lock(gConvertedLock);
        gConverted.clear();
    }
    HTextureStreamer::setDevice(nullptr);
    TextureManager::finalize();
    TextureInfoManager::finalize();
}

}  // namespace Hw
