#pragma once
// Block-compressed (DXT1, DXT3, DXT5) images decoded on the CPU, for GL
// drivers that do not offer S3TC and for reading such images back.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class DxtKind : uint32_t { Dxt1, Dxt3, Dxt5 };

// Bytes of one 4x4 block (8 for DXT1, 16 for the others).
uint32_t dxtBlockBytes(DxtKind kind);
// Bytes of a width x height image (whole blocks; 0 for a zero side).
uint64_t dxtImageBytes(DxtKind kind, uint32_t width, uint32_t height);
// Decodes one block into 16 ARGB pixels, row by row.
void decodeDxtBlock(DxtKind kind, const uint8_t* block, uint32_t out[16]);
// Decodes a whole image into `argb` (width x height pixels, top row first).
// False when `size` is smaller than the image needs; nothing is read past it.
bool decodeDxt(DxtKind kind, uint32_t width, uint32_t height, const void* blocks, size_t size, uint32_t* argb);

}  // namespace platform
