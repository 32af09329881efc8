#pragma once
// Writers of the game's texture files: uncompressed 32-bit DDS images and
// ".wtb" texture packages (a table of textures followed by their DDS images).
//
//   0  tag "WTB\0"        12  offset of the data-offset table (N x u32)
//   4  id mode (0)        16  offset of the size table (N x u32)
//   8  count N            20  offset of the flag table (N x u32)
//                         24  offset of the id table (N x u32)
// Offsets count from the start of the file; images are 32-byte aligned.
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

// A DDS image (A8R8G8B8, one mip level) of `argb` pixels, top row first.
// Empty when the size is 0 or does not match the pixel count.
std::string makeDdsArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

struct WtbTexture {
    std::string dds;
    uint32_t flags = 0;
    uint32_t id = 0;
};

// A ".wtb" package of the textures, in order.
std::string makeWtb(const std::vector<WtbTexture>& textures, bool idMode = false);

}  // namespace qtxtools
