#pragma once
// DDS images as texture packages hold them: the header, the pixel format,
// the mip chain and the six faces of a cube. Every size is checked against
// the bytes the image holds before anything trusts it.
//
//   0 "DDS "   4 header size (124)   12 height   16 width   28 mip-map count
//   76 pixel format: 80 flags, 84 four-cc, 88 bit count, 92..104 R, G, B, A masks
//   108 caps, 112 caps 2 (0x200 cube map, 0xFC00 its six faces)
//   128 the levels: face by face (+X, -X, +Y, -Y, +Z, -Z), each largest first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Hw {

// Formats of DDS images (Direct3D 9 values; the block formats by four-cc).
inline constexpr uint32_t kFormatA8R8G8B8 = 21;
inline constexpr uint32_t kFormatX8R8G8B8 = 22;
inline constexpr uint32_t kFormatA8 = 28;                // one byte a pixel
inline constexpr uint32_t kFormatL8 = 50;                // one byte a pixel
inline constexpr uint32_t kFormatR32F = 114;             // four bytes a pixel
inline constexpr uint32_t kFormatA32B32G32R32F = 116;    // sixteen bytes a pixel
inline constexpr uint32_t kFormatDxt1 = 0x31545844;      // "DXT1"
inline constexpr uint32_t kFormatDxt3 = 0x33545844;      // "DXT3"
inline constexpr uint32_t kFormatDxt5 = 0x35545844;      // "DXT5"

inline constexpr size_t kDdsHeaderBytes = 128;
inline constexpr uint32_t kMaxTextureSide = 16384;

bool isBlockFormat(uint32_t format);
// Bytes of one level of the format (whole 4x4 blocks for block formats);
// 0 for a format this layer does not know.
uint64_t levelBytes(uint32_t format, uint32_t width, uint32_t height);

struct DdsLevel {
    size_t offset = 0;  // from the start of the image
    size_t size = 0;
    uint32_t width = 0, height = 0;
};

struct DdsImage {
    uint32_t format = 0;
    uint32_t width = 0, height = 0;
    uint32_t levels = 0;          // levels stored per face
    uint32_t faces = 0;           // 1, or 6 for a cube
    // A 32-bit colour image whose channels are not in A8R8G8B8 order: the
    // masks to reorder it by (R, G, B, A).
    bool swizzled = false;
    uint32_t masks[4] = {};
    std::vector<DdsLevel> level;  // face by face, each largest first
    const DdsLevel& at(uint32_t face, uint32_t mip) const { return level[size_t(face) * levels + mip]; }
};

// Reads the layout of a DDS image of `size` bytes. `wantLevels` 0 takes the
// header's mip-map count (at least 1), else that many levels (fewer than
// the image holds is fine, more is refused). `cube` asks for the six faces.
// False, with the reason in `why`, for anything the bytes do not hold.
bool parseDds(const void* image, size_t size, uint32_t wantLevels, bool cube, DdsImage& out, std::string* why);

}  // namespace Hw
