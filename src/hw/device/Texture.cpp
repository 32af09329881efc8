#include "hw/device/Texture.h"

#include <algorithm>
#include <cstring>

namespace Hw {

namespace {


// The default render targets, for the device reset. Never destroyed, so
// textures that end at program exit can still leave it.
std::vector<cTexture*>& defaultTargets()
{
    static auto* targets = new std::vector<cTexture*>();
    return *targets;
}

void forgetTarget(cTexture* texture)
{
    auto& targets = defaultTargets();
    targets.erase(std::remove(targets.begin(), targets.end(), texture), targets.end());
}

void allocate(DeviceTexture& t, uint32_t width, uint32_t height)
{
    t.width = width;
    t.height = height;
    t.pitch = width * bytesPerPixel(t.format);
    std::vector<uint8_t>(static_cast<size_t>(t.pitch) * height, 0).swap(t.pixels);
}

int32_t lock(const TextureEntry* entry, void** pixels, uint32_t* pitch)
{
    if (!entry || !entry->texture || entry->texture->locked || entry->texture->pixels.empty()) return 0;
    entry->texture->locked = true;
    if (pixels) *pixels = entry->texture->pixels.data();
    if (pitch) *pitch = entry->texture->pitch;
    return 1;
}

uint32_t pixelAt(const DeviceTexture& t, uint32_t x, uint32_t y)
{
    uint32_t v;
    std::memcpy(&v, &t.pixels[static_cast<size_t>(y) * t.pitch + x * 4], sizeof v);
    return v;
}

}  // namespace

uint32_t bytesPerPixel(uint32_t format)
{
    switch (format) {
    case kFormatA8: return 1;
    case kFormatA32B32G32R32F: return 16;
    default: return 4;
    }
}

cTexture::~cTexture() { releaseTexture(this); }

const TextureEntry* cTexture::getEntry(uint32_t index) const { return index == 0 ? &entry_ : nullptr; }
TextureEntry* cTexture::getEntry(uint32_t index) { return index == 0 ? &entry_ : nullptr; }
void cTexture::reset() { releaseTexture(this); }

int32_t createTexture(cTexture* texture, uint32_t width, uint32_t height, uint32_t format, uint32_t flags)
{
    if (!texture || width == 0 || height == 0 || width > 16384 || height > 16384) return 0;
    releaseTexture(texture);
    auto t = std::make_unique<DeviceTexture>();
    t->format = format;
    t->flags = flags;
    allocate(*t, width, height);
    texture->entry_ = TextureEntry{width, height, t.get()};
    texture->owned_ = std::move(t);
    if (flags & kTextureDefaultTarget) defaultTargets().push_back(texture);
    return 1;
}

int32_t lockTexture(const TextureEntry* entry, void** pixels, uint32_t* pitch) { return lock(entry, pixels, pitch); }
int32_t lockTextureForWrite(const TextureEntry* entry, void** pixels, uint32_t* pitch)
{
    return lock(entry, pixels, pitch);
}

uint32_t unlockTexture(const TextureEntry* entry)
{
    if (!entry || !entry->texture || !entry->texture->locked) return 0;
    entry->texture->locked = false;
    return 1;
}

void releaseTexture(cTexture* texture)
{
    if (!texture) return;
    if (texture->owned_ && (texture->owned_->flags & kTextureDefaultTarget)) forgetTarget(texture);
    texture->owned_.reset();
    texture->entry_ = TextureEntry{};
}

int32_t drawTextureQuad(const cTexture* texture, cTexture* target, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t)
{
    const TextureEntry* src = texture ? texture->getEntry(0) : nullptr;
    TextureEntry* dst = target ? target->getEntry(0) : nullptr;
    if (!src || !src->texture || !dst || !dst->texture) return 0;
    const DeviceTexture& s = *src->texture;
    DeviceTexture& d = *dst->texture;
    if (s.locked || d.locked || s.pixels.empty() || d.pixels.empty()) return 0;
    // Pixels are copied as 32-bit words: both must be of a four-byte format.
    if (bytesPerPixel(s.format) != 4 || bytesPerPixel(d.format) != 4) return 0;
    if (width <= 0 || height <= 0) return 1;
    // Nearest sample of each destination pixel's centre.
    int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    int32_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, d.width);
    int32_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, d.height);
    for (int32_t row = y0; row < y1; ++row) {
        uint32_t sy = static_cast<uint32_t>((static_cast<uint64_t>(row - y) * s.height) / height);
        for (int32_t col = x0; col < x1; ++col) {
            uint32_t sx = static_cast<uint32_t>((static_cast<uint64_t>(col - x) * s.width) / width);
            uint32_t v = pixelAt(s, sx, sy);
            std::memcpy(&d.pixels[static_cast<size_t>(row) * d.pitch + col * 4], &v, sizeof v);
        }
    }
    return 1;
}

bool cLockableTexture::create(uint32_t width, uint32_t height, uint32_t mode)
{
    release();
    static constexpr uint32_t kFormats[5] = {kFormatA8R8G8B8, kFormatA8R8G8B8, kFormatA8R8G8B8, kFormatA8,
                                             kFormatA32B32G32R32F};
    if (mode >= 5) return false;
    if (!createTexture(this, width, height, kFormats[mode], 0)) return false;
    mode_ = mode;
    return true;
}

bool cLockableTexture::lock(void** bits, uint32_t* pitch)
{
    void* p = nullptr;
    uint32_t rowPitch = 0;
    if (!lockTexture(getEntry(0), &p, &rowPitch)) {
        p = nullptr;
        rowPitch = 0;
    }
    if (bits) *bits = p;
    if (pitch) *pitch = rowPitch;
    return true;
}

bool cLockableTexture::lockReadOnly(void** bits, uint32_t* pitch) { return lock(bits, pitch); }
bool cLockableTexture::lockDiscard(void** bits, uint32_t* pitch) { return lock(bits, pitch); }
bool cLockableTexture::unlock() { return unlockTexture(getEntry(0)) != 0; }

void cLockableTexture::release()
{
    releaseTexture(this);
    mode_ = 0;
}

namespace detail {

void loseDefaultTargets()
{
    for (cTexture* target : defaultTargets())
        if (TextureEntry* e = target->getEntry(0); e && e->texture) {
            std::vector<uint8_t>().swap(e->texture->pixels);
            e->texture->locked = false;
        }
}

void remakeDefaultTargets(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0) return;
    for (cTexture* target : defaultTargets())
        if (TextureEntry* e = target->getEntry(0); e && e->texture) {
            allocate(*e->texture, width, height);
            e->width = width;
            e->height = height;
        }
}

}  // namespace detail

}  // namespace Hw
