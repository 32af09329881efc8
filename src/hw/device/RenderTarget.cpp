#include "hw/device/RenderTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/TargetTexture.h"
#include "hw/device/Texture.h"
#include "platform/gfx.h"

namespace Hw {

namespace {

using platform::SurfaceKind;
using platform::SurfaceRef;

struct Selection {
    cRenderTargetInfo mirror;
    SurfaceRef savedBackBuffer;  // kind None: nothing saved
    cDepthSurface* defaultDepth = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
};
Selection gSel;

// What a slot binds of a target: its render-target surface when it has one
// that differs from the texture (multisampled or colourless), else its
// texture; a texture object of one entry binds that entry's texture.
SurfaceRef surfaceOf(cTexture* target)
{
    if (!target) return SurfaceRef{};
    if (auto* t = dynamic_cast<cTargetTexture*>(target)) {
        if (t->multiSample() && t->surface()) return SurfaceRef{SurfaceKind::Surface, t->surface()};
        if (t->texture()) return SurfaceRef{SurfaceKind::Texture, t->texture()};
        return SurfaceRef{};
    }
    const cTextureInstance* e = target->getEntry(0);
    const uint32_t handle = e && e->texture ? detail::textureHandle(e->texture) : 0;
    return handle ? SurfaceRef{SurfaceKind::Texture, handle} : SurfaceRef{};
}

SurfaceRef textureSurfaceOf(cTexture* target)
{
    if (!target) return SurfaceRef{};
    if (auto* t = dynamic_cast<cTargetTexture*>(target))
        return t->texture() ? SurfaceRef{SurfaceKind::Texture, t->texture()} : SurfaceRef{};
    if (auto* l = dynamic_cast<cLockableTexture*>(target))
        return l->texture() ? SurfaceRef{SurfaceKind::Texture, l->texture()} : SurfaceRef{};
    return surfaceOf(target);
}

SurfaceRef depthOf(cDepthSurface* depth)
{
    if (!depth) return SurfaceRef{SurfaceKind::BackBuffer, 0};
    if (depth->depthTexture()) return SurfaceRef{SurfaceKind::Texture, depth->depthTexture()};
    if (depth->surface()) return SurfaceRef{SurfaceKind::Surface, depth->surface()};
    return SurfaceRef{SurfaceKind::BackBuffer, 0};
}

// A multisampled target leaving a slot: its surface into its texture.
void resolve(platform::GraphicsBackend& backend, cTexture* target)
{
    auto* t = dynamic_cast<cTargetTexture*>(target);
    if (!t || t->nullFormat() || !t->multiSample() || !t->surface() || !t->texture()) return;
    backend.stretchRect(SurfaceRef{SurfaceKind::Surface, t->surface()}, nullptr,
                        SurfaceRef{SurfaceKind::Texture, t->texture()}, nullptr);
}

// Binds a target to a slot (step 1 b-c), without resolving.
bool bindSlot(platform::GraphicsBackend& backend, uint32_t slot, cTexture* target)
{
    SurfaceRef surface = surfaceOf(target);
    if (slot == 0) {
        if (!target) {
            if (gSel.savedBackBuffer.kind == SurfaceKind::None) return true;
            surface = gSel.savedBackBuffer;
            gSel.savedBackBuffer = SurfaceRef{};
        } else if (gSel.savedBackBuffer.kind == SurfaceKind::None) {
            backend.getRenderTarget(0, gSel.savedBackBuffer);
        }
        // A target without texture binds nothing: target 0 stays.
        if (surface.kind == SurfaceKind::None) return true;
    }
    return backend.setRenderTarget(slot, surface);
}

// Puts the device back to the mirror's setting after a failed switch.
void restoreMirror(platform::GraphicsBackend& backend)
{
    const cRenderTargetInfo& m = gSel.mirror;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        SurfaceRef surface = surfaceOf(m.slots[slot].target);
        if (slot == 0 && !m.slots[0].target) {
            if (gSel.savedBackBuffer.kind == SurfaceKind::None) continue;
            surface = gSel.savedBackBuffer;
            gSel.savedBackBuffer = SurfaceRef{};
        }
        if (slot == 0 && surface.kind == SurfaceKind::None) continue;
        SurfaceRef current;
        backend.getRenderTarget(slot, current);
        if (!(current == surface)) backend.setRenderTarget(slot, surface);
    }
    const SurfaceRef depth = depthOf(m.depthSurface ? m.depthSurface : gSel.defaultDepth);
    SurfaceRef current;
    backend.getDepthStencilSurface(current);
    if (!(current == depth)) backend.setDepthStencilSurface(depth);
}

uint32_t entryWidth(cTexture* t)
{
    const cTextureInstance* e = t ? t->getEntry(0) : nullptr;
    return e ? e->width : 0;
}
uint32_t entryHeight(cTexture* t)
{
    const cTextureInstance* e = t ? t->getEntry(0) : nullptr;
    return e ? e->height : 0;
}

bool switchTargets(cRenderTargetInfo& n, bool setViewport)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    cRenderTargetInfo& m = gSel.mirror;
    // 1
    for (uint32_t slot = 0; slot < 4; ++slot) {
        if (n.slots[slot].target == m.slots[slot].target) continue;
        resolve(*backend, m.slots[slot].target);
        if (!bindSlot(*backend, slot, n.slots[slot].target)) {
            restoreMirror(*backend);
            return false;
        }
    }
    // 2
    if (n.depthSurface != m.depthSurface &&
        !backend->setDepthStencilSurface(depthOf(n.depthSurface ? n.depthSurface : gSel.defaultDepth))) {
        restoreMirror(*backend);
        return false;
    }
    // 3: a word once set stays while the same target stays bound.
    for (uint32_t slot = 0; slot < 4; ++slot)
        if (n.slots[slot].target == m.slots[slot].target && m.slots[slot].word != 0)
            n.slots[slot].word = m.slots[slot].word;
    m.slots[0] = n.slots[0], m.slots[1] = n.slots[1], m.slots[2] = n.slots[2], m.slots[3] = n.slots[3];
    m.depthSurface = n.depthSurface;
    m.words[0] = n.words[0], m.words[1] = n.words[1];
    // 4
    if (setViewport) {
        uint32_t width = 0, height = 0;
        if (cTexture* t = n.slots[0].target) {
            width = entryWidth(t), height = entryHeight(t);
        } else {
            const DeviceInfo& info = getDeviceInfo();
            width = info.displayWidth ? info.displayWidth : uint32_t(getRenderTargetWidth());
            height = info.displayHeight ? info.displayHeight : uint32_t(getRenderTargetHeight());
        }
        DeviceViewport viewport;
        viewport.width = width, viewport.height = height;
        Hw::setViewport(viewport);
        setCurrentTargetSize(width, height);
    }
    return true;
}

cRenderTargetInfo defaultSetting()
{
    cRenderTargetInfo info;
    info.slots[0].word = 1;
    return info;
}

}  // namespace

bool cRenderTargetInfo::setTarget(uint32_t slot, cTexture* target, uint32_t word)
{
    if (slot >= 4) return false;
    slots[slot].target = target;
    slots[slot].word = word;
    return true;
}

cTexture* cRenderTargetInfo::getTarget(uint32_t slot) const { return slot < 4 ? slots[slot].target : nullptr; }

bool cRenderTargetInfo::sameAs(const cRenderTargetInfo& o) const
{
    for (uint32_t i = 0; i < 4; ++i)
        if (slots[i].target != o.slots[i].target || slots[i].word != o.slots[i].word) return false;
    return depthSurface == o.depthSurface && words[0] == o.words[0] && words[1] == o.words[1];
}

bool applyRenderTarget(cRenderTargetInfo* setting, bool setViewport)
{
    if (!setting) return false;
    if (setting->sameAs(gSel.mirror)) return true;
    return switchTargets(*setting, setViewport);
}

bool applyRenderTargetAlways(cRenderTargetInfo* setting, bool setViewport)
{
    return setting && switchTargets(*setting, setViewport);
}

bool resetRenderTarget()
{
    cRenderTargetInfo info = defaultSetting();
    return applyRenderTarget(&info, true);
}

bool resetRenderTargetAlways()
{
    cRenderTargetInfo info = defaultSetting();
    return applyRenderTargetAlways(&info, true);
}

bool setRenderTarget(cTexture* target, cDepthSurface* depth, uint32_t lastWord, bool setViewport)
{
    cRenderTargetInfo info;
    info.slots[0] = {target, 1};
    info.depthSurface = depth;
    info.words[1] = lastWord;
    return applyRenderTarget(&info, setViewport);
}

void getRenderTargetInfo(cRenderTargetInfo* out)
{
    if (!out) return;
    const cRenderTargetInfo& m = gSel.mirror;
    std::copy(std::begin(m.slots), std::end(m.slots), out->slots);
    out->depthSurface = m.depthSurface;
    out->words[0] = m.words[0], out->words[1] = m.words[1];
}

cTexture* getRenderTarget(uint32_t slot) { return gSel.mirror.getTarget(slot); }
void setDefaultDepthSurface(cDepthSurface* depth) { gSel.defaultDepth = depth; }
cDepthSurface* getDefaultDepthSurface() { return gSel.defaultDepth; }

void setCurrentTargetSize(uint32_t width, uint32_t height)
{
    gSel.targetWidth = width;
    gSel.targetHeight = height;
}
uint32_t getCurrentTargetWidth() { return gSel.targetWidth; }
uint32_t getCurrentTargetHeight() { return gSel.targetHeight; }

bool beginScene(cDepthSurface* defaultDepth)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    const float pointSizeMax = 512.0f;
    uint32_t bits;
    std::memcpy(&bits, &pointSizeMax, 4);
    backend->setRenderState(platform::kRsPointSizeMax, bits);
    if (!backend->beginScene()) return false;
    if (gSel.savedBackBuffer.kind != SurfaceKind::None) {
        const SurfaceRef saved = gSel.savedBackBuffer;
        gSel.savedBackBuffer = SurfaceRef{};
        if (!backend->setRenderTarget(0, saved)) return false;
    }
    for (uint32_t slot = 1; slot < 4; ++slot) {
        SurfaceRef current;
        backend->getRenderTarget(slot, current);
        if (current.kind != SurfaceKind::None && !backend->setRenderTarget(slot, SurfaceRef{})) return false;
    }
    // The depth-stencil surface, never the depth texture, at the frame's start.
    const SurfaceRef depth = defaultDepth && defaultDepth->surface()
                                 ? SurfaceRef{SurfaceKind::Surface, defaultDepth->surface()}
                                 : SurfaceRef{SurfaceKind::BackBuffer, 0};
    SurfaceRef current;
    backend->getDepthStencilSurface(current);
    return current == depth || backend->setDepthStencilSurface(depth);
}

bool copyRenderTarget(cTexture* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    SurfaceRef source;
    const SurfaceRef dst = textureSurfaceOf(destination);
    if (!backend->getRenderTarget(0, source) || dst.kind == SurfaceKind::None) return false;
    if (width <= 0 || height <= 0) return backend->stretchRect(source, nullptr, dst, nullptr);
    const platform::ClearRect s{x, y, x + width, y + height}, d{0, 0, width, height};
    return backend->stretchRect(source, &s, dst, &d);
}

bool copyTexture(cTexture* destination, cTexture* source, int32_t x, int32_t y, int32_t width, int32_t height,
                 bool whole)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    const SurfaceRef src = textureSurfaceOf(source), dst = textureSurfaceOf(destination);
    if (src.kind == SurfaceKind::None || dst.kind == SurfaceKind::None) return false;
    if (whole || width <= 0 || height <= 0) return backend->stretchRect(src, nullptr, dst, nullptr);
    const platform::ClearRect s{x, y, x + width, y + height}, d{0, 0, width, height};
    return backend->stretchRect(src, &s, dst, &d);
}

bool stretchTexture(cTexture* destination, cTexture* source)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    const SurfaceRef src = textureSurfaceOf(source), dst = textureSurfaceOf(destination);
    int sw = 0, sh = 0, dw = 0, dh = 0;
    if (!backend->surfaceSize(src, sw, sh) || !backend->surfaceSize(dst, dw, dh)) return false;
    const platform::ClearRect s{0, 0, sw, sh}, d{0, 0, dw, dh};
    return backend->stretchRect(src, &s, dst, &d);
}

int32_t drawTextureQuad(const cTexture* texture, cTexture* target, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return 0;
    const SurfaceRef src = textureSurfaceOf(const_cast<cTexture*>(texture)), dst = textureSurfaceOf(target);
    int sw = 0, sh = 0, dw = 0, dh = 0;
    if (src.kind == SurfaceKind::None || dst.kind == SurfaceKind::None || !backend->surfaceSize(src, sw, sh) ||
        !backend->surfaceSize(dst, dw, dh))
        return 0;
    if (width <= 0 || height <= 0) return 1;
    // The part inside the target, and the part of the source that lands
    // there (whole texels, rounded outwards).
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + width, dw), y1 = std::min<int64_t>(int64_t(y) + height, dh);
    if (x0 >= x1 || y0 >= y1) return 1;
    auto down = [](int64_t v, int64_t size, int64_t extent) { return int(v * size / extent); };
    auto up = [](int64_t v, int64_t size, int64_t extent) { return int((v * size + extent - 1) / extent); };
    const platform::ClearRect s{down(x0 - x, sw, width), down(y0 - y, sh, height), up(x1 - x, sw, width),
                                up(y1 - y, sh, height)};
    const platform::ClearRect d{int(x0), int(y0), int(x1), int(y1)};
    return backend->stretchRect(src, &s, dst, &d) ? 1 : 0;
}

bool readRenderTarget(cLockableTexture* texture)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend || !texture || !texture->texture()) return false;
    if (!Device::onDeviceThread()) {
        std::fprintf(stderr, "qtx: a render target can be read back on the device's thread only\n");
        return false;
    }
    SurfaceRef source;
    return backend->getRenderTarget(0, source) && backend->getRenderTargetData(source, texture->texture());
}

namespace detail {

void resetRenderTargetFrame(uint32_t width, uint32_t height)
{
    gSel.mirror = cRenderTargetInfo{};
    setCurrentTargetSize(width, height);
}

void forgetSavedBackBuffer()
{
    gSel.savedBackBuffer = SurfaceRef{};
    gSel.mirror = cRenderTargetInfo{};
}

}  // namespace detail

}  // namespace Hw
