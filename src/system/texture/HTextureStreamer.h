#pragma once
// High-resolution texture streaming. Textures come with their models at
// normal resolution; a texture that has a high-resolution version in the
// data folder ("HTextures/%08x.wtb", named by its id) is upgraded in the
// background and dropped again when nothing but the upgrade refers to it.
// The main loop steps the streamer once per frame; the scene start and the
// scene clean-up reset it.
//
// The streamer works on the device layer's texture id registry and its
// staging texture through the Device interface, which the device layer
// installs when the device is created. Main thread only; the reads finish in
// the object read system's own time.
#include <cstddef>
#include <cstdint>

#include "system/texture/TextureInfo.h"

namespace HTextureStreamer {

enum State : uint32_t {
    kShutDown = 0,
    kReset = 1,
    kSettling = 2,
    kScanning = 3,
    kReleasing = 4,
    kIdle = 5,
};

inline constexpr uint32_t kSlotCount = 64;
inline constexpr uint32_t kIdCapacity = 128;
inline constexpr uint32_t kListCapacity = 32;
inline constexpr uint32_t kBucketCount = 1033;
// A record with any of these is never requested.
inline constexpr uint32_t kSkipFlags = Hw::kTextureInfoPrimary | Hw::kTextureInfoNoStream |
                                       Hw::kTextureInfoStreamPending | Hw::kTextureInfoStreamed |
                                       Hw::kTextureInfoNoHighRes;
// Read kinds of the object read system: scan reads and targeted reads.
inline constexpr uint32_t kScanReadKind = 7;
inline constexpr uint32_t kTargetedReadKind = 6;

// The device layer's texture id registry and staging texture, as the
// streamer uses them.
class Device {
public:
    virtual ~Device() = default;
    // The registry lock (recursive); every other call below is made under it.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual Hw::TextureInfo* find(uint32_t id) = 0;
    // Calls `visit` for every record in the bucket, in chain order. `visit`
    // may release the record it is given.
    virtual void forEachInBucket(uint32_t bucket, void (*visit)(void* context, Hw::TextureInfo& record),
                                 void* context) = 0;
    // Lowers the record's count; a record whose count falls below 1 goes.
    virtual void releaseReference(Hw::TextureInfo& record) = 0;
    // Puts the record's normal-resolution image back.
    virtual void revert(Hw::TextureInfo& record) = 0;
    // The registry's counters of records created and references released
    // since they were last reset.
    virtual uint32_t createdCount() = 0;
    virtual uint32_t releasedCount() = 0;
    virtual void resetCreatedCount() = 0;
    virtual void resetReleasedCount() = 0;
    // The staging texture: released, and created again from a loaded
    // high-resolution file of texture `id`, which then takes the place of
    // the texture's normal image. False when the image cannot be used.
    virtual void releaseStaging() = 0;
    virtual bool createStaging(uint32_t id, const void* data, uint32_t size) = 0;
};
void setDevice(Device* device);
Device* device();

// The texture table of a model's materials: (kind, texture id) pairs. The
// model system installs the reader; without one, models add nothing.
using MaterialTableFn = uint32_t (*)(const void* model, const uint32_t** pairs);
void setMaterialTableReader(MaterialTableFn reader);

// False when already initialised or when the working memory cannot be had
// from "GLOBAL"; state 1 with every slot free.
bool initialize();
void update();
void startScene();
// Releases every slot's read and clears it; state 1.
void endScene();
// Releases every slot, frees the working memory; state 0.
void finalize();
// True in state 5, or in state 3 with every slot free.
bool isIdle();

// Members that no other part of the program calls.
bool isStateIdle();
bool isAnySlotBusy();
void startWithCountdown(int32_t countdown);
void startWithCountdownThree();
// "HTextures/%08x.wtb"; false when the buffer is too small.
bool formatFileName(char* buffer, size_t size, uint32_t id);
// Adds a model (its flag is set when `kind` is 2) unless either low bit of
// its streaming flag byte is set or the list is full.
bool addModel(const void* model, uint8_t streamingFlags, uint32_t kind);
bool addId(uint32_t id, uint32_t value);
void clearHold();

// Diagnostics and tests.
uint32_t state();
int32_t countdown();
uint32_t busySlots();
uint32_t pendingIds();

}  // namespace HTextureStreamer
