#pragma once
// The texture id registry: one record per 32-bit texture id, in a hash table
// of 1033 buckets, with the counters that the high-resolution texture
// streaming reads. This is the registry's first form: records, reference
// counts, lookups and the high-resolution image that the streaming puts in
// place of a texture's normal one. Package entries, placeholders and the
// per-frame lookup cache come with the texture packages.
//
// Every operation takes the registry lock (recursive), so registration and
// release may happen on any thread.
#include <cstdint>

#include "system/texture/HTextureStreamer.h"
#include "system/texture/TextureInfo.h"

namespace Hw {

class cHeap;

namespace TextureInfoManager {

inline constexpr uint32_t kBucketCount = 1033;

// Sets the registry up (empty, counters 0); false when it is set up already.
bool initialize(cHeap* parent = nullptr);
// Frees every record.
void finalize();
bool isInitialized();

void lock();
void unlock();

// The record of an id, or null; id 0 is never found.
TextureInfo* find(uint32_t id);
// The record of the id with its count raised by one, created (and counted as
// created) when the id has none; null for id 0 or without the registry.
TextureInfo* acquire(uint32_t id);
// Lowers the count; a release of a record with any of the streaming flags
// 0x700000 counts as released; a record whose count falls below 1 goes.
void releaseReference(TextureInfo* record);
// Removes the record from the table and frees it.
void deleteRecord(TextureInfo* record);
// Calls `visit` for each record of a bucket, in chain order; the visit may
// release the record it is given.
void forEachInBucket(uint32_t bucket, void (*visit)(void* context, TextureInfo& record), void* context);

int32_t createdCount();
int32_t releasedCount();
void resetCreatedCount();
void resetReleasedCount();
uint32_t recordCount();

// The high-resolution image in place of a texture's normal one: registered
// (one more reference) from a loaded file, dropped again by revert.
bool registerHighResolution(uint32_t id, const void* data, uint32_t size);
void revert(TextureInfo* record);
const void* highResolutionImage(uint32_t id);

// The registry and its staging texture as the streaming uses them.
HTextureStreamer::Device* streamingDevice();

}  // namespace TextureInfoManager
}  // namespace Hw
