#pragma once
// The vertex and index streams of model geometry: the one place that
// creates and frees them. For now a stream is a copy of its data in memory
// of the model-data heap; the device buffers replace it here.
#include <cstdint>

namespace Hw {
class cHeap;
}

namespace ModelBuffers {

struct VertexStream {
    void* data = nullptr;  // stride x count bytes, owned
    uint32_t stride = 0;
    uint32_t count = 0;
    const void* source = nullptr;
    uint32_t packedStride = 0;  // 0: a plain copy; else normals expanded from packed words
};

struct IndexStream {
    void* data = nullptr;  // indexSize x count bytes, owned
    uint32_t indexSize = 0;
    uint32_t count = 0;
    const void* source = nullptr;
};

// stride x count bytes copied from `source`; false when the stream already
// holds data or the heap has no room.
bool createVertices(VertexStream& s, Hw::cHeap* heap, const void* source, uint32_t stride, uint32_t count);
// Three floats per vertex made from the packed normal word found every
// `packedStride` bytes from `source`.
bool createPackedNormals(VertexStream& s, Hw::cHeap* heap, const void* source, uint32_t packedStride,
                         uint32_t count);
// Three floats per vertex, all (0, 1, 0): the normals of a format without any.
bool createConstantNormals(VertexStream& s, Hw::cHeap* heap, uint32_t count);
bool createIndices(IndexStream& s, Hw::cHeap* heap, const uint16_t* source, uint32_t count);
void release(VertexStream& s);
void release(IndexStream& s);

// One packed normal (x bits 0-10, y 11-21, z 22-31) as a unit vector.
void expandPackedNormal(uint32_t word, float out[3]);

}  // namespace ModelBuffers
