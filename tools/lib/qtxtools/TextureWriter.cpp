#include "lib/qtxtools/TextureWriter.h"

#include <algorithm>
#include <cstring>

#include "lib/qtxtools/ByteOut.h"

namespace qtxtools {

namespace {
constexpr uint32_t kDdsFlagsCaps = 0x1, kDdsFlagsHeight = 0x2, kDdsFlagsWidth = 0x4, kDdsFlagsPitch = 0x8,
                   kDdsFlagsPixelFormat = 0x1000, kDdsFlagsMipCount = 0x20000, kDdsFlagsLinearSize = 0x80000;
constexpr uint32_t kPixelAlpha = 0x1, kPixelAlphaOnly = 0x2, kPixelFourCc = 0x4, kPixelRgb = 0x40,
                   kPixelLuminance = 0x20000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00;
constexpr uint32_t kImageAlignment = 32;

std::string asString(std::vector<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

bool isBlock(DdsFormat f) { return f == DdsFormat::Dxt1 || f == DdsFormat::Dxt3 || f == DdsFormat::Dxt5; }

uint32_t ch(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// 5:6:5 of an ARGB colour, and back to 8 bits a channel.
uint16_t to565(uint32_t c)
{
    return uint16_t((ch(c, 16) * 31 + 127) / 255 << 11 | (ch(c, 8) * 63 + 127) / 255 << 5 | (ch(c, 0) * 31 + 127) / 255);
}
void from565(uint16_t c, int out[3])
{
    int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = (r << 3) | (r >> 2);
    out[1] = (g << 2) | (g >> 4);
    out[2] = (b << 3) | (b >> 2);
}

// Colour part: the end points are the two pixels at the extremes of the
// block's widest channel, each pixel taking the nearest of the palette
// colours. DXT1 blocks with transparent pixels use the three-colour mode.
void encodeColour(const uint32_t px[16], bool dxt1, uint8_t* out)
{
    bool transparent = false;
    int lo[3] = {256, 256, 256}, hi[3] = {-1, -1, -1}, loAt[3] = {}, hiAt[3] = {};
    for (int i = 0; i < 16; ++i) {
        if (dxt1 && ch(px[i], 24) < 128) {
            transparent = true;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const int v = int(ch(px[i], 16 - 8 * c));
            if (v < lo[c]) lo[c] = v, loAt[c] = i;
            if (v > hi[c]) hi[c] = v, hiAt[c] = i;
        }
    }
    int widest = 0;
    for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[widest] - lo[widest]) widest = c;
    const bool none = hi[0] < 0;  // every pixel transparent
    uint16_t a = none ? 0 : to565(px[hiAt[widest]]);
    uint16_t b = none ? 0 : to565(px[loAt[widest]]);
    // Four-colour mode wants c0 > c1, three-colour mode c0 <= c1.
    if (transparent ? a > b : a < b) std::swap(a, b);
    const bool four = !transparent && a != b;
    int e0[3], e1[3], pal[4][3];
    from565(a, e0);
    from565(b, e1);
    for (int c = 0; c < 3; ++c) {
        pal[0][c] = e0[c];
        pal[1][c] = e1[c];
        pal[2][c] = four ? (2 * e0[c] + e1[c] + 1) / 3 : (e0[c] + e1[c]) / 2;
        pal[3][c] = four ? (e0[c] + 2 * e1[c] + 1) / 3 : 0;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 0;
        if (transparent && ch(px[i], 24) < 128) {
            index = 3;
        } else {
            int best = 1 << 30;
            for (uint32_t k = 0; k < (four ? 4u : 3u); ++k) {
                int d = 0;
                for (int c = 0; c < 3; ++c) {
                    int e = int(ch(px[i], 16 - 8 * c)) - pal[k][c];
                    d += e * e;
                }
                if (d < best) {
                    best = d;
                    index = k;
                }
            }
        }
        bits |= index << (2 * i);
    }
    out[0] = uint8_t(a);
    out[1] = uint8_t(a >> 8);
    out[2] = uint8_t(b);
    out[3] = uint8_t(b >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(bits >> (8 * i));
}

// DXT5 alpha: the eight-value mode between the block's extremes.
void encodeAlpha5(const uint32_t px[16], uint8_t* out)
{
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max<int>(a0, ch(px[i], 24));
        a1 = std::min<int>(a1, ch(px[i], 24));
    }
    if (a0 == a1) {
        // Equal ends select the six-value mode; index 0 gives the value.
        out[0] = out[1] = uint8_t(a0);
        std::memset(out + 2, 0, 6);
        return;
    }
    int pal[8] = {a0, a1};
    for (int i = 1; i < 7; ++i) pal[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 1 << 30;
        uint64_t index = 0;
        for (int k = 0; k < 8; ++k)
            if (int d = std::abs(int(ch(px[i], 24)) - pal[k]); d < best) {
                best = d;
                index = uint64_t(k);
            }
        bits |= index << (3 * i);
    }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

void writePixelFormat(ByteOut& b, DdsFormat format)
{
    b.u32(32);
    switch (format) {
    case DdsFormat::Argb:
    case DdsFormat::Xrgb:
        b.u32(kPixelRgb | (format == DdsFormat::Argb ? kPixelAlpha : 0));
        b.u32(0);
        b.u32(32);
        b.u32(0x00FF0000);
        b.u32(0x0000FF00);
        b.u32(0x000000FF);
        b.u32(format == DdsFormat::Argb ? 0xFF000000 : 0);
        return;
    case DdsFormat::A8:
    case DdsFormat::L8:
        b.u32(format == DdsFormat::A8 ? kPixelAlphaOnly : kPixelLuminance);
        b.u32(0);
        b.u32(8);
        b.u32(format == DdsFormat::L8 ? 0xFF : 0);
        b.u32(0);
        b.u32(0);
        b.u32(format == DdsFormat::A8 ? 0xFF : 0);
        return;
    default:
        b.u32(kPixelFourCc);
        b.bytes(format == DdsFormat::Dxt1 ? "DXT1" : format == DdsFormat::Dxt3 ? "DXT3" : "DXT5", 4);
        b.zeros(5 * 4);
        return;
    }
}

void writeLevel(ByteOut& b, DdsFormat format, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb)
{
    switch (format) {
    case DdsFormat::Argb:
        for (uint32_t p : argb) b.u32(p);
        return;
    case DdsFormat::Xrgb:
        for (uint32_t p : argb) b.u32(p | 0xFF000000u);
        return;
    case DdsFormat::A8:
        for (uint32_t p : argb) b.u8(uint8_t(p >> 24));
        return;
    case DdsFormat::L8:
        for (uint32_t p : argb) b.u8(uint8_t(p >> 8));
        return;
    default: break;
    }
    uint32_t block[16];
    uint8_t out[16];
    for (uint32_t by = 0; by < h; by += 4)
        for (uint32_t bx = 0; bx < w; bx += 4) {
            // Pixels past the edge repeat the last row and column.
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t x = std::min(bx + i % 4, w - 1), y = std::min(by + i / 4, h - 1);
                block[i] = argb[size_t(y) * w + x];
            }
            encodeDxtBlock(format, block, out);
            b.bytes(out, format == DdsFormat::Dxt1 ? 8 : 16);
        }
}

void writeTable(ByteOut& b, const std::vector<WtbTexture>& textures, bool idMode, std::vector<uint32_t> offsets)
{
    const uint32_t n = static_cast<uint32_t>(textures.size());
    b.bytes("WTB", 4);
    b.u32(idMode ? 1 : 0);
    b.u32(n);
    const uint32_t tables = 28;
    b.u32(tables);           // data offsets
    b.u32(tables + 4 * n);   // sizes
    b.u32(tables + 8 * n);   // flags
    b.u32(tables + 12 * n);  // ids
    offsets.resize(n, 0);
    for (uint32_t o : offsets) b.u32(o);
    for (const WtbTexture& t : textures) b.u32(static_cast<uint32_t>(t.dds.size()));
    for (const WtbTexture& t : textures) b.u32(t.flags);
    for (const WtbTexture& t : textures) b.u32(t.id);
}

}  // namespace

std::string makeDdsArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    return makeDds(DdsFormat::Argb, width, height, {argb}, 1, false);
}

std::vector<uint32_t> halveImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    const uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
    std::vector<uint32_t> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t sum[4] = {};
            for (uint32_t k = 0; k < 4; ++k) {
                uint32_t sx = std::min(2 * x + k % 2, width - 1), sy = std::min(2 * y + k / 2, height - 1);
                for (int c = 0; c < 4; ++c) sum[c] += ch(argb[size_t(sy) * width + sx], 8 * c);
            }
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) v |= ((sum[c] + 2) / 4) << (8 * c);
            out[size_t(y) * w + x] = v;
        }
    return out;
}

void encodeDxtBlock(DdsFormat format, const uint32_t pixels[16], uint8_t* out)
{
    switch (format) {
    case DdsFormat::Dxt1: encodeColour(pixels, true, out); return;
    case DdsFormat::Dxt3:
        for (int i = 0; i < 8; ++i)
            out[i] = uint8_t((ch(pixels[2 * i], 24) + 8) / 17 | ((ch(pixels[2 * i + 1], 24) + 8) / 17) << 4);
        encodeColour(pixels, false, out + 8);
        return;
    case DdsFormat::Dxt5:
        encodeAlpha5(pixels, out);
        encodeColour(pixels, false, out + 8);
        return;
    default: return;
    }
}

std::string makeDds(DdsFormat format, uint32_t width, uint32_t height, const std::vector<std::vector<uint32_t>>& images,
                    uint32_t levels, bool cube)
{
    if (width == 0 || height == 0 || (cube && width != height)) return {};
    uint32_t chain = 1;
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++chain;
    if (levels == 0) levels = chain;
    if (levels > chain) return {};
    const uint32_t faces = cube ? 6 : 1;
    const bool perLevel = images.size() == size_t(faces) * levels;
    if (!perLevel && images.size() != faces) return {};
    ByteOut b;
    b.bytes("DDS ", 4);
    b.u32(124);
    b.u32(kDdsFlagsCaps | kDdsFlagsHeight | kDdsFlagsWidth | kDdsFlagsPixelFormat |
          (isBlock(format) ? kDdsFlagsLinearSize : kDdsFlagsPitch) | (levels > 1 ? kDdsFlagsMipCount : 0));
    b.u32(height);
    b.u32(width);
    const uint32_t bpp = format == DdsFormat::A8 || format == DdsFormat::L8 ? 1 : 4;
    b.u32(isBlock(format) ? ((width + 3) / 4) * ((height + 3) / 4) * (format == DdsFormat::Dxt1 ? 8 : 16)
                          : width * bpp);
    b.u32(0);       // depth
    b.u32(levels);  // mip levels
    b.zeros(11 * 4);
    writePixelFormat(b, format);
    b.u32(kCapsTexture | (levels > 1 || cube ? kCapsComplex : 0) | (levels > 1 ? kCapsMipMap : 0));
    b.u32(cube ? kCaps2Cube | kCaps2AllFaces : 0);
    b.zeros(3 * 4);
    for (uint32_t face = 0; face < faces; ++face) {
        std::vector<uint32_t> level;
        uint32_t w = width, h = height, pw = width, ph = height;
        for (uint32_t mip = 0; mip < levels; ++mip) {
            if (perLevel) level = images[size_t(face) * levels + mip];
            else if (mip == 0) level = images[face];
            else level = halveImage(pw, ph, level);
            if (level.size() != size_t(w) * h) return {};
            writeLevel(b, format, w, h, level);
            pw = w;
            ph = h;
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    return asString(b.take());
}

std::string makeWtb(const std::vector<WtbTexture>& textures, bool idMode)
{
    const uint32_t n = static_cast<uint32_t>(textures.size());
    std::vector<uint32_t> offsets;
    size_t at = 28 + 16 * size_t(n);
    for (const WtbTexture& t : textures) {
        at = (at + kImageAlignment - 1) / kImageAlignment * kImageAlignment;
        offsets.push_back(static_cast<uint32_t>(at));
        at += t.dds.size();
    }
    ByteOut b;
    writeTable(b, textures, idMode, offsets);
    for (uint32_t i = 0; i < n; ++i) {
        b.align(kImageAlignment);
        b.bytes(textures[i].dds.data(), textures[i].dds.size());
    }
    return asString(b.take());
}

WtaWtp makeWtaWtp(const std::vector<WtbTexture>& textures, bool idMode)
{
    ByteOut images;
    std::vector<uint32_t> offsets;
    for (const WtbTexture& t : textures) {
        images.align(kImageAlignment);
        offsets.push_back(static_cast<uint32_t>(images.size()));
        images.bytes(t.dds.data(), t.dds.size());
    }
    ByteOut table;
    writeTable(table, textures, idMode, offsets);
    return WtaWtp{asString(table.take()), asString(images.take())};
}

}  // namespace qtxtools
