#pragma once
// Writers of the game's texture files: DDS images (uncompressed 32-bit, A8,
// L8, and DXT1/3/5 through our own block encoder; 2D or cube, one level or
// a mip chain) and texture packages: ".wtb" (a table of textures followed
// by their DDS images) or a ".wta" table with its ".wtp" images.
//
//   0  tag "WTB\0"        12  offset of the data-offset table (N x u32)
//   4  id mode            16  offset of the size table (N x u32)
//   8  count N            20  offset of the flag table (N x u32)
//                         24  offset of the id table (N x u32)
// Offsets count from the start of the ".wtb" (of the ".wtp" for a pair);
// images are 32-byte aligned.
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

// A DDS image (A8R8G8B8, one mip level) of `argb` pixels, top row first.
// Empty when the size is 0 or does not match the pixel count.
std::string makeDdsArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

enum class DdsFormat { Argb, Xrgb, A8, L8, Dxt1, Dxt3, Dxt5 };

// A DDS image of `levels` mip levels (0: the full chain down to 1x1) and 1
// face, or 6 for a cube (square only). `images` holds ARGB pixels, top row
// first: either one image a face (the smaller levels are made by averaging
// 2x2 pixels) or one a level of every face, face by face. A8 keeps alpha,
// L8 the green channel. Empty when the sizes do not match.
std::string makeDds(DdsFormat format, uint32_t width, uint32_t height, const std::vector<std::vector<uint32_t>>& images,
                    uint32_t levels = 1, bool cube = false);

// Half-size image by 2x2 averages (odd sides keep their last row or column).
std::vector<uint32_t> halveImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// One 4x4 block of ARGB pixels (row by row) compressed: 8 bytes for DXT1,
// 16 for DXT3 and DXT5.
void encodeDxtBlock(DdsFormat format, const uint32_t pixels[16], uint8_t* out);

struct WtbTexture {
    std::string dds;
    uint32_t flags = 0;
    uint32_t id = 0;
};

// A ".wtb" package of the textures, in order.
std::string makeWtb(const std::vector<WtbTexture>& textures, bool idMode = false);

// A ".wta" table and the ".wtp" that holds its images.
struct WtaWtp {
    std::string wta;
    std::string wtp;
};
WtaWtp makeWtaWtp(const std::vector<WtbTexture>& textures, bool idMode = false);

}  // namespace qtxtools
