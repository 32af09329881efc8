#include "lib/qtxtools/TextureWriter.h"

#include "lib/qtxtools/ByteOut.h"

namespace qtxtools {

namespace {
constexpr uint32_t kDdsFlagsCaps = 0x1, kDdsFlagsHeight = 0x2, kDdsFlagsWidth = 0x4, kDdsFlagsPitch = 0x8,
                   kDdsFlagsPixelFormat = 0x1000;
constexpr uint32_t kPixelAlpha = 0x1, kPixelRgb = 0x40;
constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kImageAlignment = 32;
}  // namespace

std::string makeDdsArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    if (width == 0 || height == 0 || uint64_t(width) * height != argb.size()) return {};
    ByteOut b;
    b.bytes("DDS ", 4);
    b.u32(124);
    b.u32(kDdsFlagsCaps | kDdsFlagsHeight | kDdsFlagsWidth | kDdsFlagsPitch | kDdsFlagsPixelFormat);
    b.u32(height);
    b.u32(width);
    b.u32(width * 4);  // pitch
    b.u32(0);          // depth
    b.u32(1);          // mip levels
    b.zeros(11 * 4);   // reserved
    // Pixel format.
    b.u32(32);
    b.u32(kPixelRgb | kPixelAlpha);
    b.u32(0);  // four-cc
    b.u32(32);
    b.u32(0x00FF0000);
    b.u32(0x0000FF00);
    b.u32(0x000000FF);
    b.u32(0xFF000000);
    b.u32(kCapsTexture);
    b.zeros(4 * 4);  // caps 2-4, reserved
    for (uint32_t pixel : argb) b.u32(pixel);
    std::vector<uint8_t> bytes = b.take();
    return std::string(bytes.begin(), bytes.end());
}

std::string makeWtb(const std::vector<WtbTexture>& textures, bool idMode)
{
    const uint32_t n = static_cast<uint32_t>(textures.size());
    ByteOut b;
    b.bytes("WTB", 4);
    b.u32(idMode ? 1 : 0);
    b.u32(n);
    const uint32_t tables = 28;
    b.u32(tables);          // data offsets
    b.u32(tables + 4 * n);  // sizes
    b.u32(tables + 8 * n);  // flags
    b.u32(tables + 12 * n); // ids
    const size_t offsets = b.size();
    for (uint32_t i = 0; i < n; ++i) b.u32(0);
    for (const WtbTexture& t : textures) b.u32(static_cast<uint32_t>(t.dds.size()));
    for (const WtbTexture& t : textures) b.u32(t.flags);
    for (const WtbTexture& t : textures) b.u32(t.id);
    for (uint32_t i = 0; i < n; ++i) {
        b.align(kImageAlignment);
        b.patch32(offsets + 4 * i, static_cast<uint32_t>(b.size()));
        b.bytes(textures[i].dds.data(), textures[i].dds.size());
    }
    std::vector<uint8_t> bytes = b.take();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace qtxtools
