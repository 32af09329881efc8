#pragma once
// Render-target selection: a setting of up to four colour targets and one
// depth surface, applied with as few device calls as possible (the last
// applied setting is mirrored), the back buffer set aside while a texture
// is target 0, multisampled targets resolved into their textures as they
// leave a slot, the viewport and current target size that follow a switch,
// and copies between the current target and textures, read-back included.
// Drawing thread only (and the frame begin before the drawing starts).
#include <cstdint>

namespace Hw {

class cTexture;
class cLockableTexture;
class cDepthSurface;

class cRenderTargetInfo {
public:
    struct Slot {
        cTexture* target = nullptr;  // a cTargetTexture, or another texture of one entry; null: none
        uint32_t word = 0;           // stored with the target (callers pass 0 or 1)
    };

    cRenderTargetInfo() = default;
    virtual ~cRenderTargetInfo() = default;
    cRenderTargetInfo(const cRenderTargetInfo&) = default;
    cRenderTargetInfo& operator=(const cRenderTargetInfo&) = default;

    // False (nothing stored) for slot 4 and up.
    bool setTarget(uint32_t slot, cTexture* target, uint32_t word);
    cTexture* getTarget(uint32_t slot) const;
    uint32_t getWord(uint32_t slot) const { return slot < 4 ? slots[slot].word : 0; }
    void setDepthSurface(cDepthSurface* depth) { depthSurface = depth; }
    cDepthSurface* getDepthSurface() const { return depthSurface; }
    // All eleven fields equal.
    bool sameAs(const cRenderTargetInfo& other) const;

    Slot slots[4];
    cDepthSurface* depthSurface = nullptr;  // null: the default depth surface
    uint32_t words[2] = {0, 0};             // stored and compared, not interpreted here
};

// Nothing in the system makes one.
class cRenderPredicate {
public:
    virtual ~cRenderPredicate() = default;
};

// Applies a setting: nothing (true) when it equals the last one applied.
// On failure the device is put back to the last applied setting.
bool applyRenderTarget(cRenderTargetInfo* setting, bool setViewport);
bool applyRenderTargetAlways(cRenderTargetInfo* setting, bool setViewport);
// The default setting (slot 0 = {none, 1}): the back buffer and the
// default depth surface again, the viewport of the display.
bool resetRenderTarget();
bool resetRenderTargetAlways();
// Slot 0 = {target, 1}, the depth surface and the second further word.
bool setRenderTarget(cTexture* target, cDepthSurface* depth, uint32_t lastWord, bool setViewport);
void getRenderTargetInfo(cRenderTargetInfo* out);
// The last applied target of slot 0-3; null otherwise.
cTexture* getRenderTarget(uint32_t slot);
void setDefaultDepthSurface(cDepthSurface* depth);
cDepthSurface* getDefaultDepthSurface();
void setCurrentTargetSize(uint32_t width, uint32_t height);
uint32_t getCurrentTargetWidth();
uint32_t getCurrentTargetHeight();

// The frame begin's scene: the device scene begun, the back buffer back as
// target 0, targets 1-3 none, the default depth surface's depth-stencil
// surface (the back buffer's without one). False when the device refuses.
bool beginScene(cDepthSurface* defaultDepth);

// Copies with point filtering, into level 0 of the destination's texture.
// A rectangle {x, y, x + width, y + height} of the source lands at the
// destination's top left; without one (width or height 0) the top-left
// area of the smaller of the two sizes is copied.
bool copyRenderTarget(cTexture* destination, int32_t x, int32_t y, int32_t width, int32_t height);
bool copyTexture(cTexture* destination, cTexture* source, int32_t x, int32_t y, int32_t width, int32_t height,
                 bool whole);
// The whole source onto the whole destination, stretched, point filtered.
bool stretchTexture(cTexture* destination, cTexture* source);
// Draws the texture, scaled to width x height, into the target at (x, y),
// point filtered; parts outside the target are cut off. 0 when either has
// no surface or the device refuses the copy.
int32_t drawTextureQuad(const cTexture* texture, cTexture* target, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t flags);
// The current target 0 into a lockable texture of its size, for reading on
// the CPU. Runs on the device's thread only: elsewhere it fails and says so.
bool readRenderTarget(cLockableTexture* texture);

namespace detail {
// The frame begin: the mirror forgotten, the target size the back buffer's.
void resetRenderTargetFrame(uint32_t width, uint32_t height);
// The device's shutdown and reset: the saved back buffer forgotten.
void forgetSavedBackBuffer();
}  // namespace detail

}  // namespace Hw
