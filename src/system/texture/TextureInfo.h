#pragma once
// A record of the graphics device layer's texture id registry: the textures
// registered under one 32-bit texture id. The registry lives in the device
// layer; the record is declared here because the high-resolution texture
// streaming of this layer reads and changes its flags and count.
#include <cstdint>

namespace Hw {

struct TextureInfoLink;

struct TextureInfo {
    TextureInfoLink* primary = nullptr;
    TextureInfoLink* secondary = nullptr;
    uint32_t flags = 0;
    uint32_t id = 0;
    int32_t count = 0;  // links in both lists plus references taken
};

// Record flags.
inline constexpr uint32_t kTextureInfoSecondary = 0x1;        // may not be streamed or released
inline constexpr uint32_t kTextureInfoPrimary = 0x2;          // not streamable
inline constexpr uint32_t kTextureInfoPlaceholder = 0x200;
inline constexpr uint32_t kTextureInfoNoStream = 0x100000;    // not streamable
inline constexpr uint32_t kTextureInfoStreamPending = 0x200000;  // a high-resolution read is pending
inline constexpr uint32_t kTextureInfoStreamed = 0x400000;       // the high-resolution version is in place
inline constexpr uint32_t kTextureInfoNoHighRes = 0x1000000;     // no high-resolution file (set with 0x2)

}  // namespace Hw
