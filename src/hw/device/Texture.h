#pragma once
// Textures of the graphics device layer. Package textures come from DDS
// images (2D or cube, with their mip chains) held in texture packages
// (".wtb", or a ".wta" table with its ".wtp" images): the TextureManager
// keeps one set of entries per package image, and an owner's cTexture is its
// handle to the set. Textures the program draws into or fills (targets,
// lockable textures, captures) are created textures that wrap a texture of
// the device (TargetTexture.h). A package texture is a CPU-side object; the
// device makes its backend copy on the GL thread before its first use.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hw/device/Dds.h"

namespace Hw {

class cHeap;

struct DeviceTexture {
    DeviceTexture() = default;
    // Gives the backend's copy back to the device, so nothing can look the
    // texture up after it is gone.
    ~DeviceTexture();
    DeviceTexture(const DeviceTexture&) = delete;
    DeviceTexture& operator=(const DeviceTexture&) = delete;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint32_t flags = 0;

    // An image texture (from a DDS image): its faces (1, or 6 for a cube;
    // 0 for a created texture, which wraps a device texture), its levels a
    // face and their bytes in `image` (face by face, each largest first),
    // kept as loaded.
    uint32_t faces = 0;
    uint32_t levels = 0;
    std::vector<uint8_t> image;
    std::vector<DdsLevel> level;

    // The backend's copy, made by the device on the GL thread (0: none);
    // valid for the device generation it was made in. Only the device
    // touches these, under its texture lock.
    mutable uint32_t backendHandle = 0;
    mutable uint32_t backendGeneration = 0;
};

// Row flags of a texture package.
inline constexpr uint32_t kTextureRowSkipped = 0x1;
inline constexpr uint32_t kTextureRowOneLevel = 0x2;
inline constexpr uint32_t kTextureRowRegister = 0x20;
inline constexpr uint32_t kTextureRowSecondary = 0x40;
inline constexpr uint32_t kTextureRowInvalid = 0x40000000;
inline constexpr uint32_t kTextureRowCube = 0x80000000;

// Entry types.
inline constexpr uint32_t kTextureType2d = 1;
inline constexpr uint32_t kTextureTypeCube = 3;
inline constexpr uint32_t kTextureTypeCreated = 4;

// One texture entry: a texture of a package row, or a created texture.
class cTextureInstance {
public:
    cTextureInstance() = default;
    // Releases the texture when owned.
    virtual ~cTextureInstance();
    cTextureInstance(const cTextureInstance&) = delete;
    cTextureInstance& operator=(const cTextureInstance&) = delete;

    DeviceTexture* texture = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 0;
    uint32_t dataSize = 0;
    uint32_t type = 0;
    uint32_t flags = 0;  // the package row's flags (0 for created textures)
    uint32_t owned = 1;
    uint32_t multiSample = 0;
    uint32_t nullFormat = 0;
    uint32_t id = 0;  // the texture id it is registered under (0: none)

    // A 2D texture from a DDS image of exactly `size` bytes: the header's
    // mip levels when `fullMip`, else one. A cube texture: the header's mip
    // levels, six faces. False, with the reason, for an image that does not
    // hold what its header claims; the entry then stays empty.
    bool createFromDds(const void* image, size_t size, bool fullMip, std::string* why = nullptr);
    bool createCubeFromDds(const void* image, size_t size, std::string* why = nullptr);
    // Releases the texture when owned; back to the default state.
    void release();
};

// One record of the TextureManager's table: a loaded package image's set.
struct TextureSetRecord {
    const void* key = nullptr;  // the ".wtb" or ".wta" image; null: free
    cTextureInstance* entries = nullptr;
    uint32_t count = 0;
    uint32_t idMode = 0;  // the package word as stored
    uint32_t idsUnregistered = 0;
};

// An owner's handle to a texture set (or to its own created texture). The
// handle releases no set when it goes: owners release their set with
// TextureManager::findSet, TextureManager::releaseSet and reset.
class cTexture {
public:
    cTexture() = default;
    // Releases a created texture; a set is left alone.
    virtual ~cTexture();
    cTexture(const cTexture&) = delete;
    cTexture& operator=(const cTexture&) = delete;

    // The entry of an index (id mode off) or of a texture id (id mode on);
    // null past the count or for an id without an entry or default.
    const cTextureInstance* getEntry(uint32_t key) const;
    cTextureInstance* getEntry(uint32_t key);
    // Forgets the set without releasing it (a created texture is released).
    void reset();

    // Takes the set of a ".wtb" image of `size` bytes, creating it when the
    // image has none. False when the handle refers to a set already, when
    // the table is full, or when the package or one of its images is
    // malformed (every table, offset and size is checked against the image
    // before anything is allocated); the reason goes to `why`.
    bool createFromWtb(const void* image, size_t size, std::string* why = nullptr);
    // The same for a ".wta" table and its ".wtp" images (null: the images
    // lie in the table's own file).
    bool createFromWtaWtp(const void* table, size_t tableSize, const void* pixels, size_t pixelsSize,
                          std::string* why = nullptr);

    const void* image() const { return image_; }
    const void* tableImage() const { return tableImage_; }
    uint32_t count() const { return count_; }
    bool idMode() const { return idMode_ != 0; }
    uint32_t lastLookupFrame() const { return lastLookupFrame_.load(std::memory_order_relaxed); }
    const cTextureInstance* entries() const { return entries_; }

    // The reference fields of another handle (the id table's copies).
    void referTo(const cTexture& other);

protected:
    // For textures the program creates itself: the handle's own entry, the
    // reference fields set to it (entries = the entry, count 1, the rest 0),
    // and cleared again.
    cTextureInstance& ownEntry() { return own_; }
    const cTextureInstance& ownEntry() const { return own_; }
    void referToOwnEntry();
    void clearReference();

private:
    bool takeSet(const void* key, const void* table, size_t tableSize, const void* base, size_t baseSize,
                 bool pair, std::string* why);

    const void* image_ = nullptr;
    cTextureInstance* entries_ = nullptr;
    uint32_t count_ = 0;
    uint32_t idMode_ = 0;
    std::atomic<uint32_t> lastLookupFrame_{0};
    const void* tableImage_ = nullptr;
    // A created texture's own entry, and its texture.
    cTextureInstance own_;
};

namespace TextureManager {

inline constexpr uint32_t kSetCount = 2048;
// The "TextureManager" heap of entry arrays: 0x30000 bytes of the 44-byte
// entries of 32-bit code, that many entries of ours.
inline constexpr size_t kHeapBytes = 0x30000 / 44 * sizeof(cTextureInstance);

// The manager lock (recursive): held across every creation and release of
// a set; callers that also hold the registry lock take this one first.
void lock();
void unlock();
// Clears the table and sets the changed flag; false when already set up.
bool initialize(cHeap* parent = nullptr);
// Releases every set.
void finalize();
// True between initialize and finalize.
bool isInitialized();
// The record of a package image (the ".wtb" or the ".wta"), or null.
TextureSetRecord* findSet(const void* image);
// Releases a set: its ids leave the registry (and the registry's frame
// cache), its textures go and the record becomes free. Every handle of the
// set then refers to released entries: owners release only when none of
// them draws with it any more.
void releaseSet(TextureSetRecord* record);
// Withdraws the set's ids from the registry; the textures stay.
void unregisterSetIds(TextureSetRecord* record);
// Releases every set whose key lies in [start, start + size).
void releaseSetsInRange(const void* start, size_t size);
// The changed flag: set whenever a set is made or released; the main loop
// clears it every frame.
void clearChanged();
bool isChanged();
uint32_t setCount();
// Bytes of entry arrays held.
size_t heapUsed();

}  // namespace TextureManager

namespace detail {
// Called as a device texture ends (on any thread): its backend copy is
// released at the next end of scene.
void forgetDeviceTexture(DeviceTexture* texture);
}  // namespace detail

}  // namespace Hw
