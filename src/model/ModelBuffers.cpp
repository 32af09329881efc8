#include "model/ModelBuffers.h"

#include <cmath>
#include <cstring>

#include "system/mem/Heap.h"

namespace ModelBuffers {

namespace {
void* take(Hw::cHeap* heap, uint64_t bytes)
{
    if (heap == nullptr || bytes == 0 || bytes > 0x7FFFFFFFu) return nullptr;
    return heap->allocate(static_cast<std::size_t>(bytes), 16);
}
}  // namespace

bool createVertices(VertexStream& s, Hw::cHeap* heap, const void* source, uint32_t stride, uint32_t count)
{
    if (s.data != nullptr || source == nullptr) return false;
    void* block = take(heap, uint64_t(stride) * count);
    if (block == nullptr) return false;
    std::memcpy(block, source, std::size_t(stride) * count);
    s = {block, stride, count, source, 0};
    return true;
}

void expandPackedNormal(uint32_t w, float out[3])
{
    const uint32_t fx = w & 0x7FF, fy = (w >> 11) & 0x7FF, fz = w >> 22;
    const float x = fx == 0 ? 0.0f : (float(int16_t(uint16_t(fx << 5))) + 32768.0f) * 2.0f / 65504.0f - 1.0f;
    const float y = fy == 0 ? 0.0f : (float(int16_t(uint16_t(fy << 5))) + 32768.0f) * 2.0f / 65504.0f - 1.0f;
    float z = fz == 0 ? 0.0f : (float(int16_t(uint16_t(fz << 6))) + 32768.0f) * 2.0f / 65472.0f - 1.0f;
    if (x == 0.0f && y == 0.0f && z == 0.0f) z = 1.0f;
    const float len2 = x * x + y * y + z * z;
    if (len2 > 0.0f) {
        const float inv = 1.0f / std::sqrt(len2);
        out[0] = x * inv, out[1] = y * inv, out[2] = z * inv;
    } else {
        out[0] = 0.0f, out[1] = 1.0f, out[2] = 0.0f;
    }
}

bool createPackedNormals(VertexStream& s, Hw::cHeap* heap, const void* source, uint32_t packedStride,
                         uint32_t count)
{
    if (s.data != nullptr || source == nullptr || packedStride < 4) return false;
    auto* out = static_cast<float*>(take(heap, uint64_t(12) * count));
    if (out == nullptr) return false;
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w;
        std::memcpy(&w, in + std::size_t(i) * packedStride, 4);
        expandPackedNormal(w, out + std::size_t(i) * 3);
    }
    s = {out, 12, count, source, packedStride};
    return true;
}

bool createConstantNormals(VertexStream& s, Hw::cHeap* heap, uint32_t count)
{
    if (s.data != nullptr) return false;
    auto* out = static_cast<float*>(take(heap, uint64_t(12) * count));
    if (out == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i) out[i * 3] = 0.0f, out[i * 3 + 1] = 1.0f, out[i * 3 + 2] = 0.0f;
    s = {out, 12, count, nullptr, 0};
    return true;
}

bool createIndices(IndexStream& s, Hw::cHeap* heap, const uint16_t* source, uint32_t count)
{
    if (s.data != nullptr || source == nullptr) return false;
    void* block = take(heap, uint64_t(2) * count);
    if (block == nullptr) return false;
    std::memcpy(block, source, std::size_t(2) * count);
    s = {block, 2, count, source};
    return true;
}

void release(VertexStream& s)
{
    if (s.data) Hw::deallocate(s.data);
    s = {};
}

void release(IndexStream& s)
{
    if (s.data) Hw::deallocate(s.data);
    s = {};
}

}  // namespace ModelBuffers
