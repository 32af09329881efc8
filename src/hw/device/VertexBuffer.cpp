#include "hw/device/VertexBuffer.h"

#include "hw/device/Device.h"
#include "platform/gfx.h"

#include <cmath>
#include <cstring>

namespace Hw {

namespace {

platform::GraphicsBackend* backend() { return Device::backend(); }

// A two's-complement field of `bitsWide` bits, its top bit moved to bit 15
// and read as a signed 16-bit number, mapped to -1..1 over `range`.
float unpackField(uint32_t field, uint32_t bitsWide, float range)
{
    if (field == 0) return 0.0f;
    const auto s = static_cast<int16_t>(static_cast<uint16_t>(field << (16 - bitsWide)));
    return static_cast<float>((static_cast<double>(s) + 32768.0) * 2.0 / range - 1.0);
}

// Whether the backend's buffer still belongs to the live device.
bool liveBuffer(uint32_t buffer, uint32_t generation)
{
    return buffer && backend() && generation == Device::generation();
}

// An owned record's lock: the data pointer, or the backend's copy of the
// range (null on failure, cached as null so the next lock tries again).
void* lockBuffer(void*& data, uint32_t buffer, uint32_t generation, uint32_t offset, uint32_t length)
{
    if (!buffer) return nullptr;
    if (data) return data;
    if (!liveBuffer(buffer, generation)) return nullptr;
    data = backend()->lockBuffer(buffer, offset, length);
    return data;
}

// Only an owned record's lock ends here: a window keeps its address, which
// is the frame heap's memory, not a lock.
void unlockBuffer(void*& data, uint32_t buffer, uint32_t generation)
{
    if (!buffer) return;
    if (data && liveBuffer(buffer, generation)) backend()->unlockBuffer(buffer);
    data = nullptr;
}

}  // namespace

void unpackNormal(uint32_t w, float out[3])
{
    float x = unpackField(w & 0x7FF, 11, 65504.0f);
    float y = unpackField((w >> 11) & 0x7FF, 11, 65504.0f);
    float z = unpackField(w >> 22, 10, 65472.0f);
    if (x == 0.0f && y == 0.0f && z == 0.0f) z = 1.0f;
    const float lengthSquared = x * x + y * y + z * z;
    if (lengthSquared > 0.0f) {
        const float inv = 1.0f / std::sqrt(lengthSquared);
        out[0] = x * inv, out[1] = y * inv, out[2] = z * inv;
    } else {
        out[0] = 0.0f, out[1] = 1.0f, out[2] = 0.0f;
    }
}

// ---- Vertex records ----

void cVertexBuffer::init()
{
    buffer_ = owned_ = 0;
    memoryBlock_ = heap_ = data_ = nullptr;
    byteOffset_ = stride_ = count_ = 0;
    source_ = nullptr;
    generation_ = 0;
}

bool cVertexBuffer::create(const void* source, uint32_t stride, uint32_t count, uint32_t packedStride,
                           size_t sourceSize)
{
    if (buffer_) return false;
    platform::GraphicsBackend* b = backend();
    const uint64_t length = uint64_t(stride) * count;
    if (!b || length == 0 || length > 0xFFFFFFFFu) return false;
    const void* initial = source;
    if (packedStride) {
        // Three floats a vertex from the packed words, every one of which
        // must lie within the source.
        if (stride != 12 || !source || sourceSize == kSourceSizeUnknown ||
            uint64_t(count - 1) * packedStride + 4 > sourceSize)
            return false;
        initial = nullptr;
    } else if (source && sourceSize != kSourceSizeUnknown && length > sourceSize) {
        return false;
    }
    const uint32_t buffer = b->createBuffer(platform::BufferKind::Vertex, uint32_t(length), initial);
    if (!buffer) return false;
    buffer_ = buffer;
    owned_ = 1;
    generation_ = Device::generation();
    stride_ = stride;
    count_ = count;
    source_ = source;
    packedStride_ = packedStride;
    heap_ = data_ = nullptr;
    byteOffset_ = 0;
    if (packedStride) expandPackedNormals(static_cast<const uint8_t*>(source));
    return true;
}

void cVertexBuffer::expandPackedNormals(const uint8_t* source)
{
    auto* out = static_cast<uint8_t*>(lock());
    if (!out) return;
    for (uint32_t i = 0; i < count_; ++i) {
        uint32_t w;
        std::memcpy(&w, source + size_t(i) * packedStride_, 4);
        float n[3];
        unpackNormal(w, n);
        std::memcpy(out + size_t(i) * 12, n, 12);
    }
    unlock();
}

void* cVertexBuffer::lockOwned() { return lockBuffer(data_, buffer_, generation_, byteOffset_, stride_ * count_); }

void cVertexBuffer::unlockOwned() { unlockBuffer(data_, buffer_, generation_); }

void cVertexBuffer::release()
{
    if (owned_ && liveBuffer(buffer_, generation_)) backend()->destroyBuffer(buffer_);
    // The memory block is the program heap's; none of our operations fills it.
    init();
}

// ---- Index records ----

void cIndexBuffer::init()
{
    buffer_ = owned_ = 0;
    heap_ = data_ = nullptr;
    firstIndex_ = indexSize_ = count_ = 0;
    source_ = nullptr;
    generation_ = 0;
}

bool cIndexBuffer::create(const void* source, uint32_t indexSize, uint32_t count)
{
    if (buffer_) return false;
    platform::GraphicsBackend* b = backend();
    const uint64_t length = uint64_t(indexSize) * count;
    if (!b || (indexSize != 2 && indexSize != 4) || length == 0 || length > 0xFFFFFFFFu) return false;
    const uint32_t buffer = b->createBuffer(indexSize == 2 ? platform::BufferKind::Index16 : platform::BufferKind::Index32,
                                            uint32_t(length), source);
    if (!buffer) return false;
    buffer_ = buffer;
    owned_ = 1;
    generation_ = Device::generation();
    indexSize_ = indexSize;
    count_ = count;
    source_ = source;
    heap_ = data_ = nullptr;
    firstIndex_ = 0;
    return true;
}

void* cIndexBuffer::lockOwned()
{
    return lockBuffer(data_, buffer_, generation_, firstIndex_ * indexSize_, count_ * indexSize_);
}

void cIndexBuffer::unlockOwned() { unlockBuffer(data_, buffer_, generation_); }

void cIndexBuffer::release()
{
    if (owned_ && liveBuffer(buffer_, generation_)) backend()->destroyBuffer(buffer_);
    init();
}

void cVertexBuffer::setWindow(uint32_t buffer, void* heap, void* data, uint32_t byteOffset, uint32_t stride,
                              uint32_t count)
{
    setWindow(buffer, heap, data, byteOffset, stride, count, Device::generation());
}

void cIndexBuffer::setWindow(uint32_t buffer, void* heap, void* data, uint32_t firstIndex, uint32_t indexSize,
                             uint32_t count)
{
    buffer_ = buffer;
    owned_ = 0;
    heap_ = heap;
    data_ = data;
    firstIndex_ = firstIndex;
    indexSize_ = indexSize;
    count_ = count;
    source_ = nullptr;
    generation_ = Device::generation();
}

}  // namespace Hw
