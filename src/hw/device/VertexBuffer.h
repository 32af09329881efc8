#pragma once
// Vertex and index buffers: a record owns a device buffer it made from data
// in memory (the device keeps a copy of the bytes and sends changed ranges
// before the next draw), or is a window into a per-frame buffer heap. For
// model meshes the creation can expand packed normals into a separate stream
// of float normals. A record is made, written and released by one owner, on
// any thread.
#include <cstddef>
#include <cstdint>

namespace Hw {

// The source size of a plain creation that the caller does not know.
inline constexpr size_t kSourceSizeUnknown = SIZE_MAX;

// A packed normal: x bits 0-10, y bits 11-21, z bits 22-31, each two's
// complement, expanded to a unit vector ((0, 0, 1) for a zero word, (0, 1, 0)
// when nothing is left to normalise).
void unpackNormal(uint32_t word, float out[3]);

// Copies `bytes` into a record between its lock and unlock; false when the
// lock gives nothing.
template <class Record>
inline bool copyThrough(Record& record, const void* data, size_t bytes)
{
    void* p = record.lock();
    if (!p) return false;
    __builtin_memcpy(p, data, bytes);
    record.unlock();
    return true;
}

class cVertexBuffer {
public:
    cVertexBuffer() = default;  // the fields' initialisers are init()'s values
    ~cVertexBuffer() { release(); }
    cVertexBuffer(const cVertexBuffer&) = delete;
    cVertexBuffer& operator=(const cVertexBuffer&) = delete;

    // Clears every field but the packed-normal stride.
    void init();
    // An owned buffer of stride x count bytes from `source` (a null source
    // gives zeros). With a packed-normal stride, the buffer is one of float
    // normals (stride 12) expanded from the 32-bit word at source + i x
    // packedStride, which must all lie within `sourceSize` bytes; the raw
    // bytes are not copied. False when the record holds a buffer already (it
    // keeps it), on a size that does not fit, or when the device refuses.
    bool create(const void* source, uint32_t stride, uint32_t count, uint32_t packedStride,
                size_t sourceSize = kSourceSizeUnknown);
    // The data pointer (locks an owned buffer); null without a buffer. A
    // window answers its address at once.
    void* lock() { return owned_ ? lockOwned() : buffer_ ? data_ : nullptr; }
    void unlock()
    {
        if (owned_) unlockOwned();
    }
    // Copies stride x count bytes; false (nothing copied) when they differ
    // from the record's or the lock fails.
    bool write(const void* data, uint32_t stride, uint32_t count)
    {
        return stride == stride_ && count == count_ && data && copyThrough(*this, data, size_t(stride) * count);
    }
    void release();
    // Makes the record a window of `count` vertices at `byteOffset` into a
    // frame heap's buffer, whose bytes for it start at `data` (made in the
    // device's current generation, or the one given).
    void setWindow(uint32_t buffer, void* heap, void* data, uint32_t byteOffset, uint32_t stride, uint32_t count);
    void setWindow(uint32_t buffer, void* heap, void* data, uint32_t byteOffset, uint32_t stride, uint32_t count,
                   uint32_t generation)
    {
        buffer_ = buffer;
        owned_ = 0;
        memoryBlock_ = nullptr;
        heap_ = heap;
        data_ = data;
        byteOffset_ = byteOffset;
        stride_ = stride;
        count_ = count;
        source_ = nullptr;
        generation_ = generation;
    }

    uint32_t buffer() const { return buffer_; }
    bool owned() const { return owned_ != 0; }
    void* data() const { return data_; }
    uint32_t byteOffset() const { return byteOffset_; }
    uint32_t stride() const { return stride_; }
    uint32_t count() const { return count_; }
    uint32_t packedStride() const { return packedStride_; }
    const void* source() const { return source_; }

private:
    void expandPackedNormals(const uint8_t* source);
    void* lockOwned();
    void unlockOwned();

    uint32_t buffer_ = 0;  // the backend's buffer, 0 when empty
    uint32_t owned_ = 0;
    void* memoryBlock_ = nullptr;
    void* heap_ = nullptr;  // the frame heap of a window
    void* data_ = nullptr;
    uint32_t byteOffset_ = 0;
    uint32_t stride_ = 0;
    uint32_t count_ = 0;
    uint32_t packedStride_ = 0;
    const void* source_ = nullptr;
    uint32_t generation_ = 0;  // the device the buffer belongs to
};

class cIndexBuffer {
public:
    cIndexBuffer() = default;  // the fields' initialisers are init()'s values
    ~cIndexBuffer() { release(); }
    cIndexBuffer(const cIndexBuffer&) = delete;
    cIndexBuffer& operator=(const cIndexBuffer&) = delete;

    void init();
    // Index size 2 (16-bit) or 4 (32-bit); any other size is refused.
    bool create(const void* source, uint32_t indexSize, uint32_t count);
    void* lock() { return owned_ ? lockOwned() : buffer_ ? data_ : nullptr; }
    void unlock()
    {
        if (owned_) unlockOwned();
    }
    bool write(const void* data, uint32_t indexSize, uint32_t count)
    {
        return indexSize == indexSize_ && count == count_ && data &&
               copyThrough(*this, data, size_t(indexSize) * count);
    }
    void release();
    // A window of `count` indices from `firstIndex` of a frame heap's buffer.
    void setWindow(uint32_t buffer, void* heap, void* data, uint32_t firstIndex, uint32_t indexSize, uint32_t count);

    uint32_t buffer() const { return buffer_; }
    bool owned() const { return owned_ != 0; }
    uint32_t firstIndex() const { return firstIndex_; }
    uint32_t indexSize() const { return indexSize_; }
    uint32_t count() const { return count_; }
    const void* source() const { return source_; }

private:
    void* lockOwned();
    void unlockOwned();

    uint32_t buffer_ = 0;
    uint32_t owned_ = 0;
    void* heap_ = nullptr;
    void* data_ = nullptr;
    uint32_t firstIndex_ = 0;
    uint32_t indexSize_ = 0;
    uint32_t count_ = 0;
    const void* source_ = nullptr;
    uint32_t generation_ = 0;
};

}  // namespace Hw
