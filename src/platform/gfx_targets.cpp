// The render-target section of the backend interface: defaults that refuse,
// for backends without targets.
#include "platform/gfx.h"

#include <algorithm>

namespace platform {

uint32_t GraphicsBackend::createRenderTargetSurface(int, int, uint32_t, uint32_t) { return 0; }
uint32_t GraphicsBackend::createDepthStencilSurface(int, int, uint32_t) { return 0; }
void GraphicsBackend::destroySurface(uint32_t) {}
uint32_t GraphicsBackend::createDeviceTexture(int, int, uint32_t, uint32_t, uint32_t) { return 0; }
void* GraphicsBackend::lockDeviceTexture(uint32_t, bool, uint32_t* pitch)
{
    if (pitch) *pitch = 0;
    return nullptr;
}
bool GraphicsBackend::unlockDeviceTexture(uint32_t) { return false; }
bool GraphicsBackend::getRenderTarget(uint32_t, SurfaceRef& out)
{
    out = SurfaceRef{};
    return false;
}
bool GraphicsBackend::setRenderTarget(uint32_t, const SurfaceRef&) { return false; }
bool GraphicsBackend::getDepthStencilSurface(SurfaceRef& out)
{
    out = SurfaceRef{};
    return false;
}
bool GraphicsBackend::setDepthStencilSurface(const SurfaceRef&) { return false; }
bool GraphicsBackend::surfaceSize(const SurfaceRef&, int& width, int& height)
{
    width = height = 0;
    return false;
}
bool GraphicsBackend::stretchRect(const SurfaceRef&, const ClearRect*, const SurfaceRef&, const ClearRect*)
{
    return false;
}
bool GraphicsBackend::getRenderTargetData(const SurfaceRef&, uint32_t) { return false; }
uint32_t GraphicsBackend::createQuery() { return 0; }
void GraphicsBackend::destroyQuery(uint32_t) {}
bool GraphicsBackend::issueQuery(uint32_t, bool) { return false; }
QueryStatus GraphicsBackend::getQueryData(uint32_t, uint32_t& samples)
{
    samples = 0;
    return QueryStatus::Failed;
}

bool renderSurfaceAccepted(bool depth, int width, int height, uint32_t format, uint32_t samples)
{
    const bool known = depth ? format == kFormatD24S8
                             : (format == kFormatA8R8G8B8 || format == kFormatR32F || format == kFormatNull);
    const bool samplesOk = samples == 0 || samples == 2 || samples == 4 || samples == 8;
    return known && samplesOk && width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

bool deviceTextureAccepted(int width, int height, uint32_t format, uint32_t usage, uint32_t pool)
{
    const bool known = usage == kUsageRenderTarget
                           ? (format == kFormatA8R8G8B8 || format == kFormatR32F || format == kFormatNull)
                       : usage == kUsageDepthStencil ? format == kFormatD24X8
                       : (usage == kUsageDynamic || (usage == 0 && pool == kPoolSystemMem))
                           ? (format == kFormatA8R8G8B8 || format == kFormatA8 || format == kFormatA32B32G32R32F)
                           : false;
    return known && width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

uint32_t deviceTexturePitch(int width, uint32_t format)
{
    return uint32_t(width) * (format == kFormatA8 ? 1 : format == kFormatA32B32G32R32F ? 16 : 4);
}

bool resolveCopyRects(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                      const ClearRect* sourceRect, const ClearRect* destinationRect, ClearRect& source,
                      ClearRect& destination)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0) return false;
    const int w = std::min(sourceWidth, destinationWidth), h = std::min(sourceHeight, destinationHeight);
    source = sourceRect ? *sourceRect : ClearRect{0, 0, w, h};
    destination = destinationRect ? *destinationRect : ClearRect{0, 0, w, h};
    auto inside = [](const ClearRect& r, int width, int height) {
        return r.x1 >= 0 && r.y1 >= 0 && r.x2 > r.x1 && r.y2 > r.y1 && r.x2 <= width && r.y2 <= height;
    };
    return inside(source, sourceWidth, sourceHeight) && inside(destination, destinationWidth, destinationHeight);
}

}  // namespace platform
