#pragma once
// The graphics backend under the device layer: an OpenGL context that draws
// into an off-screen target and presents it into the window, or a null
// backend that only records what it was asked to do.
#include <cstddef>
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

// One textured quad of a batch: the destination rectangle in back-buffer
// pixels (top row 0), the texture rectangle, the orientation (0 upright; 1
// the texture rectangle turned a quarter clockwise: its left edge runs along
// the quad's top), an RGBA colour multiplier, the texture (0: none, which
// samples as white) and the sampling (point or linear). Quads are blended
// with (source alpha, 1 - source alpha).
struct QuadDraw {
    float x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    uint32_t orientation = 0;
    float colour[4] = {1, 1, 1, 1};
    uint32_t texture = 0;
    bool linear = false;
};

struct GraphicsStats {
    uint64_t clears = 0;
    uint64_t presents = 0;
    uint64_t resets = 0;
    uint32_t lastClearColour = 0;  // ARGB
    float lastClearDepth = 0.0f;
    uint32_t lastClearStencil = 0;
    uint64_t quadBatches = 0;
    uint64_t quadsDrawn = 0;
    QuadDraw lastQuad;
    uint32_t liveTextures = 0;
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
    // A lost device that can be reset again.
    virtual bool isWaitingForReset() const { return false; }
    // Whether the adapter offers a display mode of this size, and its refresh
    // rate in Hz.
    virtual bool findDisplayMode(int width, int height, int& refreshHz) const = 0;

    virtual void clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags) = 0;
    // Shows the finished frame in the window.
    virtual bool present() = 0;
    // Reads the back buffer as it would be shown, top row first, ARGB.
    virtual bool readPixels(int x, int y, int width, int height, std::vector<uint32_t>& argb) = 0;

    // Textures of ARGB pixels, top row first, rows packed. createTexture
    // gives a handle (never 0, never reused by this backend) or 0 on failure;
    // updateTexture replaces the pixels (and size); a handle the backend does
    // not know is refused or ignored.
    virtual uint32_t createTexture(int width, int height, const uint32_t* argb) = 0;
    virtual bool updateTexture(uint32_t handle, int width, int height, const uint32_t* argb) = 0;
    virtual void destroyTexture(uint32_t handle) = 0;
    // Draws the quads, in order, into the frame. Quads naming a texture the
    // backend does not know are drawn untextured.
    virtual void drawQuads(const QuadDraw* quads, size_t count) = 0;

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
// A lost null device reports that it can be reset again.
void nullGraphicsSetResettable(GraphicsBackend& backend, bool resettable);
// The null device's resets fail while this is set.
void nullGraphicsSetResetFails(GraphicsBackend& backend, bool fails);
// The null device is lost again right after its next successful reset.
void nullGraphicsSetLostAfterReset(GraphicsBackend& backend, bool lost);

// The null device records quad draws; with this set it also rasterises
// them into its pixels (nearest texel, blended), for tests that read the
// frame back. Off by default: headless runs need not pay for it.
void nullGraphicsSetRasterise(GraphicsBackend& backend, bool rasterise);

// The display modes the null adapter offers (by default the six of the
// graphics options at 60 Hz).
struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int refreshHz = 0;
};
void nullGraphicsSetDisplayModes(GraphicsBackend& backend, const std::vector<DisplayModeInfo>& modes);

// The kind the environment asks for: QTX_GRAPHICS=null gives Null, else OpenGL.
GraphicsKind graphicsKindFromEnvironment();

}  // namespace platform
