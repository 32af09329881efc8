#pragma once
// The graphics device layer: the one device over the platform's graphics
// backend (OpenGL 4.5, or the null backend that logs its calls), made from a
// windowed and a full-screen presentation block with the adapter's probes
// (anti-aliasing, depth textures, display modes), the 16:9 output rectangle,
// the frame's begin, end and present with pacing in thirds of a millisecond,
// the lost-device and reset states, and the layer's start-up and clean-up.
// Every device step runs on the main thread.
#include <cstddef>
#include <cstdint>
#include <vector>
#include <memory>

namespace platform {
class GraphicsBackend;
}

namespace Hw {

class cHeap;
struct DeviceTexture;

// Display-mode rows: 1920x1080, 1680x1050, 1366x768, 1280x720, 1024x768,
// 800x600.
inline constexpr uint32_t kDisplayModeRows = 6;
struct DisplayModeRow {
    uint32_t width, height;
};
extern const DisplayModeRow kDisplayModes[kDisplayModeRows];

// What the device learnt at creation (partly again at every reset).
struct DeviceInfo {
    uint32_t modeSupported[kDisplayModeRows];
    uint32_t modeRefreshRate[kDisplayModeRows];
    uint32_t shaderModel3;
    uint32_t maxAntiAlias;        // 8, 4, 2 or 0
    uint32_t multiSampleQuality;  // always 0
    uint32_t maxAnisotropy;
    uint32_t fullScreenWidth, fullScreenHeight;
    uint32_t displayWidth, displayHeight;
    float displayAspect;  // height / width
    uint32_t depthTexture;
    uint32_t outputX, outputY, outputWidth, outputHeight;  // the 16:9 rectangle
};

// Start-up descriptor of the layer: back-buffer size, frame-rate mode and
// the number of occlusion queries.
struct LayerDesc {
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t frameRateMode = 0;
    uint32_t queryCount = 1024;
};

// Starts the layer: the device, then the texture services; then the current
// target size, the render-state cache's start values (pushed to the device)
// and colour writes for red, green and blue. False at the first failing step.
bool initialize(const LayerDesc* desc, cHeap* heap);
// Releases what initialize made, the device last.
void finalize();
// Picks the backend (QTX_GRAPHICS=null, no main window or no OpenGL 4.5
// context give the null backend) and creates the device; false when a
// device exists already or creation fails.
bool initializeDevice(const LayerDesc* desc, cHeap* heap);
// Probes the adapter and creates the device (true at once when one exists).
bool createDevice(const LayerDesc* desc);
void finalizeDevice();

// Tests: the backend the next initializeDevice takes instead of choosing one.
void setNextBackend(std::unique_ptr<platform::GraphicsBackend> backend);

namespace Device {
bool isCreated();
platform::GraphicsBackend* backend();
// Counts device creations, so holders of device resources notice a new device.
uint32_t generation();
// Whether the caller runs on the thread that made the device (the GL
// thread).
bool onDeviceThread();
}  // namespace Device

// Frame steps.
// 1 = 30 frames a second, anything else 60; sets the pacing target.
void setFrameRateMode(uint32_t mode);
uint32_t getFrameRateMode();
// The pacing target in thirds of a millisecond (50 at 60, 100 at 30).
uint32_t getPacingTarget();
// Pacing can be switched off (QTX_NO_PACING) to run frames back to back.
void setFramePacingEnabled(bool enabled);
// The pacing clock (thirds of a millisecond since start) and the sleep it
// uses; tests install a fake pair, null puts the real ones back.
using PacingClock = uint64_t (*)();
using PacingSleep = void (*)(uint32_t milliseconds);
void setPacingClock(PacingClock clock, PacingSleep sleep);
uint64_t pacingClock();

// Frame begin: shadows reset, the device scene, the viewport, depth test on,
// colour writes 7 and depth function less-or-equal through the cache, frame
// counter + 1 (never 0). False without a usable device.
bool beginFrame();
// Releases the backend copies of textures that ended and ends the device
// scene; false without a device or while lost.
bool endScene();
// Present with pacing, then the occlusion queries.
void endFrame();
// Present, then waits for the rest of the frame time.
bool presentAndWait();
// Present: a lost device (or any present while a reset is requested) sets
// the lost flag; other failures give false.
bool present();
// The frame counter of the layer: + 1 at every frame begin, never 0.
uint32_t getFrameCounter();
void setFrameCounter(uint32_t value);

// Clear flags.
inline constexpr uint32_t kClearTarget = 1;
inline constexpr uint32_t kClearZBuffer = 2;
inline constexpr uint32_t kClearStencil = 4;
// Clears the whole target; the same for one rectangle {x, y, x + width,
// y + height}. False without a device.
bool clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags);
bool clearRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb, float depth, uint32_t stencil,
               uint32_t flags);

// Device states and option requests.
bool isDeviceLost();
bool isResetPending();
// Whether the reset may run now: after a window-mode switch at once, while
// lost when a reset was requested or the device says it can be reset.
bool checkDeviceReset();
// The reset with the active presentation block; false on failure (the
// device stays lost).
bool resetDevice();
// Stores the level, asks for a reset and sets the blocks' samples (2, 4 or
// 8; anything else none).
void requestAntiAlias(uint32_t level);
// Row 0-5 of kDisplayModes when supported: the new back-buffer size (and
// the full-screen refresh rate), a reset requested and the scale floats.
// False (no change) otherwise.
bool requestResolution(uint32_t row);
uint32_t getAntiAliasLevel();
uint32_t getAntiAliasSamples();
bool isShaderModel3();
uint32_t getMaxAnisotropy();
const DeviceInfo& getDeviceInfo();
// The back-buffer size.
int32_t getRenderTargetWidth();
int32_t getRenderTargetHeight();
// The size of the live back buffer and targets: the back-buffer size until
// a resolution request, then the old size until the reset completes.
uint32_t getPreviousWidth();
uint32_t getPreviousHeight();
float getScreenScaleX();
float getScreenScaleY();
// Refresh rate of the full-screen block.
uint32_t getRefreshRate();
// Whether the windowed block is the active one.
bool isWindowedBlockActive();
// Frames presented since the device was created.
uint64_t presentedFrames();


namespace detail {
// The backend's copy of a device texture for binding to a sampler, made or
// refreshed when its pixels changed (device thread); 0 for none.
uint32_t textureHandle(const DeviceTexture* texture);
}  // namespace detail

// ---- Textures on the backend ----
class cTextureInstance;
// The backend copy of an entry's texture, made on the device's thread when
// it has none (or is out of date); 0 without a device or texture, or when
// the backend refuses it.
uint32_t textureBackendHandle(const cTextureInstance* entry);
// A level of a face of an entry's texture as the backend holds it, ARGB,
// top row first (made first when it has no copy yet).
bool readTextureLevel(const cTextureInstance* entry, uint32_t face, uint32_t level, std::vector<uint32_t>& argb);

}  // namespace Hw
