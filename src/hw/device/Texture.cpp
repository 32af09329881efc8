#include "hw/device/Texture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Hw {

namespace {


void allocate(DeviceTexture& t, uint32_t width, uint32_t height)
{
    ++t.revision;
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

uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// [offset, offset + length) lies inside a block of `size` bytes.
bool fits(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

// Bit position and width of a channel mask (0 for an empty mask).
void maskShape(uint32_t mask, uint32_t& shift, uint32_t& bits)
{
    shift = bits = 0;
    if (!mask) return;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++bits;
    }
}

uint32_t channel(uint32_t value, uint32_t mask, uint32_t fallback)
{
    uint32_t shift = 0, bits = 0;
    maskShape(mask, shift, bits);
    if (bits == 0) return fallback;
    uint32_t v = (value & mask) >> shift;
    return bits >= 8 ? v >> (bits - 8) : (v * 255u) / ((1u << bits) - 1u);
}

// DDS layout: "DDS ", then a 124-byte header (height at 12, width at 16 of
// the file; the pixel format at 76: flags 80, four-cc 84, bit count 88,
// masks 92 to 104), then the image data at 128.
constexpr size_t kDdsHeaderBytes = 128;
constexpr uint32_t kDdsPixelAlpha = 0x1;
constexpr uint32_t kDdsPixelFourCc = 0x4;
constexpr uint32_t kDdsPixelRgb = 0x40;
constexpr uint32_t kDdsPixelLuminance = 0x20000;
constexpr uint32_t kMaxTextureSide = 16384;

bool refuse(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

// The bytes the first level of a w x h image of the DDS's pixel format
// needs; 0 for a format this loader does not know.
uint64_t imageBytes(const uint8_t* dds, uint32_t width, uint32_t height)
{
    const uint32_t pixelFlags = rd32(dds + 80), bitCount = rd32(dds + 88);
    const uint64_t pixels = uint64_t(width) * height;
    if (pixelFlags & kDdsPixelFourCc) {
        const uint64_t blocks = uint64_t((width + 3) / 4) * ((height + 3) / 4);
        if (std::memcmp(dds + 84, "DXT1", 4) == 0) return blocks * 8;
        for (const char* cc : {"DXT2", "DXT3", "DXT4", "DXT5"})
            if (std::memcmp(dds + 84, cc, 4) == 0) return blocks * 16;
        return 0;
    }
    if ((pixelFlags & (kDdsPixelRgb | kDdsPixelLuminance | kDdsPixelAlpha)) &&
        (bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32))
        return pixels * (bitCount / 8);
    return 0;
}

// Every size is checked against the image before anything is allocated: a
// texture is made only for an image that holds its pixels.
bool createFromDds(DeviceTexture& t, const uint8_t* dds, size_t size, std::string* why)
{
    if (size < kDdsHeaderBytes || std::memcmp(dds, "DDS ", 4) != 0 || rd32(dds + 4) != 124)
        return refuse(why, "not a DDS image");
    uint32_t height = rd32(dds + 12), width = rd32(dds + 16);
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return refuse(why, "image size out of range");
    const uint64_t bytes = imageBytes(dds, width, height);
    if (bytes == 0) return refuse(why, "unknown pixel format");
    if (!fits(size, kDdsHeaderBytes, bytes)) return refuse(why, "image claims more pixels than the file holds");
    allocate(t, width, height);
    uint32_t pixelFlags = rd32(dds + 80), bitCount = rd32(dds + 88);
    if (!(pixelFlags & kDdsPixelRgb) || bitCount != 32) return true;  // kept as a texture of its size
    uint32_t masks[4] = {rd32(dds + 92), rd32(dds + 96), rd32(dds + 100),
                         (pixelFlags & kDdsPixelAlpha) ? rd32(dds + 104) : 0u};
    const uint8_t* src = dds + kDdsHeaderBytes;
    for (uint64_t i = 0; i < uint64_t(width) * height; ++i) {
        uint32_t v = rd32(src + i * 4);
        uint32_t argb = channel(v, masks[3], 255) << 24 | channel(v, masks[0], 0) << 16 |
                        channel(v, masks[1], 0) << 8 | channel(v, masks[2], 0);
        std::memcpy(&t.pixels[i * 4], &argb, 4);
    }
    ++t.revision;
    return true;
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

DeviceTexture::~DeviceTexture() { detail::forgetDeviceTexture(this); }

cTexture::~cTexture() { releaseTexture(this); }

const TextureEntry* cTexture::getEntry(uint32_t index) const { return index == 0 ? &entry_ : nullptr; }
TextureEntry* cTexture::getEntry(uint32_t index) { return index == 0 ? &entry_ : nullptr; }
void cTexture::reset() { releaseTexture(this); }

bool cTexture::createFromWtb(const void* image, size_t size, std::string* why)
{
    if (entry_.texture) return refuse(why, "the texture object is in use");
    if (!image) return refuse(why, "no data");
    const auto* p = static_cast<const uint8_t*>(image);
    constexpr size_t kHeaderBytes = 28;
    if (size < kHeaderBytes) return refuse(why, "texture package too short");
    uint64_t count = rd32(p + 8);
    uint32_t dataTable = rd32(p + 12), sizeTable = rd32(p + 16), flagTable = rd32(p + 20);
    if (!fits(size, dataTable, count * 4) || !fits(size, sizeTable, count * 4) || !fits(size, flagTable, count * 4))
        return refuse(why, "texture tables lie outside the package");
    for (uint64_t i = 0; i < count; ++i)
        if (rd32(p + flagTable + i * 4) & kTextureRowInvalid) return refuse(why, "texture marked invalid");
    if (count == 0) return true;  // a package without textures
    uint32_t flags = rd32(p + flagTable);
    if (flags & kTextureRowSkipped) {
        entry_.flags = flags;
        return true;
    }
    uint32_t offset = rd32(p + dataTable), bytes = rd32(p + sizeTable);
    if (!fits(size, offset, bytes)) return refuse(why, "texture image lies outside the package");
    auto t = std::make_unique<DeviceTexture>();
    t->format = kFormatA8R8G8B8;
    if (!createFromDds(*t, p + offset, bytes, why)) return false;
    entry_ = TextureEntry{t->width, t->height, t.get(), flags};
    owned_ = std::move(t);
    return true;
}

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
    ++entry->texture->revision;
    return 1;
}

void releaseTexture(cTexture* texture)
{
    if (!texture) return;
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
    ++d.revision;
    return 1;
}


}  // namespace Hw
