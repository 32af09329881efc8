#pragma once
// The graphics backend under the device layer: an OpenGL context that draws
// into an off-screen target and presents it into the window, or a null
// backend that only records what it was asked to do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Window;

enum class GraphicsKind { Null, OpenGL };

// Clear flags, as the device layer passes them.
inline constexpr uint32_t kClearTarget = 1;
inline constexpr uint32_t kClearDepth = 2;
inline constexpr uint32_t kClearStencil = 4;

struct GraphicsStats {
    uint64_t clears = 0;
    uint64_t presents = 0;
    uint64_t resets = 0;
    uint32_t lastClearColour = 0;  // ARGB
    float lastClearDepth = 0.0f;
    uint32_t lastClearStencil = 0;
};

class GraphicsBackend {
public:
    virtual ~GraphicsBackend() = default;
    virtual GraphicsKind kind() const = 0;

    // Starts drawing into `window` (which may be null for the null backend)
    // with a back buffer of the given size and multisample count.
    virtual bool create(Window* window, int width, int height, int samples) = 0;
    virtual void destroy() = 0;
    virtual bool isCreated() const = 0;

    // The device reset: a new back-buffer size or sample count.
    virtual bool reset(int width, int height, int samples) = 0;
    virtual bool isLost() const = 0;

    virtual void clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags) = 0;
    // Shows the finished frame in the window.
    virtual bool present() = 0;
    // Reads the back buffer as it would be shown, top row first, ARGB.
    virtual bool readPixels(int x, int y, int width, int height, std::vector<uint32_t>& argb) = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int samples() const = 0;
    virtual std::string description() const = 0;

    const GraphicsStats& stats() const { return stats_; }

protected:
    GraphicsStats stats_;
};

std::unique_ptr<GraphicsBackend> createNullGraphics();
std::unique_ptr<GraphicsBackend> createGlGraphics();

// The null backend can pretend to lose its device, for tests of the
// lost-device paths.
void nullGraphicsSetLost(GraphicsBackend& backend, bool lost);

// The kind the environment asks for: QTX_GRAPHICS=null gives Null, else OpenGL.
GraphicsKind graphicsKindFromEnvironment();

}  // namespace platform
