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

// ---- Image textures ----
// Formats of image textures: 8-bit colour and luminance, alpha only, the
// three block-compressed formats and two float formats.
enum class ImageFormat : uint32_t { Argb8, Xrgb8, A8, L8, Dxt1, Dxt3, Dxt5, R32F, Rgba32F };
struct ImageDesc {
    ImageFormat format = ImageFormat::Argb8;
    uint32_t width = 0, height = 0;
    uint32_t levels = 1;  // a face
    bool cube = false;    // six faces (+X, -X, +Y, -Y, +Z, -Z)
};
// One level of one face: the bytes as the format lays them out (ARGB words,
// bytes, 4x4 blocks, floats; Rgba32F as A32B32G32R32F) and its size.
struct ImageLevel {
    const void* data = nullptr;
    size_t size = 0;
    uint32_t width = 0, height = 0;
};
// Bytes of a level of the format (whole blocks for block formats).
uint64_t imageLevelBytes(ImageFormat format, uint32_t width, uint32_t height);
// A level decoded to ARGB (top row first): colour as is, A8 as black with
// alpha, L8 as grey, blocks through the CPU decoder, floats clamped to
// [0, 1] (R32F as (1, r, 1, 1)). False when `size` is short of the level.
bool decodeImageLevel(ImageFormat format, const ImageLevel& level, std::vector<uint32_t>& argb);
// Whether the GL backend may upload block-compressed images as they are:
// false when QTX_NO_S3TC is set (tests force the CPU decoder with it).
bool compressedUploadsAllowed();
// Primitive types (Direct3D 9 values).
enum PrimitiveType : uint32_t {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

// One element of a vertex declaration (Direct3D 9's vertex element): the
// list ends at the element whose stream is 0xFF or at its count.
struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = 0;
    uint8_t method = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
};
inline constexpr uint16_t kDeclEndStream = 0xFF;
// Element types the backends take.
enum DeclType : uint8_t {
    kDeclFloat1 = 0,
    kDeclFloat2 = 1,
    kDeclFloat3 = 2,
    kDeclFloat4 = 3,
    kDeclColor = 4,  // four bytes B, G, R, A read as normalised R, G, B, A
    kDeclUbyte4 = 5,
    kDeclUbyte4N = 8,
    kDeclFloat16x2 = 15,
    kDeclFloat16x4 = 16,
};
// Element usages (Direct3D 9 values).
enum DeclUsage : uint8_t {
    kUsagePosition = 0,
    kUsageBlendWeight = 1,
    kUsageBlendIndices = 2,
    kUsageNormal = 3,
    kUsageTexCoord = 5,
    kUsageTangent = 6,
    kUsageBinormal = 7,
    kUsageColor = 10,
};
// Vertex streams a declaration can read.
inline constexpr uint32_t kMaxStreams = 16;
// The one table of vertex inputs: (usage, usage index) -> attribute
// location, shared by the backends and the shaders (through the GLSL
// include below). Pairs outside it are refused. GL promises 16 locations,
// so TEXCOORD9 (the instance data of the scenery form) shares its location
// with TEXCOORD7, which no declaration reads together with it.
struct VertexInputLocation {
    uint8_t usage, usageIndex;
    uint8_t location;
    const char* name;  // the include's macro: QTX_IN_<name>
};
inline constexpr VertexInputLocation kVertexInputs[] = {
    {kUsagePosition, 0, 0, "POSITION0"},       {kUsageBlendWeight, 0, 1, "BLENDWEIGHT0"},
    {kUsageBlendIndices, 0, 2, "BLENDINDICES0"}, {kUsageNormal, 0, 3, "NORMAL0"},
    {kUsageColor, 0, 4, "COLOR0"},             {kUsageColor, 1, 5, "COLOR1"},
    {kUsageTangent, 0, 6, "TANGENT0"},         {kUsageBinormal, 0, 7, "BINORMAL0"},
    {kUsageTexCoord, 0, 8, "TEXCOORD0"},       {kUsageTexCoord, 1, 9, "TEXCOORD1"},
    {kUsageTexCoord, 2, 10, "TEXCOORD2"},      {kUsageTexCoord, 3, 11, "TEXCOORD3"},
    {kUsageTexCoord, 4, 12, "TEXCOORD4"},      {kUsageTexCoord, 5, 13, "TEXCOORD5"},
    {kUsageTexCoord, 6, 14, "TEXCOORD6"},      {kUsageTexCoord, 7, 15, "TEXCOORD7"},
    {kUsageTexCoord, 9, 15, "TEXCOORD9"},
};
// The location of (usage, index), or -1 when the table has no such pair.
int vertexInputLocation(uint32_t usage, uint32_t usageIndex);
// The GLSL include of the table: one "#define QTX_IN_<name> <location>"
// line per entry.
std::string vertexInputInclude();
// Whether the backends take the element list (every element of a known
// type, stream below 16, a pair of the table, no location twice).
bool vertexDeclarationValid(const VertexElement* elements, size_t count);

// Shader registers: float4 constants of each stage.
inline constexpr uint32_t kVertexShaderRegisters = 256;
inline constexpr uint32_t kPixelShaderRegisters = 224;
// Samplers: 0-15 for the pixel shader, kVertexSampler0 + 0..3 for the
// vertex shader (GL units 16-19).
inline constexpr uint32_t kPixelSamplers = 16;
inline constexpr uint32_t kVertexSampler0 = 257;
inline constexpr uint32_t kVertexSamplers = 4;
// Sampler states (Direct3D 9 numbers) and their values.
enum SamplerStateType : uint32_t {
    kSampAddressU = 1,
    kSampAddressV = 2,
    kSampAddressW = 3,
    kSampMagFilter = 5,
    kSampMinFilter = 6,
    kSampMipFilter = 7,
    kSampMaxAnisotropy = 10,
    kSampSrgbTexture = 11,
};
inline constexpr uint32_t kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2, kFilterAnisotropic = 3;
inline constexpr uint32_t kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3, kAddressBorder = 4;
// Stream frequency settings (Direct3D 9): indexed geometry drawn `n` times,
// or per-instance data advancing every `n` instances.
inline constexpr uint32_t kStreamIndexedData = 1u << 30;
inline constexpr uint32_t kStreamInstanceData = 2u << 30;

// What the GL programs see: the registers of each stage as a uniform block
// of vec4s at these bindings, the alpha test (enabled, function, reference)
// as an ivec4 block, and vertex samplers on units 16-19.
inline constexpr uint32_t kVertexRegisterBlock = 0;
inline constexpr uint32_t kPixelRegisterBlock = 1;
inline constexpr uint32_t kAlphaTestBlock = 2;
inline constexpr uint32_t kVertexSamplerUnit0 = 16;

enum class ShaderStage : uint32_t { Vertex = 0, Pixel = 1 };
enum class BufferKind : uint32_t { Vertex = 0, Index16 = 1, Index32 = 2 };

// Render targets and depth surfaces as the device binds them: none, the
// back buffer (or its depth-stencil surface), a surface of
// createRenderTargetSurface / createDepthStencilSurface, or level 0 of a
// texture of createDeviceTexture.
enum class SurfaceKind : uint32_t { None = 0, BackBuffer = 1, Surface = 2, Texture = 3 };
struct SurfaceRef {
    SurfaceKind kind = SurfaceKind::None;
    uint32_t handle = 0;
    bool operator==(const SurfaceRef&) const = default;
};
inline constexpr uint32_t kFormatA8 = 28;
inline constexpr uint32_t kFormatR32F = 114;
inline constexpr uint32_t kFormatA32B32G32R32F = 116;
inline constexpr uint32_t kUsageDynamic = 0x200;
inline constexpr uint32_t kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2;
inline constexpr uint32_t kRenderTargetSlots = 4;
enum class QueryStatus : uint32_t { Ok = 0, NotReady = 1, Failed = 2 };

struct GraphicsStats {
    uint64_t clears = 0;
    uint64_t presents = 0;
    uint64_t resets = 0;
    uint32_t lastClearColour = 0;  // ARGB
    float lastClearDepth = 0.0f;
    uint32_t lastClearStencil = 0;
    uint32_t liveTextures = 0;
    uint32_t liveObjects = 0;  // device objects held (GL names)
    uint64_t imageTextures = 0;         // image textures created
    uint64_t compressedUploads = 0;     // block-compressed levels sent compressed
    uint64_t decodedUploads = 0;        // block-compressed levels decoded on the CPU
    uint64_t draws = 0;         // draw calls that reached the device
    uint64_t skippedDraws = 0;  // draws refused: no program bound, or one that does not compile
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

    // ---- Image textures (2D or cube, with mip chains) ----
    // Creates a texture from its levels (face by face, each largest first)
    // in the handle space of createTexture (destroyTexture releases it).
    // 0 on failure.
    virtual uint32_t createImageTexture(const ImageDesc& desc, const ImageLevel* levels) = 0;
    // Reads a level of a face back as ARGB, top row first; false when the
    // handle, face or level is unknown.
    virtual bool readImageTexture(uint32_t handle, uint32_t face, uint32_t level, std::vector<uint32_t>& argb) = 0;
    // Whether block-compressed images go to the device compressed (else
    // they are decoded on the CPU first).
    virtual bool compressedTextures() const { return false; }
    // Resources: buffers, shader programs and vertex declarations can be
    // made and destroyed on any thread; each gives a handle (never 0) or 0
    // when refused. Their GL objects are made on the device's thread before
    // their first use, and destroyed objects are let go there.
    // A buffer keeps a copy of its bytes; a locked range is sent to the
    // device before the next draw that follows its unlock.
    virtual uint32_t createBuffer(BufferKind kind, uint32_t size, const void* data) = 0;
    // The memory of [offset, offset + size) of the copy (null when out of
    // range or the handle is unknown); unlock marks the range changed.
    virtual void* lockBuffer(uint32_t handle, uint32_t offset, uint32_t size) = 0;
    virtual bool unlockBuffer(uint32_t handle) = 0;
    virtual void destroyBuffer(uint32_t handle) = 0;
    // A program of one stage from GLSL text; `name` names it in error
    // messages. A program that does not compile is reported once (with the
    // name) when first bound, and draws with it are skipped.
    virtual uint32_t createShader(ShaderStage stage, const std::string& glsl, const std::string& name) = 0;
    virtual void destroyShader(uint32_t handle) = 0;
    // Refused (0) unless vertexDeclarationValid.
    virtual uint32_t createVertexDeclaration(const VertexElement* elements, size_t count) = 0;
    virtual void destroyVertexDeclaration(uint32_t handle) = 0;

    // Device state of the draws (device thread only). Handle 0 is none.
    virtual bool setVertexShader(uint32_t handle) = 0;
    virtual bool setPixelShader(uint32_t handle) = 0;
    // `count4` float4 registers from `first`; refused past the stage's registers.
    virtual bool setVertexShaderConstantF(uint32_t first, const float* data, uint32_t count4) = 0;
    virtual bool setPixelShaderConstantF(uint32_t first, const float* data, uint32_t count4) = 0;
    virtual bool setVertexDeclaration(uint32_t handle) = 0;
    virtual bool setStreamSource(uint32_t stream, uint32_t buffer, uint32_t offset, uint32_t stride) = 0;
    virtual bool setStreamSourceFreq(uint32_t stream, uint32_t setting) = 0;
    virtual bool setIndices(uint32_t buffer) = 0;
    // Sampler 0-15 or kVertexSampler0 + 0..3.
    virtual bool setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    // A texture of createTexture (0: none).
    virtual bool setTexture(uint32_t sampler, uint32_t texture) = 0;
    // The scissor rectangle (right and bottom exclusive); the test itself is
    // the render state kRsScissorTestEnable.
    virtual bool setScissorRect(const ClearRect& rect) = 0;
    virtual bool drawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual bool drawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t startIndex, uint32_t primitiveCount) = 0;

    // ---- Render targets, depth surfaces, lockable textures and queries ----
    // Objects of the default pool (surfaces, render-target, depth and
    // dynamic textures, queries) are released before a device reset and
    // made again after it, as Direct3D requires; the null backend refuses a
    // reset while any is held. Textures of createDeviceTexture share the
    // handles of createTexture: setTexture binds them and destroyTexture
    // releases them.
    // A colour render-target surface (A8R8G8B8, R32F or the colourless
    // "NULL") or a D24S8 depth-stencil surface, with 0, 2, 4 or 8 samples.
    virtual uint32_t createRenderTargetSurface(int width, int height, uint32_t format, uint32_t samples);
    virtual uint32_t createDepthStencilSurface(int width, int height, uint32_t samples);
    virtual void destroySurface(uint32_t handle);
    // A texture of one level: usage kUsageRenderTarget (A8R8G8B8, R32F or
    // "NULL", which has no storage), kUsageDepthStencil (D24X8, sampled as
    // plain depth), kUsageDynamic (a lockable texture with a CPU copy) or 0
    // with kPoolSystemMem (a CPU copy only, for read-back).
    virtual uint32_t createDeviceTexture(int width, int height, uint32_t format, uint32_t usage, uint32_t pool);
    // The CPU copy of a lockable texture, whole: its memory and row pitch,
    // or null. Written copies are sent to the device before the texture's
    // next use on the device's thread. Any thread.
    virtual void* lockDeviceTexture(uint32_t handle, bool readOnly, uint32_t* pitch);
    virtual bool unlockDeviceTexture(uint32_t handle);
    // The render target of a slot (0-3) and the depth-stencil surface.
    virtual bool getRenderTarget(uint32_t slot, SurfaceRef& out);
    virtual bool setRenderTarget(uint32_t slot, const SurfaceRef& surface);
    virtual bool getDepthStencilSurface(SurfaceRef& out);
    // A depth-stencil surface or a depth texture; none: the back buffer's.
    virtual bool setDepthStencilSurface(const SurfaceRef& surface);
    // The size of a surface (the back buffer's for kBackBuffer).
    virtual bool surfaceSize(const SurfaceRef& surface, int& width, int& height);
    // Copies with point filtering. Rectangles are right and bottom
    // exclusive; without them the top-left area of the smaller width and
    // height is copied. A multisampled source is resolved; a source and
    // destination of different sizes are stretched.
    virtual bool stretchRect(const SurfaceRef& source, const ClearRect* sourceRect, const SurfaceRef& destination,
                             const ClearRect* destinationRect);
    // The pixels of a colour surface into a lockable or system-memory
    // texture's CPU copy of the same size (device thread only).
    virtual bool getRenderTargetData(const SurfaceRef& source, uint32_t texture);
    // Occlusion queries: samples that passed between begin and end; the
    // answer is never waited for.
    virtual uint32_t createQuery();
    virtual void destroyQuery(uint32_t handle);
    virtual bool issueQuery(uint32_t handle, bool begin);
    virtual QueryStatus getQueryData(uint32_t handle, uint32_t& samples);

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
    CreateBuffer,         // kind, size, handle
    LockBuffer,           // handle, offset, size, ok
    UnlockBuffer,         // handle
    DestroyBuffer,        // handle
    CreateShader,         // stage, handle
    DestroyShader,        // handle
    CreateDeclaration,    // element count, handle
    DestroyDeclaration,   // handle
    SetVertexShader,      // handle
    SetPixelShader,       // handle
    SetVertexConstants,   // first register, register count, first float bits
    SetPixelConstants,    // first register, register count, first float bits
    SetDeclaration,       // handle
    SetStreamSource,      // stream, buffer, offset, stride
    SetStreamSourceFreq,  // stream, setting
    SetIndices,           // buffer
    SetSamplerState,      // sampler, state, value
    SetTexture,           // sampler, texture
    SetScissorRect,       // x1, y1, x2, y2
    DrawPrimitive,        // type, start vertex, primitive count
    DrawIndexed,          // type, base vertex, min index, vertex count, start index, primitive count
    // Render targets, depth surfaces, lockable textures and queries.
    CreateSurface,        // depth (0 colour, 1 depth-stencil), width, height, format, samples, handle
    DestroySurface,       // handle
    CreateDeviceTexture,  // width, height, format, usage, pool, handle
    LockDeviceTexture,    // handle, read only, ok
    UnlockDeviceTexture,  // handle, ok
    SetRenderTarget,      // slot, surface kind, handle
    SetDepthStencil,      // surface kind, handle
    StretchRect,          // source kind, source handle, destination kind, destination handle, x1, y1, x2, y2 of the source
    GetRenderTargetData,  // source kind, source handle, texture, ok
    CreateQuery,          // handle
    DestroyQuery,         // handle
    IssueQuery,           // handle, begin
    GetQueryData,         // handle, status, samples
};
struct GraphicsCall {
    GraphicsCallKind kind = GraphicsCallKind::Open;
    std::array<uint32_t, 9> args{};
};

// Kinds of objects whose creation a script can fail.
enum class GraphicsCreation : uint32_t { Device, Texture, Buffer, Shader, Declaration, Surface, Query, Count };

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
    // Stream-source and index settings fail while this is set.
    bool failStreamSettings = false;
    // Render-target settings of a slot (0-3; 4 the depth surface) fail
    // while its bit is set.
    uint32_t failTargetSlots = 0;
    // Queries answer "not ready" while this is set; otherwise a query counts
    // one sample per draw between its begin and end.
    bool queriesNotReady = false;
};

// The null backend's script and log; null for another backend.
NullGraphicsScript* nullGraphicsScript(GraphicsBackend& backend);
const std::vector<GraphicsCall>* nullGraphicsLog(GraphicsBackend& backend);
void nullGraphicsClearLog(GraphicsBackend& backend);
// Loses the null device now (or gives it back without a reset).
void nullGraphicsSetLost(GraphicsBackend& backend, bool lost);
// Logging on (the default) or off: benchmarks measure the layer above
// without the log's cost.
void nullGraphicsSetLogging(GraphicsBackend& backend, bool logging);

// What the backends take: a render-target or depth-stencil surface of the
// format, sample count and size; a device texture of the format, usage and
// pool; and the row pitch of a lockable texture's CPU copy.
bool renderSurfaceAccepted(bool depth, int width, int height, uint32_t format, uint32_t samples);
bool deviceTextureAccepted(int width, int height, uint32_t format, uint32_t usage, uint32_t pool);
uint32_t deviceTexturePitch(int width, uint32_t format);
// What a backend knows of a surface it was given.
struct SurfaceDesc {
    bool exists = false;
    bool depth = false;       // a depth-stencil surface or depth texture
    bool colourless = false;  // the "NULL" format
    int width = 0, height = 0;
    bool isColour() const { return exists && !depth; }
    bool isDepth() const { return exists && depth; }
};

// The rectangles of a copy between surfaces of the sizes: the given ones,
// or for a missing one the top-left area of the smaller width and height.
// False when a rectangle is empty or leaves its surface.
bool resolveCopyRects(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                      const ClearRect* sourceRect, const ClearRect* destinationRect, ClearRect& source,
                      ClearRect& destination);

// The kind the environment asks for: QTX_GRAPHICS=null gives Null, else OpenGL.
GraphicsKind graphicsKindFromEnvironment();

}  // namespace platform
