#include "hw/device/DeviceState.h"

#include "hw/device/Device.h"
#include "hw/device/Shader.h"
#include "hw/device/VertexBuffer.h"
#include "hw/device/VertexFormat.h"
#include "platform/gfx.h"

namespace Hw {

namespace {

struct DeferredState {
    cVertexFormat* format = nullptr;
    uint32_t declarationChanged = 0;
    cShader* shader = nullptr;
    uint32_t shaderChanged = 0;
    cVertexBuffer* streams[kMaxStreams] = {};
    cIndexBuffer* indices = nullptr;
    DeviceViewport viewport;
};
DeferredState gState;

platform::GraphicsBackend* backend() { return Device::backend(); }

bool validType(uint32_t type) { return type >= platform::kPrimPointList && type <= platform::kPrimTriangleFan; }

uint32_t streamZeroCount() { return gState.streams[0] ? gState.streams[0]->count() : 0; }

}  // namespace

bool setVertexFormat(cVertexFormat* format)
{
    if (format != gState.format) {
        gState.format = format;
        gState.declarationChanged = 1;
    }
    return true;
}

void clearCurrentShader()
{
    if (!Device::isCreated() || Device::onDeviceThread()) setShader(nullptr);
}

bool setShader(cShader* shader)
{
    if (shader != gState.shader) {
        gState.shader = shader;
        gState.shaderChanged = 1;
    }
    return true;
}

bool setStreamSource(uint32_t stream, cVertexBuffer* buffer)
{
    if (stream >= kMaxStreams) return false;
    if (buffer == gState.streams[stream]) return true;
    platform::GraphicsBackend* b = backend();
    if (!b) return false;
    const bool ok = buffer ? b->setStreamSource(stream, buffer->buffer(), buffer->byteOffset(), buffer->stride())
                           : b->setStreamSource(stream, 0, 0, 0);
    if (!ok) return false;
    gState.streams[stream] = buffer;
    gState.declarationChanged = 1;
    return true;
}

bool setIndices(cIndexBuffer* buffer)
{
    if (buffer == gState.indices) return true;
    platform::GraphicsBackend* b = backend();
    if (!b || !b->setIndices(buffer ? buffer->buffer() : 0)) return false;
    gState.indices = buffer;
    return true;
}

bool setStreamSourceFreq(uint32_t stream, uint32_t setting)
{
    platform::GraphicsBackend* b = backend();
    return b && b->setStreamSourceFreq(stream, setting);
}

void resetDeviceState()
{
    gState.format = nullptr;
    gState.indices = nullptr;
    gState.declarationChanged = 0;
    platform::GraphicsBackend* b = backend();
    for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
        if (b) b->setStreamSource(stream, 0, 0, 0);
        gState.streams[stream] = nullptr;
    }
    if (b) b->setIndices(0);
}

bool commitState()
{
    if (gState.declarationChanged) {
        platform::GraphicsBackend* b = backend();
        if (b) b->setVertexDeclaration(gState.format ? gState.format->declaration() : 0);
        gState.declarationChanged = 0;
    }
    if (gState.shaderChanged) {
        cShader* s = gState.shader;
        if (!bindVertexShader(s ? &s->vertexShader() : nullptr) || !bindPixelShader(s ? &s->pixelShader() : nullptr))
            return false;
        gState.shaderChanged = 0;
    }
    return true;
}

uint32_t getPrimitiveCount(uint32_t type, uint32_t n)
{
    if (n == 0) return 0;
    switch (type) {
    case platform::kPrimPointList: return n;
    case platform::kPrimLineList: return n / 2;
    case platform::kPrimLineStrip: return n - 1;
    case platform::kPrimTriangleList: return n / 3;
    case platform::kPrimTriangleStrip:
    case platform::kPrimTriangleFan: return n >= 2 ? n - 2 : 0;
    default: return 0;
    }
}

bool drawPrimitive(uint32_t type, uint32_t primitiveCount)
{
    platform::GraphicsBackend* b = backend();
    if (!b) return false;
    if (primitiveCount == 0) return true;
    if (!commitState()) return false;
    return b->drawPrimitive(type, 0, primitiveCount);
}

bool drawPrimitiveAuto(uint32_t type)
{
    if (!backend()) return false;
    if (!validType(type)) return true;
    return drawPrimitive(type, getPrimitiveCount(type, streamZeroCount()));
}

bool drawIndexed(uint32_t type, uint32_t primitiveCount)
{
    platform::GraphicsBackend* b = backend();
    if (!b || !gState.indices) return false;
    if (!commitState()) return false;
    if (primitiveCount == 0) return true;
    return b->drawIndexedPrimitive(type, 0, 0, streamZeroCount(), gState.indices->firstIndex(), primitiveCount);
}

bool drawIndexedAuto(uint32_t type)
{
    if (!gState.indices) return false;
    return drawIndexed(type, getPrimitiveCount(type, gState.indices->count()));
}

bool drawIndexedDesc(const uint32_t* d)
{
    platform::GraphicsBackend* b = backend();
    if (!b || !d) return false;
    if (!commitState()) return false;
    if (d[2] == 0) return true;
    return b->drawIndexedPrimitive(d[0], static_cast<int32_t>(d[1]), d[3], d[4], d[5], d[2]);
}

void getViewport(DeviceViewport* out)
{
    if (out) *out = gState.viewport;
}

bool setViewport(const DeviceViewport& v)
{
    gState.viewport = v;
    platform::GraphicsBackend* b = backend();
    return b && b->setViewport(platform::Viewport{v.x, v.y, v.width, v.height, v.minZ, v.maxZ});
}

bool setScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    platform::GraphicsBackend* b = backend();
    if (!b || !b->setScissorRect(platform::ClearRect{x, y, x + width, y + height})) return false;
    return b->setRenderState(platform::kRsScissorTestEnable, 1);
}

bool disableScissor()
{
    platform::GraphicsBackend* b = backend();
    return b && b->setRenderState(platform::kRsScissorTestEnable, 0);
}

cVertexFormat* getVertexFormat() { return gState.format; }
cShader* getShader() { return gState.shader; }
cVertexBuffer* getStreamSource(uint32_t stream) { return stream < kMaxStreams ? gState.streams[stream] : nullptr; }
cIndexBuffer* getIndices() { return gState.indices; }

namespace detail {
void forgetCurrentShader()
{
    gState.shader = nullptr;
    gState.shaderChanged = 0;
}
}  // namespace detail

}  // namespace Hw
