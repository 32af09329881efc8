// Image-texture helpers shared by the graphics backends.
#include <algorithm>
#include <cstring>

#include "platform/dxt.h"
#include "platform/env.h"
#include "platform/gfx.h"

namespace platform {

namespace {

uint32_t unit(float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

uint64_t imageLevelBytes(ImageFormat format, uint32_t width, uint32_t height)
{
    const uint64_t pixels = uint64_t(width) * height;
    switch (format) {
    case ImageFormat::Argb8:
    case ImageFormat::Xrgb8:
    case ImageFormat::R32F: return pixels * 4;
    case ImageFormat::A8:
    case ImageFormat::L8: return pixels;
    case ImageFormat::Rgba32F: return pixels * 16;
    case ImageFormat::Dxt1: return dxtImageBytes(DxtKind::Dxt1, width, height);
    case ImageFormat::Dxt3: return dxtImageBytes(DxtKind::Dxt3, width, height);
    case ImageFormat::Dxt5: return dxtImageBytes(DxtKind::Dxt5, width, height);
    }
    return 0;
}

bool decodeImageLevel(ImageFormat format, const ImageLevel& level, std::vector<uint32_t>& argb)
{
    const uint64_t need = imageLevelBytes(format, level.width, level.height);
    if (need == 0 || !level.data || level.size < need) return false;
    const size_t n = size_t(level.width) * level.height;
    argb.resize(n);
    const auto* p = static_cast<const uint8_t*>(level.data);
    switch (format) {
    case ImageFormat::Argb8: std::memcpy(argb.data(), p, n * 4); return true;
    case ImageFormat::Xrgb8:
        std::memcpy(argb.data(), p, n * 4);
        for (uint32_t& v : argb) v |= 0xFF000000u;
        return true;
    case ImageFormat::A8:
        for (size_t i = 0; i < n; ++i) argb[i] = uint32_t(p[i]) << 24;
        return true;
    case ImageFormat::L8:
        for (size_t i = 0; i < n; ++i) argb[i] = 0xFF000000u | uint32_t(p[i]) * 0x010101u;
        return true;
    case ImageFormat::R32F:
        for (size_t i = 0; i < n; ++i) {
            float r;
            std::memcpy(&r, p + 4 * i, 4);
            argb[i] = 0xFF00FFFFu | unit(r) << 16;
        }
        return true;
    case ImageFormat::Rgba32F:
        for (size_t i = 0; i < n; ++i) {
            float c[4];
            std::memcpy(c, p + 16 * i, 16);
            argb[i] = unit(c[3]) << 24 | unit(c[0]) << 16 | unit(c[1]) << 8 | unit(c[2]);
        }
        return true;
    case ImageFormat::Dxt1: return decodeDxt(DxtKind::Dxt1, level.width, level.height, p, level.size, argb.data());
    case ImageFormat::Dxt3: return decodeDxt(DxtKind::Dxt3, level.width, level.height, p, level.size, argb.data());
    case ImageFormat::Dxt5: return decodeDxt(DxtKind::Dxt5, level.width, level.height, p, level.size, argb.data());
    }
    return false;
}

bool compressedUploadsAllowed() { return !envFlag("QTX_NO_S3TC"); }

}  // namespace platform
