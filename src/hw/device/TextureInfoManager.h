#pragma once
// The texture id registry: one record per 32-bit texture id, in a hash table
// of 1033 buckets, mapping the id to the texture entries that packages
// registered under it (primary, most recent first) and to secondary values
// (rows marked secondary, or the default texture's value for an id that was
// asked for before any package supplied it: a placeholder). Records, links
// and hash nodes come from pools of 2048, 4096 and 3072, and from the
// registry's own heap when a pool is full. Lookups while drawing go through
// a 16-pair cache that the main loop resets every frame.
//
// Every operation takes the registry lock (recursive), so registration and
// release may happen on any thread; the frame cache has its own small lock,
// so each pair is written and read as one unit.
#include <cstddef>
#include <cstdint>

#include "system/texture/HTextureStreamer.h"
#include "system/texture/TextureInfo.h"

namespace Hw {

class cHeap;
class cTextureInstance;

struct TextureInfoLink {
    cTextureInstance* value = nullptr;
    TextureInfoLink* next = nullptr;
};

inline constexpr uint32_t kDefaultTextureId = 0x132ED5C3;
inline constexpr uint32_t kTextureInfoSecondaryMany = 0x10;
inline constexpr uint32_t kTextureInfoPrimaryMany = 0x20;
inline constexpr uint32_t kTextureInfoDefaultOnly = 0x2000000;
inline constexpr uint32_t kTextureInfoReplaced = 0x4000000;

namespace TextureInfoManager {

inline constexpr uint32_t kBucketCount = 1033;
inline constexpr uint32_t kRecordPool = 2048;
inline constexpr uint32_t kLinkPool = 4096;
inline constexpr uint32_t kNodePool = 3072;
inline constexpr uint32_t kCachePairs = 16;
// The "TextureInfoManager" heap: 0x50000 bytes of 32-bit code, whose
// pointers were half as wide as ours.
inline constexpr size_t kHeapBytes = 0x50000 * sizeof(void*) / 4;

// Sets the registry up (empty, counters 0); false when it is set up already.
bool initialize(cHeap* parent = nullptr);
// Frees every record.
void finalize();
bool isInitialized();

void lock();
void unlock();

// The record of an id, or null; id 0 is never found.
TextureInfo* find(uint32_t id);
// The entry an id stands for: its latest primary entry, else its first
// secondary value, else null.
cTextureInstance* resolve(uint32_t id);
// resolve through the frame cache: within the frame whose number the cache
// was reset at, up to 16 recent answers (misses too) come from the cache.
cTextureInstance* lookup(uint32_t id, uint32_t frame);
// Clears the cache and stamps it with the device's current frame number.
void resetFrameCache();
// Drops the cache's pairs of an id (its entries are going).
void forgetCached(uint32_t id);

// Links an entry under an id (secondary when the entry's row is marked
// 0x40), creating the record when there is none; stores the id in the
// entry. Id 0 is refused (no lookup could ever find it). False when no
// memory is left.
bool registerInstance(cTextureInstance* entry, uint32_t id);
// Undoes registerInstance; entries of rows without 0x20 succeed at once.
// False when the entry is not linked under its id.
bool unregisterInstance(cTextureInstance* entry);
// The record of the id with its count raised by one; a placeholder that
// resolves to the default texture when the id has no record. Null for id 0
// or when the default id has no record.
TextureInfo* acquire(uint32_t id);
// The record of the id, or a new placeholder (see acquire).
TextureInfo* createPlaceholder(uint32_t id);
// Lowers the count; a release of a record with any of the streaming flags
// 0x700000 counts as released; a placeholder's default link goes when the
// count falls below 2, the record when it falls below 1.
void releaseReference(TextureInfo* record);
// Removes the record from the table and frees it with its links.
void deleteRecord(TextureInfo* record);
// Calls `visit` for each record of a bucket, in chain order; the visit may
// release the record it is given.
void forEachInBucket(uint32_t bucket, void (*visit)(void* context, TextureInfo& record), void* context);

int32_t createdCount();
int32_t releasedCount();
void resetCreatedCount();
void resetReleasedCount();
uint32_t recordCount();

// Elements of the record, link and hash-node pools in use, and bytes taken
// from the registry heap when they were full.
struct PoolUse {
    uint32_t records = 0, links = 0, nodes = 0;
    size_t heapBytes = 0;
};
PoolUse poolUse();

// The registry and the texture sets of loaded high-resolution files as the
// streaming uses them.
HTextureStreamer::Device* streamingDevice();

}  // namespace TextureInfoManager
}  // namespace Hw
