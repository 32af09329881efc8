#pragma once
// The deferred device state of the draws: the vertex format and shader pair
// the next draw sends (held back until the draw, and sent only when they
// changed), the stream sources and index buffer (sent at once, skipped when
// unchanged), the draw calls that commit that state first, the viewport and
// the scissor. Drawing thread only; the frame begin resets it.
#include <cstdint>

namespace Hw {

class cVertexFormat;
class cShader;
class cVertexBuffer;
class cIndexBuffer;

inline constexpr uint32_t kMaxStreams = 16;

bool setVertexFormat(cVertexFormat* format);
bool setShader(cShader* shader);
// Drops the current shader before a shader part is made or released. The
// deferred state belongs to the drawing thread: elsewhere (the start-up
// shader work) this does nothing, since the drawing thread cannot hold a
// shader another thread is still making.
void clearCurrentShader();
// False for stream 16 and up, or when the device refuses (the cache stays).
bool setStreamSource(uint32_t stream, cVertexBuffer* buffer);
bool setIndices(cIndexBuffer* buffer);
// Straight to the device, untracked.
bool setStreamSourceFreq(uint32_t stream, uint32_t setting);
// Forgets the format and the index buffer and sets every stream and the
// indices to none on the device.
void resetDeviceState();
// Sends the declaration and binds the shader pair when they changed; false
// (flags kept for the next draw) when a binding fails.
bool commitState();

// Primitive count of n vertices or indices: point list n, line list n / 2,
// line strip n - 1, triangle list n / 3, strip and fan n - 2; 0 for any other
// type or n = 0.
uint32_t getPrimitiveCount(uint32_t type, uint32_t count);
// Draws. False without a device or when the commit fails; a primitive count
// of 0 is true without drawing. The automatic and indexed draws read stream
// 0's vertex count, the indexed ones the current index buffer (false when
// none is set).
bool drawPrimitive(uint32_t type, uint32_t primitiveCount);
bool drawPrimitiveAuto(uint32_t type);
bool drawIndexed(uint32_t type, uint32_t primitiveCount);
bool drawIndexedAuto(uint32_t type);
// Six words: type, base vertex, primitive count, minimum index, vertex
// count, start index.
bool drawIndexedDesc(const uint32_t* desc);

// The viewport stored by the tracked setter (render-target selection).
struct DeviceViewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};
void getViewport(DeviceViewport* out);
// Stores the viewport and sets it on the device.
bool setViewport(const DeviceViewport& viewport);
// The scissor rectangle {x, y, x + width, y + height} and the scissor test
// on; off again. Both bypass the render-state cache.
bool setScissor(int32_t x, int32_t y, int32_t width, int32_t height);
bool disableScissor();

// What the deferred state holds (tests and tools read it back).
cVertexFormat* getVertexFormat();
cShader* getShader();
cVertexBuffer* getStreamSource(uint32_t stream);
cIndexBuffer* getIndices();

namespace detail {
// Frame begin: the current shader forgotten, shader changed cleared.
void forgetCurrentShader();
}  // namespace detail

}  // namespace Hw
