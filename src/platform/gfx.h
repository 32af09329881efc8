#pragma once
// The graphics backend under the device layer, in Direct3D 9's model: an
// adapter that answers capability probes (sample counts per format pair,
// formats, display modes), one device made from presentation parameters,
// render states, clears, scenes and a present that reports a lost device.
// The OpenGL backend draws into an off-screen target and presents it into
// the window; the null backend logs every call and can be scripted to fail.
#include <array>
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

// Formats, usages and resource types of the probes (Direct3D 9 values).
inline constexpr uint32_t kFormatA8R8G8B8 = 21;
inline constexpr uint32_t kFormatX8R8G8B8 = 22;
inline constexpr uint32_t kFormatD24S8 = 75;
inline constexpr uint32_t kFormatD24X8 = 77;
inline constexpr uint32_t kFormatNull = 0x4C4C554E;  // four-character code "NULL": a target without colour
inline constexpr uint32_t kUsageRenderTarget = 1;
inline constexpr uint32_t kUsageDepthStencil = 2;
inline constexpr uint32_t kResourceSurface = 1;
inline constexpr uint32_t kResourceTexture = 3;

// Presentation values (Direct3D 9).
inline constexpr uint32_t kSwapEffectDiscard = 1;
inline constexpr uint32_t kPresentIntervalOne = 1;
inline constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;

// Render states (Direct3D 9 numbers). Float states (depth bias, slope-scaled
// depth bias, maximum point size) pass the float's bits.
enum RenderStateType : uint32_t {
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsAlphaBlendEnable = 27,
    kRsStencilEnable = 52,
    kRsStencilFail = 53,
    kRsStencilZFail = 54,
    kRsStencilPass = 55,
    kRsStencilFunc = 56,
    kRsStencilRef = 57,
    kRsStencilMask = 58,
    kRsStencilWriteMask = 59,
    kRsPointSpriteEnable = 156,
    kRsMultiSampleAntiAlias = 161,
    kRsPointSizeMax = 166,
    kRsColorWriteEnable = 168,
    kRsBlendOp = 171,
    kRsScissorTestEnable = 174,
    kRsSlopeScaleDepthBias = 175,
    kRsTwoSidedStencilMode = 185,
    kRsCcwStencilFail = 186,
    kRsCcwStencilZFail = 187,
    kRsCcwStencilPass = 188,
    kRsCcwStencilFunc = 189,
    kRsColorWriteEnable1 = 190,
    kRsColorWriteEnable2 = 191,
    kRsColorWriteEnable3 = 192,
    kRsSrgbWriteEnable = 194,
    kRsDepthBias = 195,
    kRsSeparateAlphaBlendEnable = 206,
    kRsSrcBlendAlpha = 207,
    kRsDestBlendAlpha = 208,
    kRsBlendOpAlpha = 209,
};
// Render states are numbered below this.
inline constexpr uint32_t kRenderStateCount = 256;

// The presentation parameters of a device (Direct3D 9's block).
struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferFormat = kFormatA8R8G8B8;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;  // 0 (none), 2, 4 or 8 samples
    uint32_t multiSampleQuality = 0;
    uint32_t swapEffect = kSwapEffectDiscard;
    Window* deviceWindow = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    uint32_t autoDepthStencilFormat = kFormatD24S8;
    uint32_t flags = 0;
    uint32_t refreshRateHz = 0;
    uint32_t presentationInterval = kPresentIntervalImmediate;
};

// What a present or the cooperative-level test reports.
enum class DeviceStatus {
    Ok,
    Lost,      // the device is lost and cannot be reset yet
    NotReset,  // the device is lost and can be reset now
    Failed,    // another failure
};

struct DeviceCaps {
    bool shaderModel3 = false;  // vertex shaders of version 3.0 or later
    uint32_t maxAnisotropy = 1;
};

struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    int refreshHz = 0;
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct ClearRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // right and bottom exclusive
};

// One textured quad of a batch: the destination rectangle in back-buffer
// pixels (top row 0), the texture rectangle, the orientation (0 upright; 1
// the texture rectangle turned a quarter clockwise: its left edge runs along
// the quad's top), an RGBA colour multiplier, the texture (0: none, which
// samples as white) and the sampling (point or linear). Quads are blended
// with (source alpha, 1 - source alpha) whatever the render states say, and
// leave the render states as they were.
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
    uint32_t liveObjects = 0;  // device objects held (GL names)
};

class GraphicsBackend {
public:
    virtual ~GraphicsBackend() = default;
    virtual GraphicsKind kind() const = 0;

    // The adapter: opens the window's graphics without a device, so that the
    // probes can answer. The null backend accepts a null window.
    virtual bool open(Window* window) = 0;
    virtual bool getDeviceCaps(DeviceCaps& caps) = 0;
    // Whether a resource of the type with the usage can have the format.
    virtual bool checkDeviceFormat(uint32_t usage, uint32_t resourceType, uint32_t format) = 0;
    // Whether a target of the format can have `samples` samples.
    virtual bool checkMultiSampleType(uint32_t format, bool windowed, uint32_t samples) = 0;
    // The full-screen display modes of the adapter (32-bit colour).
    virtual std::vector<DisplayModeInfo> displayModes() = 0;
    // True when a window can take any size, whatever the display modes.
    virtual bool windowsTakeAnySize() const { return false; }

    // Makes the device from the parameters; false on failure.
    virtual bool createDevice(const PresentParameters& params) = 0;
    // Releases the device and the adapter.
    virtual void destroy() = 0;
    virtual bool isCreated() const = 0;
    // The device reset with new parameters: the back buffer is made again.
    virtual bool resetDevice(const PresentParameters& params) = 0;
    virtual DeviceStatus testCooperativeLevel() = 0;

    virtual bool beginScene() = 0;
    virtual bool endScene() = 0;
    virtual bool setViewport(const Viewport& viewport) = 0;
    // False when the device refuses the state or value.
    virtual bool setRenderState(uint32_t state, uint32_t value) = 0;
    // The value last set for the state (0 before any).
    virtual uint32_t getRenderState(uint32_t state) const = 0;
    // Clears the whole target, or the one rectangle (clipped to the target).
    virtual bool clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags,
                       const ClearRect* rect = nullptr) = 0;
    // Shows the finished frame in the window.
    virtual DeviceStatus present() = 0;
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

    // Shorthands: open the window and make a windowed device of the size and
    // sample count; reset it to another size and sample count.
    bool create(Window* window, int width, int height, int samples);
    bool reset(int width, int height, int samples);

protected:
    GraphicsStats stats_;
    PresentParameters params_;
};

std::unique_ptr<GraphicsBackend> createNullGraphics();
// OpenGL 4.5 core: open fails when the window cannot have such a context.
std::unique_ptr<GraphicsBackend> createGlGraphics();

// What the null backend logs: one record per call, with its arguments.
enum class GraphicsCallKind : uint32_t {
    Open,
    GetDeviceCaps,
    CheckDeviceFormat,    // usage, resource type, format, answer
    CheckMultiSample,     // format, windowed, samples, answer
    DisplayModes,
    CreateDevice,         // width, height, format, samples, windowed, refresh, interval, answer
    Destroy,
    ResetDevice,          // width, height, format, samples, windowed, refresh, interval, answer
    TestCooperativeLevel, // status
    BeginScene,
    EndScene,
    SetViewport,          // x, y, width, height, minZ bits, maxZ bits
    SetRenderState,       // state, value
    Clear,                // colour, depth bits, stencil, flags, rect? , x1, y1, x2, y2
    Present,              // status
    CreateTexture,        // width, height, handle
    UpdateTexture,        // handle, width, height
    DestroyTexture,       // handle
    DrawQuads,            // count
};
struct GraphicsCall {
    GraphicsCallKind kind = GraphicsCallKind::Open;
    std::array<uint32_t, 9> args{};
};

// Kinds of objects whose creation a script can fail.
enum class GraphicsCreation : uint32_t { Device, Texture, Count };

// The null backend's script of answers and failures.
struct NullGraphicsScript {
    // Sample counts that checkMultiSampleType refuses for every format.
    std::vector<uint32_t> refusedSampleCounts;
    // Formats that checkDeviceFormat and checkMultiSampleType refuse.
    std::vector<uint32_t> refusedFormats;
    // The adapter's display modes (by default the six of the graphics
    // options at 60 Hz).
    std::vector<DisplayModeInfo> modes = {{1920, 1080, 60}, {1680, 1050, 60}, {1366, 768, 60},
                                          {1280, 720, 60},  {1024, 768, 60},  {800, 600, 60}};
    DeviceCaps caps{true, 16};
    // The n-th present from now (1: the next one) loses the device; 0: none.
    uint32_t losePresentAt = 0;
    // While lost, the cooperative-level test answers "can be reset" when
    // this is set, else "lost".
    bool resettable = true;
    // Resets fail while this is set.
    bool failResets = false;
    // The n-th creation from now of a kind fails (1: the next one); 0: none.
    std::array<uint32_t, static_cast<size_t>(GraphicsCreation::Count)> failCreationAt{};
};

// The null backend's script and log; null for another backend.
NullGraphicsScript* nullGraphicsScript(GraphicsBackend& backend);
const std::vector<GraphicsCall>* nullGraphicsLog(GraphicsBackend& backend);
void nullGraphicsClearLog(GraphicsBackend& backend);
// Loses the null device now (or gives it back without a reset).
void nullGraphicsSetLost(GraphicsBackend& backend, bool lost);
// The null device records quad draws; with this set it also rasterises
// them into its pixels (nearest texel, blended), for tests that read the
// frame back. Off by default: headless runs need not pay for it.
void nullGraphicsSetRasterise(GraphicsBackend& backend, bool rasterise);

// The kind the environment asks for: QTX_GRAPHICS=null gives Null, else OpenGL.
GraphicsKind graphicsKindFromEnvironment();

}  // namespace platform
