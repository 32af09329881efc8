#include "hw/device/Dds.h"

#include <cstring>

namespace Hw {

namespace {

uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool refuse(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

constexpr uint32_t kPixelAlpha = 0x1, kPixelAlphaOnly = 0x2, kPixelFourCc = 0x4, kPixelRgb = 0x40,
                   kPixelLuminance = 0x20000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00;

// The format of the pixel-format block; 0 when unknown.
uint32_t formatOf(const uint8_t* p, DdsImage& out)
{
    const uint32_t flags = rd32(p + 80), fourCc = rd32(p + 84), bits = rd32(p + 88);
    const uint32_t r = rd32(p + 92), g = rd32(p + 96), b = rd32(p + 100), a = rd32(p + 104);
    if (flags & kPixelFourCc) {
        switch (fourCc) {
        case kFormatDxt1:
        case kFormatDxt3:
        case kFormatDxt5:
        case kFormatR32F:
        case kFormatA32B32G32R32F: return fourCc;
        default: return 0;
        }
    }
    if ((flags & kPixelRgb) && bits == 32) {
        const bool alpha = (flags & kPixelAlpha) && a != 0;
        if (r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF)
            return alpha && a == 0xFF000000u ? kFormatA8R8G8B8 : alpha ? 0 : kFormatX8R8G8B8;
        if (!r || !g || !b) return 0;
        out.swizzled = true;
        out.masks[0] = r;
        out.masks[1] = g;
        out.masks[2] = b;
        out.masks[3] = alpha ? a : 0;
        return alpha ? kFormatA8R8G8B8 : kFormatX8R8G8B8;
    }
    if (bits == 8 && (flags & kPixelLuminance) && !(flags & kPixelAlphaOnly)) return kFormatL8;
    if (bits == 8 && (flags & kPixelAlphaOnly)) return kFormatA8;
    return 0;
}

}  // namespace

bool isBlockFormat(uint32_t format)
{
    return format == kFormatDxt1 || format == kFormatDxt3 || format == kFormatDxt5;
}

uint64_t levelBytes(uint32_t format, uint32_t width, uint32_t height)
{
    const uint64_t pixels = uint64_t(width) * height;
    const uint64_t blocks = uint64_t((width + 3) / 4) * ((height + 3) / 4);
    switch (format) {
    case kFormatDxt1: return blocks * 8;
    case kFormatDxt3:
    case kFormatDxt5: return blocks * 16;
    case kFormatA8:
    case kFormatL8: return pixels;
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
    case kFormatR32F: return pixels * 4;
    case kFormatA32B32G32R32F: return pixels * 16;
    default: return 0;
    }
}

bool parseDds(const void* image, size_t size, uint32_t wantLevels, bool cube, DdsImage& out, std::string* why)
{
    out = DdsImage{};
    const auto* p = static_cast<const uint8_t*>(image);
    if (!p || size < kDdsHeaderBytes || std::memcmp(p, "DDS ", 4) != 0 || rd32(p + 4) != 124)
        return refuse(why, "not a DDS image");
    const uint32_t height = rd32(p + 12), width = rd32(p + 16);
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return refuse(why, "image size out of range");
    const uint32_t format = formatOf(p, out);
    if (format == 0) return refuse(why, "unknown pixel format");
    uint32_t chain = 1;
    for (uint32_t side = width > height ? width : height; side > 1; side >>= 1) ++chain;
    uint32_t stored = rd32(p + 28);
    if (stored == 0) stored = 1;
    if (stored > chain) return refuse(why, "more mip levels than the image size allows");
    const uint32_t levels = wantLevels == 0 ? stored : wantLevels;
    if (levels > stored) return refuse(why, "fewer mip levels than asked for");
    const uint32_t caps2 = rd32(p + 112);
    if (cube) {
        if ((caps2 & (kCaps2Cube | kCaps2AllFaces)) != (kCaps2Cube | kCaps2AllFaces))
            return refuse(why, "not a cube map with six faces");
        if (width != height) return refuse(why, "cube faces are not square");
    }
    out.format = format;
    out.width = width;
    out.height = height;
    out.levels = levels;
    out.faces = cube ? 6 : 1;
    out.level.reserve(size_t(out.faces) * levels);
    // Every stored level of a face is skipped over, even those not used.
    uint64_t at = kDdsHeaderBytes;
    for (uint32_t face = 0; face < out.faces; ++face) {
        for (uint32_t mip = 0; mip < stored; ++mip) {
            const uint32_t w = width >> mip ? width >> mip : 1, h = height >> mip ? height >> mip : 1;
            const uint64_t bytes = levelBytes(format, w, h);
            if (bytes > size || at > size - bytes) return refuse(why, "image levels lie past the end of the image");
            if (mip < levels) out.level.push_back(DdsLevel{size_t(at), size_t(bytes), w, h});
            at += bytes;
        }
    }
    return true;
}

}  // namespace Hw
