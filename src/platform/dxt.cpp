#include "platform/dxt.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

uint32_t expand565(uint16_t c, uint32_t out[3])
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = (r << 3) | (r >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (b << 3) | (b >> 2);
    return 0;
}

uint32_t pack(uint32_t a, const uint32_t rgb[3]) { return a << 24 | rgb[0] << 16 | rgb[1] << 8 | rgb[2]; }

// The colour part shared by the three kinds: two 5:6:5 end points and 2-bit
// indices. DXT1 blocks with c0 <= c1 have three colours and transparent black.
void decodeColour(const uint8_t* p, bool dxt1, uint32_t out[16])
{
    const uint16_t c0 = uint16_t(p[0] | p[1] << 8), c1 = uint16_t(p[2] | p[3] << 8);
    uint32_t e0[3], e1[3], palette[4];
    expand565(c0, e0);
    expand565(c1, e1);
    palette[0] = pack(255, e0);
    palette[1] = pack(255, e1);
    uint32_t m[3];
    if (!dxt1 || c0 > c1) {
        for (int i = 0; i < 3; ++i) m[i] = (2 * e0[i] + e1[i] + 1) / 3;
        palette[2] = pack(255, m);
        for (int i = 0; i < 3; ++i) m[i] = (e0[i] + 2 * e1[i] + 1) / 3;
        palette[3] = pack(255, m);
    } else {
        for (int i = 0; i < 3; ++i) m[i] = (e0[i] + e1[i]) / 2;
        palette[2] = pack(255, m);
        palette[3] = 0;
    }
    const uint32_t bits = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

}  // namespace

uint32_t dxtBlockBytes(DxtKind kind) { return kind == DxtKind::Dxt1 ? 8 : 16; }

uint64_t dxtImageBytes(DxtKind kind, uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0) return 0;
    return uint64_t((width + 3) / 4) * ((height + 3) / 4) * dxtBlockBytes(kind);
}

void decodeDxtBlock(DxtKind kind, const uint8_t* block, uint32_t out[16])
{
    if (kind == DxtKind::Dxt1) {
        decodeColour(block, true, out);
        return;
    }
    decodeColour(block + 8, false, out);
    if (kind == DxtKind::Dxt3) {
        for (int i = 0; i < 16; ++i) {
            uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
            out[i] = (out[i] & 0x00FFFFFFu) | (a * 17) << 24;
        }
        return;
    }
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | alpha[(bits >> (3 * i)) & 7] << 24;
}

bool decodeDxt(DxtKind kind, uint32_t width, uint32_t height, const void* blocks, size_t size, uint32_t* argb)
{
    const uint64_t need = dxtImageBytes(kind, width, height);
    if (need == 0 || size < need || !blocks || !argb) return false;
    const auto* p = static_cast<const uint8_t*>(blocks);
    const uint32_t step = dxtBlockBytes(kind);
    uint32_t px[16];
    for (uint32_t by = 0; by < height; by += 4)
        for (uint32_t bx = 0; bx < width; bx += 4, p += step) {
            decodeDxtBlock(kind, p, px);
            const uint32_t w = std::min(4u, width - bx), h = std::min(4u, height - by);
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(argb + size_t(by + y) * width + bx, px + 4 * y, w * sizeof(uint32_t));
        }
    return true;
}

}  // namespace platform
