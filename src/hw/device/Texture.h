#pragma once
// Device textures of the graphics device layer. Until the backend draws
// textures itself, a texture's pixels live in memory of this layer: they can
// be locked, written, read back and drawn into another texture, which is all
// the device reset and the scene capture need.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Hw {

// Pixel formats (Direct3D 9 values).
inline constexpr uint32_t kFormatA8R8G8B8 = 21;
inline constexpr uint32_t kFormatX8R8G8B8 = 22;
inline constexpr uint32_t kFormatA8 = 28;               // one byte a pixel
inline constexpr uint32_t kFormatA32B32G32R32F = 116;   // sixteen bytes a pixel
// Bytes a pixel of a format (4 for every other format).
uint32_t bytesPerPixel(uint32_t format);

struct DeviceTexture {
    DeviceTexture() = default;
    // Gives the backend's copy back to the device and drops the texture's
    // queued quad draws, so nothing can look the texture up after it is gone.
    ~DeviceTexture();
    DeviceTexture(const DeviceTexture&) = delete;
    DeviceTexture& operator=(const DeviceTexture&) = delete;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint32_t flags = 0;
    uint32_t pitch = 0;  // bytes a row
    std::vector<uint8_t> pixels;
    bool locked = false;
    // Counts changes of the pixels (unlocks, new storage, draws into it), so
    // the device knows when its backend copy is out of date.
    uint32_t revision = 0;

    // The backend's copy, made and refreshed by the device on the GL thread
    // (0: none); valid for the device generation it was made in. Only the
    // device touches these, under its quad-queue lock.
    mutable uint32_t backendHandle = 0;
    mutable uint32_t backendGeneration = 0;
    mutable uint32_t backendRevision = 0;
};

struct TextureEntry {
    uint32_t width = 0;
    uint32_t height = 0;
    DeviceTexture* texture = nullptr;
    uint32_t flags = 0;  // the package row's flags (0 for created textures)
};

// Row flags of a texture package.
inline constexpr uint32_t kTextureRowSkipped = 0x1;
inline constexpr uint32_t kTextureRowInvalid = 0x40000000;
inline constexpr uint32_t kTextureRowCube = 0x80000000;

class cTexture {
public:
    cTexture() = default;
    virtual ~cTexture();
    cTexture(const cTexture&) = delete;
    cTexture& operator=(const cTexture&) = delete;

    // Entry `index` of the texture set (one entry here); null beyond it.
    const TextureEntry* getEntry(uint32_t index) const;
    TextureEntry* getEntry(uint32_t index);
    // Forgets the texture (its device texture goes with it).
    void reset();

    // Creates the texture from a ".wtb" package image of `size` bytes: its
    // first row becomes entry 0 (this layer keeps one entry per texture).
    // Uncompressed 32-bit DDS images keep their pixels; other DDS formats
    // give a texture of the image's size. False when the object already
    // holds a texture, or when the package or its image is malformed (every
    // table, offset and size is checked against the image, and nothing is
    // allocated for pixels the image does not hold). The reason of a
    // refusal goes to `why`.
    bool createFromWtb(const void* image, size_t size, std::string* why = nullptr);

private:
    friend int32_t createTexture(cTexture*, uint32_t, uint32_t, uint32_t, uint32_t);
    friend void releaseTexture(cTexture*);
    TextureEntry entry_;
    std::unique_ptr<DeviceTexture> owned_;
};

// Creates a device texture of the size and format into the object (any
// texture it held is released first); 0 on failure (zero size).
int32_t createTexture(cTexture* texture, uint32_t width, uint32_t height, uint32_t format, uint32_t flags);
// Locks level 0 and gives its pixels and row pitch; 0 when there is no
// texture or it is locked already.
int32_t lockTexture(const TextureEntry* entry, void** pixels, uint32_t* pitch);
// The same lock, for filling a texture that was just created.
int32_t lockTextureForWrite(const TextureEntry* entry, void** pixels, uint32_t* pitch);
uint32_t unlockTexture(const TextureEntry* entry);
// Releases the object's device texture and clears the object.
void releaseTexture(cTexture* texture);
// Draws the texture, scaled to width x height, into the target at (x, y);
// parts outside the target are cut off. 0 when either has no texture or is
// locked.
int32_t drawTextureQuad(const cTexture* texture, cTexture* target, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t flags);

namespace detail {
// Called as a device texture ends (on any thread): its queued quad draws are
// dropped and its backend copy is released at the next flush.
void forgetDeviceTexture(DeviceTexture* texture);
}  // namespace detail

}  // namespace Hw
