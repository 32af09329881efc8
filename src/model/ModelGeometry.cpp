#include "model/ModelGeometry.h"

#include <cmath>
#include <cstring>
#include <new>

#include "system/mem/Heap.h"

bool cModelVertexGroup::create(const ModelVertexGroupRecord& r, uint32_t format, uint32_t stride0, uint32_t stride1,
                               size_t room0, size_t room1, Hw::cHeap* heap)
{
    record = r;
    bool ok = true;
    if (r.stream0 && r.vertexCount) {
        ok = streams[0].create(r.stream0, stride0, r.vertexCount, 0, room0);
        if (ok && (format & ModelFormat::kNormal)) {
            ok = room0 > 16 && streams[2].create(r.stream0 + 16, 12, r.vertexCount, stride0, room0 - 16);
        } else if (ok) {
            // Nothing at offset 16 without packed normals: constant normals.
            auto* normals = static_cast<float*>(heap ? heap->allocate(size_t(r.vertexCount) * 12, 16) : nullptr);
            ok = normals != nullptr;
            if (ok) {
                for (uint32_t i = 0; i < r.vertexCount; ++i)
                    normals[i * 3] = 0.0f, normals[i * 3 + 1] = 1.0f, normals[i * 3 + 2] = 0.0f;
                ok = streams[2].create(nullptr, 12, r.vertexCount, 0) && streams[2].write(normals, 12, r.vertexCount);
                Hw::deallocate(normals);
            }
        }
    }
    if (ok && r.stream1 && r.vertexCount) ok = streams[1].create(r.stream1, stride1, r.vertexCount, 0, room1);
    if (ok && r.indices && r.indexCount) ok = indices.create(r.indices, 2, r.indexCount);
    return ok;
}

bool cModelGeometry::getBatch(ModelBatch* out, int32_t batch) const
{
    if (batches == nullptr || batch < 0 || uint32_t(batch) >= batchCount) return false;
    *out = batches[batch];
    return true;
}

bool cModelGeometry::getBatchVertexPointers(const void* out[2], int32_t batch, uint32_t first, uint32_t count) const
{
    if (batches == nullptr || groups == nullptr || batch < 0 || uint32_t(batch) >= batchCount) return false;
    const ModelBatch& b = batches[batch];
    if (b.group >= groupCount) return false;
    const ModelVertexGroupRecord& g = groups[b.group].record;
    const uint64_t v = uint64_t(b.baseVertex) + first;
    if (v + count > g.vertexCount) return false;
    out[0] = g.stream0 ? g.stream0 + v * stride0 : nullptr;
    out[1] = g.stream1 ? g.stream1 + v * stride1 : nullptr;
    return true;
}

bool cModelGeometry::getBatchIndexPointer(const uint16_t** out, int32_t batch, uint32_t first, uint32_t count) const
{
    if (batches == nullptr || groups == nullptr || batch < 0 || uint32_t(batch) >= batchCount) return false;
    const ModelBatch& b = batches[batch];
    if (b.group >= groupCount) return false;
    const ModelVertexGroupRecord& g = groups[b.group].record;
    const uint64_t i = uint64_t(b.firstIndex) + first;
    if (i + count > g.indexCount || g.indices == nullptr) return false;
    *out = g.indices + i;
    return true;
}

bool cModelGeometry::getStrides(uint16_t* out) const
{
    *out = uint16_t(stride0 | uint16_t(stride1) << 8);
    return true;
}

bool cModelGeometry::getVertexElement(ModelVertexElement* out, uint32_t format, uint32_t element)
{
    using namespace ModelFormat;
    const bool skinned = (format & kSkin) != 0;
    if ((format & element) == 0) return false;
    switch (element) {
    case kPosition: *out = {element, 0, 0, 12}; return true;
    case kColour: *out = {element, 0, 12, 4}; return true;
    case kNormal: *out = {element, 0, 16, 4}; return true;
    case kTangent: *out = {element, 0, 20, 4}; return true;
    case kSkin: *out = {element, 0, 24, 8}; return true;
    case kUv: *out = skinned ? ModelVertexElement{element, 1, 4, 4} : ModelVertexElement{element, 0, 28, 4}; return true;
    case kUv2: *out = skinned ? ModelVertexElement{element, 1, 0, 4} : ModelVertexElement{element, 0, 24, 4}; return true;
    default: return false;
    }
}

void cModelGeometry::getVertexElements(ModelVertexElementList* out, uint32_t format)
{
    uint32_t n = 0;
    for (uint32_t e : ModelFormat::kElementOrder)
        if (getVertexElement(&out->elements[n], format, e)) ++n;
    out->count = n;
}

void cModelGeometry::computeStrides(uint32_t format, uint32_t* stride0, uint32_t* stride1)
{
    uint32_t s[2] = {0, 0};
    ModelVertexElementList list;
    getVertexElements(&list, format);
    for (uint32_t i = 0; i < list.count; ++i) {
        const ModelVertexElement& e = list.elements[i];
        if (e.offset + e.size > s[e.stream]) s[e.stream] = e.offset + e.size;
    }
    *stride0 = s[0];
    *stride1 = s[1];
}

bool cModelGeometry::allocate(uint32_t groupTotal, uint32_t batchTotal, Hw::cHeap* heap)
{
    if (heap == nullptr || groupTotal == 0 || batchTotal == 0) return false;
    void* g = heap->allocate(size_t(groupTotal) * sizeof(cModelVertexGroup), 16);
    void* b = heap->allocate(size_t(batchTotal) * sizeof(ModelBatch), 16);
    if (g == nullptr || b == nullptr) {
        if (g) Hw::deallocate(g);
        if (b) Hw::deallocate(b);
        return false;
    }
    groups = static_cast<cModelVertexGroup*>(g);
    for (uint32_t i = 0; i < groupTotal; ++i) new (&groups[i]) cModelVertexGroup();
    groupCount = groupTotal;
    batches = static_cast<ModelBatch*>(b);
    std::memset(batches, 0, size_t(batchTotal) * sizeof(ModelBatch));
    batchCount = batchTotal;
    return true;
}

void cModelGeometry::release()
{
    if (groups) {
        for (uint32_t i = 0; i < groupCount; ++i) groups[i].~cModelVertexGroup();  // releases the buffers
        Hw::deallocate(groups);
    }
    if (batches) Hw::deallocate(batches);
    *this = cModelGeometry{};
}

float tetrahedronVolume(const float a[3], const float b[3], const float c[3])
{
    const float det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                      a[2] * (b[0] * c[1] - b[1] * c[0]);
    return std::fabs(det) * (1.0f / 6.0f);
}

namespace SliceRecord {

namespace {
void freeBlock(void*& p)
{
    if (p) Hw::deallocate(p);
    p = nullptr;
}
}  // namespace

void releaseVertexBuffers(void*& first, void*& second, void*& third, uint8_t& owns)
{
    if (!owns) return;
    freeBlock(first);
    freeBlock(second);
    freeBlock(third);
    owns = 0;
}

void releasePairList(PointerWord*& list, uint32_t& count)
{
    if (list) {
        for (uint32_t i = 0; i < count; ++i) {
            void* p = const_cast<void*>(list[i].address);
            freeBlock(p);
        }
        Hw::deallocate(list);
    }
    list = nullptr;
    count = 0;
}

void releaseTwoBuffers(void*& first, void*& second)
{
    freeBlock(first);
    freeBlock(second);
}

void releaseOwnedBuffer(void*& buffer, uint32_t& owns)
{
    if (!owns) return;
    freeBlock(buffer);
    owns = 0;
}

void releaseOwnedBuffer(void*& buffer, uint8_t& owns)
{
    if (!owns) return;
    freeBlock(buffer);
    owns = 0;
}

void releaseOwnedBuffer(void*& first, void*& second, uint32_t& owns)
{
    if (!owns) return;
    freeBlock(first);
    freeBlock(second);
    owns = 0;
}

}  // namespace SliceRecord
