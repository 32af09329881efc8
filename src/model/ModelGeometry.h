#pragma once
// The geometry of one model: vertex groups with their streams, the batch
// table, strides and vertex format; and the small accessors the slicer reads
// it through.
#include <cstdint>

#include "hw/device/VertexBuffer.h"

namespace Hw {
class cHeap;
}

// Vertex-format element bits of a model file.
namespace ModelFormat {
inline constexpr uint32_t kPosition = 0x1;
inline constexpr uint32_t kNormal = 0x2;  // packed normal at stream 0 offset 16
inline constexpr uint32_t kTangent = 0x4;
inline constexpr uint32_t kSkin = 0x30;  // bone indices and weights; either bit
inline constexpr uint32_t kColour = 0x100;
inline constexpr uint32_t kUv = 0x200;
inline constexpr uint32_t kUv2 = 0x10000;
// Test order of the elements.
inline constexpr uint32_t kElementOrder[7] = {kPosition, kNormal, kTangent, kSkin, kColour, kUv, kUv2};
}  // namespace ModelFormat

struct ModelVertexElement {
    uint32_t element;  // the element bit (0x30 for the skin pair)
    uint32_t stream;
    uint32_t offset;
    uint32_t size;
};

struct ModelVertexElementList {
    ModelVertexElement elements[7];
    uint32_t count;
};

// Five words of a batch: one indexed draw.
struct ModelBatch {
    uint32_t group;
    uint32_t baseVertex;
    uint32_t firstIndex;
    uint32_t vertexCount;
    uint32_t indexCount;
};

// A vertex-group record with its offsets made addresses.
struct ModelVertexGroupRecord {
    const uint8_t* stream0;
    const uint8_t* stream1;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
    uint8_t marks[3];  // a cut piece's record: owns its three blocks, borrowed, owned at creation
};

// The streams of a vertex group: 0, 1 and the float normals expanded from
// stream 0's packed words; its 16-bit indices; a copy of its record.
class cModelVertexGroup {
public:
    Hw::cVertexBuffer streams[3];
    Hw::cIndexBuffer indices;
    ModelVertexGroupRecord record{};

    // Stores the record and makes its buffers: stream 0 with the normal
    // stream (expanded from the packed words at offset 16, or constant
    // (0, 1, 0) when the format has none), stream 1, the indices. `room0`
    // and `room1` are the bytes readable from each stream's start. False
    // when a buffer cannot be made.
    bool create(const ModelVertexGroupRecord& r, uint32_t format, uint32_t stride0, uint32_t stride1, size_t room0,
                size_t room1, Hw::cHeap* heap);
};

class cModelGeometry {
public:
    cModelVertexGroup* groups = nullptr;
    uint32_t groupCount = 0;
    ModelBatch* batches = nullptr;
    uint32_t batchCount = 0;
    uint8_t stride0 = 0;
    uint8_t stride1 = 0;
    uint32_t vertexFormat = 0;
    uint32_t strip = 0;

    bool getBatch(ModelBatch* out, int32_t batch) const;
    bool getBatchVertexPointers(const void* out[2], int32_t batch, uint32_t first, uint32_t count) const;
    bool getBatchIndexPointer(const uint16_t** out, int32_t batch, uint32_t first, uint32_t count) const;
    bool getStrides(uint16_t* out) const;
    uint32_t getVertexFormat() const { return vertexFormat; }

    static bool getVertexElement(ModelVertexElement* out, uint32_t format, uint32_t element);
    static void getVertexElements(ModelVertexElementList* out, uint32_t format);
    // Stream-0 and stream-1 strides of a format: the largest element end.
    static void computeStrides(uint32_t format, uint32_t* stride0, uint32_t* stride1);

    // Takes the group array (groups constructed, buffers empty) and the
    // batch table from the heap; false when it has no room.
    bool allocate(uint32_t groups, uint32_t batchRecords, Hw::cHeap* heap);
    // Frees every group's streams, the group array and the batch table.
    void release();
};

// |det(a, b, c)| / 6.
float tetrahedronVolume(const float a[3], const float b[3], const float c[3]);

// Release helpers for buffers the slicer allocates into converted records.
// Each frees through the heap that owns the block.
namespace SliceRecord {
void releaseVertexBuffers(void*& first, void*& second, void*& third, uint8_t& owns);
struct PointerWord {
    const void* address;
    uint32_t word;
};
void releasePairList(PointerWord*& list, uint32_t& count);
void releaseTwoBuffers(void*& first, void*& second);
void releaseOwnedBuffer(void*& buffer, uint32_t& owns);
void releaseOwnedBuffer(void*& buffer, uint8_t& owns);
void releaseOwnedBuffer(void*& first, void*& second, uint32_t& owns);
}  // namespace SliceRecord
