#include "hw/device/TargetTexture.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "hw/device/Device.h"
#include "platform/gfx.h"

namespace Hw {

namespace {

// Kinds whose handles come from the backend's texture space.
bool textureKind(uint32_t kind)
{
    return kind == kResourceLockable || kind == kResourceTargetTexture || kind == kResourceDepthTexture;
}

struct Registry {
    std::mutex lock;
    std::unique_ptr<DeviceResourceRecord[]> pool;
    DeviceResourceRecord* freeList = nullptr;  // through next
    DeviceResourceRecord* head = nullptr;
    DeviceResourceRecord* tail = nullptr;
    uint32_t used = 0;
};
Registry& registry()
{
    static auto* r = new Registry();
    return *r;
}

void releaseObject(platform::GraphicsBackend& backend, uint32_t kind, uint32_t handle)
{
    if (!handle) return;
    switch (kind) {
    case kResourceDepthStencil:
    case kResourceRenderSurface: backend.destroySurface(handle); break;
    case kResourceQuery: backend.destroyQuery(handle); break;
    default: backend.destroyTexture(handle); break;
    }
}

// Releases a registered object held in `slot`: its record first (also when
// the slot is empty after a failed re-creation).
void releaseRegistered(uint32_t kind, uint32_t& slot)
{
    DeviceResourceRegistry::removeSlot(&slot);
    if (!slot) return;
    if (platform::GraphicsBackend* backend = Device::backend()) releaseObject(*backend, kind, slot);
    slot = 0;
}

// A texture handle wrapped as a device texture that the layer binds like
// any other: its backend copy is the handle itself.
void adopt(DeviceTexture& t, uint32_t width, uint32_t height, uint32_t format)
{
    t.width = width;
    t.height = height;
    t.format = format;
    t.backendGeneration = Device::generation();
}

void forget(DeviceTexture& t)
{
    // The handle is released by its owner.
    t.backendHandle = 0;
    detail::forgetDeviceTexture(&t);
    t.width = t.height = t.format = 0;
}

// The device texture of an embedded entry, made on first use (owned by the
// entry); null when out of memory.
DeviceTexture* deviceTextureOf(cTextureInstance& e)
{
    if (!e.texture) {
        e.texture = new (std::nothrow) DeviceTexture();
        e.owned = 1;
    }
    return e.texture;
}

// Releases the handle held in the entry's device texture (its record
// first) and returns the entry to its default state.
void releaseEntry(cTextureInstance& e, uint32_t kind, bool registered)
{
    if (e.texture) {
        if (registered) {
            releaseRegistered(kind, e.texture->backendHandle);
        } else if (e.texture->backendHandle) {
            if (platform::GraphicsBackend* backend = Device::backend()) backend->destroyTexture(e.texture->backendHandle);
        }
        forget(*e.texture);
    }
    e.release();
}

uint32_t handleOf(const cTextureInstance& e) { return e.texture ? e.texture->backendHandle : 0; }

uint32_t targetFormat(uint32_t selector)
{
    return selector == kTargetFormatR32F   ? platform::kFormatR32F
           : selector == kTargetFormatNull ? platform::kFormatNull
                                           : platform::kFormatA8R8G8B8;
}

}  // namespace

uint32_t targetSamples(uint32_t width, uint32_t flag)
{
    if (width == 8 || flag == kTargetNoMultiSample) return 0;
    return getAntiAliasSamples();
}

// ---- The registry ----

namespace DeviceResourceRegistry {

bool initialize()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    if (r.pool) return true;
    r.pool.reset(new (std::nothrow) DeviceResourceRecord[kCapacity]);
    if (!r.pool) return false;
    r.freeList = nullptr;
    for (uint32_t i = kCapacity; i-- > 0;) {
        r.pool[i].next = r.freeList;
        r.freeList = &r.pool[i];
    }
    r.head = r.tail = nullptr;
    r.used = 0;
    return true;
}

void finalize()
{
    // Objects still registered go with the device; their owners are left
    // holding nothing, so a later release or create touches no other device.
    releaseDefaultPool();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.pool.reset();
    r.freeList = r.head = r.tail = nullptr;
    r.used = 0;
}

bool add(uint32_t resource, uint32_t kind, uint32_t* slot, uint32_t width, uint32_t height, uint32_t usage,
         uint32_t format, uint32_t pool, cDeviceResourceOwner* owner, uint32_t flag)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    DeviceResourceRecord* rec = r.freeList;
    if (!rec) {
        std::fprintf(stderr, "qtx: the device-resource registry is full (%u records)\n", kCapacity);
        return false;
    }
    r.freeList = rec->next;
    *rec = DeviceResourceRecord{resource, slot, kind, width, height, usage, format, pool, owner, flag, r.tail, nullptr};
    (r.tail ? r.tail->next : r.head) = rec;
    r.tail = rec;
    ++r.used;
    return true;
}

namespace {
// Removes the first record the test picks (under the lock).
template <class Pick>
void removeFirst(Pick pick)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    for (DeviceResourceRecord* rec = r.head; rec; rec = rec->next) {
        if (!pick(*rec)) continue;
        (rec->previous ? rec->previous->next : r.head) = rec->next;
        (rec->next ? rec->next->previous : r.tail) = rec->previous;
        *rec = DeviceResourceRecord{};
        rec->next = r.freeList;
        r.freeList = rec;
        --r.used;
        return;
    }
}
}  // namespace

void remove(uint32_t kind, uint32_t resource)
{
    if (!resource) return;
    removeFirst([&](const DeviceResourceRecord& rec) {
        return rec.resource == resource && textureKind(rec.kind) == textureKind(kind);
    });
}

void removeSlot(const uint32_t* slot)
{
    if (!slot) return;
    removeFirst([&](const DeviceResourceRecord& rec) { return rec.slot == slot; });
}

void releaseDefaultPool()
{
    platform::GraphicsBackend* backend = Device::backend();
    for (DeviceResourceRecord* rec = registry().head; rec; rec = rec->next) {
        if (backend) releaseObject(*backend, rec->kind, rec->resource);
        rec->resource = 0;
        if (rec->slot) *rec->slot = 0;
    }
}

bool recreate(uint32_t oldWidth, uint32_t oldHeight, uint32_t newWidth, uint32_t newHeight)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    for (DeviceResourceRecord* rec = registry().head; rec; rec = rec->next) {
        if (rec->kind == kResourceQuery) {
            rec->resource = backend->createQuery();
        } else {
            // 1: screen-sized objects follow the back buffer.
            if (rec->width == oldWidth && rec->height == oldHeight &&
                !(rec->kind == kResourceLockable && rec->format == platform::kFormatA8)) {
                rec->width = newWidth;
                rec->height = newHeight;
                if (rec->owner) rec->owner->resourceResized(newWidth, newHeight);
            }
            const int w = static_cast<int>(rec->width), h = static_cast<int>(rec->height);
            switch (rec->kind) {
            case kResourceDepthStencil:
            case kResourceRenderSurface: {
                const uint32_t samples = targetSamples(rec->width, rec->flag);
                rec->resource = rec->kind == kResourceDepthStencil
                                    ? backend->createDepthStencilSurface(w, h, samples)
                                    : backend->createRenderTargetSurface(w, h, rec->format, samples);
                if (rec->owner && samples) rec->owner->resourceMultiSampled(samples);
                break;
            }
            case kResourceLockable:
            case kResourceTargetTexture:
            case kResourceDepthTexture:
                rec->resource = backend->createDeviceTexture(w, h, rec->format, rec->usage, rec->pool);
                break;
            default: continue;  // not an object of the default pool
            }
        }
        if (rec->slot) *rec->slot = rec->resource;
        if (!rec->resource) {
            std::fprintf(stderr, "qtx: a device resource (kind %u, %ux%u) could not be made again\n", rec->kind,
                         rec->width, rec->height);
            return false;
        }
    }
    return true;
}

uint32_t size()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.used;
}

void forEach(const std::function<void(const DeviceResourceRecord&)>& visit)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    for (const DeviceResourceRecord* rec = r.head; rec; rec = rec->next) visit(*rec);
}

}  // namespace DeviceResourceRegistry

// ---- Render targets ----

cTargetTexture::~cTargetTexture() { release(); }


bool cTargetTexture::create(cTargetTexture*, uint32_t width, uint32_t height, uint32_t flag, uint32_t formatSelector)
{
    return create(width, height, flag, formatSelector);
}

bool cTargetTexture::create(uint32_t width, uint32_t height, uint32_t flag, uint32_t formatSelector)
{
    // 1
    release();
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    // 2
    const uint32_t format = targetFormat(formatSelector);
    const uint32_t samples = targetSamples(width, flag);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // 3-4
    surface_ = backend->createRenderTargetSurface(w, h, format, samples);
    if (!surface_ || !DeviceResourceRegistry::add(surface_, kResourceRenderSurface, &surface_, width, height, 0,
                                                  format, platform::kPoolManaged, this, flag)) {
        if (surface_) backend->destroySurface(surface_);
        surface_ = 0;
        return false;
    }
    // 5
    cTextureInstance& e = ownEntry();
    DeviceTexture* device = deviceTextureOf(e);
    const uint32_t texture =
        device ? backend->createDeviceTexture(w, h, format, platform::kUsageRenderTarget, platform::kPoolDefault) : 0;
    if (device) device->backendHandle = texture;
    if (!texture || !DeviceResourceRegistry::add(texture, kResourceTargetTexture, &device->backendHandle, width,
                                                 height, platform::kUsageRenderTarget, format,
                                                 platform::kPoolDefault, this, flag)) {
        // A creation never stays half made.
        if (texture) backend->destroyTexture(texture);
        if (device) device->backendHandle = 0;
        release();
        return false;
    }
    // 6-8
    adopt(*device, width, height, format);
    e.width = width;
    e.height = height;
    e.mipLevels = 0;
    e.type = kTextureTypeCreated;
    e.owned = 1;
    e.multiSample = samples;
    e.nullFormat = formatSelector == kTargetFormatNull;
    referToOwnEntry();
    return true;
}

uint32_t cTargetTexture::texture() const { return handleOf(ownEntry()); }

void cTargetTexture::release()
{
    releaseRegistered(kResourceRenderSurface, surface_);
    releaseEntry(ownEntry(), kResourceTargetTexture, true);
    clearReference();
}

void cTargetTexture::resourceResized(uint32_t width, uint32_t height)
{
    cTextureInstance& e = ownEntry();
    e.width = width;
    e.height = height;
    if (e.texture) e.texture->width = width, e.texture->height = height;
}

// ---- Lockable textures ----

namespace {
struct LockableMode {
    uint32_t format, usage, pool;
};
constexpr LockableMode kLockableModeTable[kLockableModes] = {
    {platform::kFormatA8R8G8B8, 0, platform::kPoolSystemMem},
    {platform::kFormatA8R8G8B8, platform::kUsageDynamic, platform::kPoolDefault},
    {platform::kFormatA8R8G8B8, platform::kUsageDynamic, platform::kPoolDefault},
    {platform::kFormatA8, platform::kUsageDynamic, platform::kPoolDefault},
    {platform::kFormatA32B32G32R32F, platform::kUsageDynamic, platform::kPoolDefault},
};
}  // namespace

cLockableTexture::~cLockableTexture() { release(); }

uint32_t cLockableTexture::texture() const { return handleOf(ownEntry()); }

bool cLockableTexture::create(uint32_t width, uint32_t height, uint32_t mode)
{
    // What the object holds goes first, so no texture is left behind.
    release();
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend || mode >= kLockableModes) return false;
    const LockableMode& m = kLockableModeTable[mode];
    cTextureInstance& e = ownEntry();
    DeviceTexture* device = deviceTextureOf(e);
    const uint32_t texture =
        device ? backend->createDeviceTexture(static_cast<int>(width), static_cast<int>(height), m.format, m.usage,
                                              m.pool)
               : 0;
    if (!texture) {
        e.release();
        return false;
    }
    device->backendHandle = texture;
    if (m.pool == platform::kPoolDefault) {
        if (!DeviceResourceRegistry::add(texture, kResourceLockable, &device->backendHandle, width, height, m.usage,
                                         m.format, m.pool, this, 0)) {
            backend->destroyTexture(texture);
            device->backendHandle = 0;
            e.release();
            return false;
        }
        registered_ = 1;
    }
    adopt(*device, width, height, m.format);
    e.width = width;
    e.height = height;
    e.mipLevels = 1;
    e.type = kTextureTypeCreated;
    e.owned = 1;
    e.multiSample = 0;
    referToOwnEntry();
    mode_ = mode;
    return true;
}

bool cLockableTexture::lock(bool readOnly, void** bits, uint32_t* pitch)
{
    platform::GraphicsBackend* backend = Device::backend();
    uint32_t rowPitch = 0;
    const uint32_t handle = texture();
    void* p = backend && handle ? backend->lockDeviceTexture(handle, readOnly, &rowPitch) : nullptr;
    if (!p) rowPitch = 0;
    if (bits) *bits = p;
    if (pitch) *pitch = rowPitch;
    return p != nullptr;
}

bool cLockableTexture::lockReadOnly(void** bits, uint32_t* pitch) { return lock(true, bits, pitch); }
bool cLockableTexture::lockDiscard(void** bits, uint32_t* pitch) { return lock(false, bits, pitch); }

bool cLockableTexture::unlock()
{
    platform::GraphicsBackend* backend = Device::backend();
    const uint32_t handle = texture();
    return backend && handle && backend->unlockDeviceTexture(handle);
}

void cLockableTexture::release()
{
    releaseEntry(ownEntry(), kResourceLockable, registered_ != 0);
    clearReference();
    registered_ = 0;
    mode_ = 0;
}

void cLockableTexture::resourceResized(uint32_t width, uint32_t height)
{
    cTextureInstance& e = ownEntry();
    e.width = width;
    e.height = height;
    if (e.texture) e.texture->width = width, e.texture->height = height;
}

// ---- Depth surfaces ----

cDepthSurface::~cDepthSurface() { release(); }

bool cDepthSurface::create(uint32_t width, uint32_t height, uint32_t flag, uint32_t mode)
{
    // 1
    release();
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend) return false;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const uint32_t samples = targetSamples(width, flag);
    // 2-3
    surface_ = backend->createDepthStencilSurface(w, h, samples);
    if (!surface_ || !DeviceResourceRegistry::add(surface_, kResourceDepthStencil, &surface_, width, height,
                                                  platform::kUsageDepthStencil, platform::kFormatD24S8,
                                                  platform::kPoolManaged, this, flag)) {
        if (surface_) backend->destroySurface(surface_);
        surface_ = 0;
        return false;
    }
    // 4
    if (mode == kDepthModeTexture) {
        const uint32_t texture = backend->createDeviceTexture(w, h, platform::kFormatD24X8,
                                                              platform::kUsageDepthStencil, platform::kPoolDefault);
        depthTexture_.backendHandle = texture;
        if (!texture ||
            !DeviceResourceRegistry::add(texture, kResourceDepthTexture, &depthTexture_.backendHandle, width, height,
                                         platform::kUsageDepthStencil, platform::kFormatD24X8,
                                         platform::kPoolDefault, this, flag)) {
            if (texture) backend->destroyTexture(texture);
            depthTexture_.backendHandle = 0;
            release();
            return false;
        }
        adopt(depthTexture_, width, height, platform::kFormatD24X8);
    }
    // 5
    width_ = width;
    height_ = height;
    multiSample_ = samples;
    return true;
}

void cDepthSurface::release()
{
    releaseRegistered(kResourceDepthTexture, depthTexture_.backendHandle);
    releaseRegistered(kResourceDepthStencil, surface_);
    forget(depthTexture_);
    width_ = height_ = multiSample_ = 0;
}

void cDepthSurface::resourceResized(uint32_t width, uint32_t height)
{
    width_ = depthTexture_.width = width;
    height_ = depthTexture_.height = height;
}

}  // namespace Hw
