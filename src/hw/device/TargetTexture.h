#pragma once
// Textures the program draws into or fills itself, made on the device rather
// than loaded: render targets (a surface the device draws into, multisampled
// when anti-aliasing is on, with a texture beside it that shaders sample),
// lockable textures that the CPU fills or reads back, and depth surfaces
// (a depth-stencil surface, with a depth texture beside it in mode 4).
//
// Every such object of the device's default pool is entered in the
// device-resource registry with what it takes to make it again: the device
// reset releases them all before the backend reset and re-creates them
// afterwards, at the new back-buffer size for those that had the old one.
// Owners of screen-sized targets therefore remake nothing after a
// resolution change.
#include <cstdint>
#include <functional>

#include "hw/device/Texture.h"

namespace Hw {

// Kinds of registered objects.
inline constexpr uint32_t kResourceDepthStencil = 0;   // depth-stencil surface, D24S8
inline constexpr uint32_t kResourceRenderSurface = 1;  // a target's render-target surface
inline constexpr uint32_t kResourceQuery = 6;          // occlusion query
inline constexpr uint32_t kResourceLockable = 7;       // lockable texture of the default pool
inline constexpr uint32_t kResourceTargetTexture = 8;  // a target's texture
inline constexpr uint32_t kResourceDepthTexture = 9;   // depth texture, D24X8
// Creation flag: never multisampled (a width of 8 has the same effect).
inline constexpr uint32_t kTargetNoMultiSample = 9;
// Target format selectors: 1 R32F, 5 "NULL" (drawn into for its depth
// only), anything else A8R8G8B8.
inline constexpr uint32_t kTargetFormatR32F = 1;
inline constexpr uint32_t kTargetFormatNull = 5;
// Lockable modes: 0 A8R8G8B8 in system memory (not registered, survives a
// reset); 1 and 2 A8R8G8B8; 3 A8 (never resized); 4 A32B32G32R32F.
inline constexpr uint32_t kLockableModes = 5;
// Depth-surface mode with a depth texture beside the surface.
inline constexpr uint32_t kDepthModeTexture = 4;

// What a registered object's owner keeps of its size: the registry updates
// it when it re-creates the object at another size or sample count.
class cDeviceResourceOwner {
public:
    virtual ~cDeviceResourceOwner() = default;
    virtual void resourceResized(uint32_t width, uint32_t height) = 0;
    virtual void resourceMultiSampled(uint32_t samples) = 0;
};

// One registered object.
struct DeviceResourceRecord {
    uint32_t resource = 0;    // the backend's handle
    uint32_t* slot = nullptr; // the owner's field holding it: the reset writes the new handle there
    uint32_t kind = 0;
    uint32_t width = 0, height = 0;
    uint32_t usage = 0;
    uint32_t format = 0;
    uint32_t pool = 0;
    cDeviceResourceOwner* owner = nullptr;
    uint32_t flag = 0;
    DeviceResourceRecord* previous = nullptr;
    DeviceResourceRecord* next = nullptr;
};

namespace DeviceResourceRegistry {

inline constexpr uint32_t kCapacity = 10000;

// The device's start-up and shutdown make and drop the record pool; a
// registry without pool registers nothing.
bool initialize();
void finalize();
// Appends a record under the lock. False, with nothing added, when all
// records are in use or there is no pool: the caller's creation fails.
bool add(uint32_t resource, uint32_t kind, uint32_t* slot, uint32_t width, uint32_t height, uint32_t usage,
         uint32_t format, uint32_t pool, cDeviceResourceOwner* owner, uint32_t flag);
// Removes the record of an owner's field (null: nothing). Owners release
// through it, since a field is 0 after a reset that could not make its
// object again, and its record must still go.
void removeSlot(const uint32_t* slot);
// Removes the first record, in registration order, of the object: the
// handle with the kind's handle space (queries and surfaces share one,
// textures have theirs). Nothing for 0 or an object not registered.
void remove(uint32_t kind, uint32_t resource);
// Before the backend reset: releases every registered object and stores 0
// in its slot.
void releaseDefaultPool();
// After it: makes every object again in registration order, those of the
// old back-buffer size at the new one (A8 lockable textures keep theirs);
// false at the first failure.
bool recreate(uint32_t oldWidth, uint32_t oldHeight, uint32_t newWidth, uint32_t newHeight);
// Records in use, and a walk over them in registration order (tests).
uint32_t size();
void forEach(const std::function<void(const DeviceResourceRecord&)>& visit);

}  // namespace DeviceResourceRegistry

// A texture the device draws into: its embedded entry (index 0) holds the
// texture that shaders sample, as a device texture whose backend copy is the
// handle itself; the render-target surface is what the device draws into
// (the texture is bound instead unless the surface is multisampled).
class cTargetTexture : public cTexture, public cDeviceResourceOwner {
public:
    cTargetTexture() = default;
    // Releases what the object holds, registry records included.
    ~cTargetTexture() override;

    // Releases what the object holds, then makes the surface and the
    // texture; false (with everything released again) on failure.
    bool create(uint32_t width, uint32_t height, uint32_t flag, uint32_t formatSelector);
    // The partner is ignored.
    bool create(cTargetTexture* partner, uint32_t width, uint32_t height, uint32_t flag, uint32_t formatSelector);
    void release();

    uint32_t surface() const { return surface_; }
    // The texture's backend handle (0: none).
    uint32_t texture() const;
    // The embedded entry's fields.
    uint32_t width() const { return ownEntry().width; }
    uint32_t height() const { return ownEntry().height; }
    uint32_t multiSample() const { return ownEntry().multiSample; }
    bool nullFormat() const { return ownEntry().nullFormat != 0; }
    uint32_t mipLevels() const { return ownEntry().mipLevels; }
    uint32_t type() const { return ownEntry().type; }

    void resourceResized(uint32_t width, uint32_t height) override;
    void resourceMultiSampled(uint32_t samples) override { ownEntry().multiSample = samples; }

private:
    uint32_t surface_ = 0;
};

// A target made by the overload that names a partner.
class cShareTargetTexture : public cTargetTexture {};
// Never made by the program.
class cZTexture : public cTargetTexture {};

// A texture whose memory the CPU fills or reads back.
class cLockableTexture : public cTexture, public cDeviceResourceOwner {
public:
    cLockableTexture() = default;
    ~cLockableTexture() override;

    // Releases what the object holds, then makes the texture of the mode;
    // false for a bad mode or size, or when the device refuses.
    bool create(uint32_t width, uint32_t height, uint32_t mode);
    // Level 0, whole surface: the memory and its row pitch. False, with both
    // 0, without a texture or when it is locked already. lockDiscard may run
    // on any thread; what it writes reaches the device before the texture's
    // next use. lockReadOnly reads what was written or read back last.
    bool lockReadOnly(void** bits, uint32_t* pitch);
    bool lockDiscard(void** bits, uint32_t* pitch);
    // False without a texture or when it is not locked.
    bool unlock();
    void release();

    uint32_t mode() const { return mode_; }
    uint32_t texture() const;
    uint32_t width() const { return ownEntry().width; }
    uint32_t height() const { return ownEntry().height; }
    uint32_t format() const { return ownEntry().texture ? ownEntry().texture->format : 0; }

    void resourceResized(uint32_t width, uint32_t height) override;
    void resourceMultiSampled(uint32_t) override {}

private:
    bool lock(bool readOnly, void** bits, uint32_t* pitch);
    uint32_t mode_ = 0;
    uint32_t registered_ = 0;
};

// A depth-stencil surface, and in mode 4 a depth texture beside it that
// shaders sample as plain depth.
class cDepthSurface : public cDeviceResourceOwner {
public:
    cDepthSurface() = default;
    ~cDepthSurface() override;
    cDepthSurface(const cDepthSurface&) = delete;
    cDepthSurface& operator=(const cDepthSurface&) = delete;

    bool create(uint32_t width, uint32_t height, uint32_t flag, uint32_t mode);
    void release();

    uint32_t surface() const { return surface_; }
    uint32_t depthTexture() const { return depthTexture_.backendHandle; }
    // The depth texture as a texture to bind to a sampler (null without one).
    const DeviceTexture* depthTextureObject() const
    {
        return depthTexture_.backendHandle ? &depthTexture_ : nullptr;
    }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t multiSample() const { return multiSample_; }

    void resourceResized(uint32_t width, uint32_t height) override;
    void resourceMultiSampled(uint32_t samples) override { multiSample_ = samples; }

private:
    DeviceTexture depthTexture_;  // backendHandle: the depth texture
    uint32_t surface_ = 0;
    uint32_t width_ = 0, height_ = 0;
    uint32_t multiSample_ = 0;
};

// Samples of a surface made now at the width with the flag: none at width
// 8 or flag 9, else the device's anti-aliasing samples.
uint32_t targetSamples(uint32_t width, uint32_t flag);

}  // namespace Hw
