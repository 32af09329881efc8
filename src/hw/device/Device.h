#pragma once
// The graphics device layer: one device over the platform's graphics backend
// (OpenGL, or the null backend that records work), the frame's begin, clear,
// present and pacing, the lost-device and reset state, and the display-mode
// and multisample requests.
#include <cstddef>
#include <cstdint>

namespace platform {
class GraphicsBackend;
class Window;
}

namespace Hw {

struct DeviceTexture;

namespace Device {
// Creates the device on the window with the back-buffer size and multisample
// count. With QTX_GRAPHICS=null, or when no GL context can be had, the null
// backend is used. False when no device could be created.
bool create(platform::Window* window, uint32_t width, uint32_t height, uint32_t samples);
void destroy();
bool isCreated();
platform::GraphicsBackend* backend();

// Display mode rows 0-5 = 1920x1080, 1680x1050, 1366x768, 1280x720,
// 1024x768, 800x600. When the adapter offers the mode: sets the back-buffer
// size and the mode's refresh rate, marks a reset as due and sets the screen
// scale (width / 1280, height / 720), 1. Otherwise nothing changes, 0.
uint32_t setDisplayMode(uint32_t index);
// Stores 2, 4 or 8 (any other value means 0) and marks a reset as due.
uint32_t setMultisample(uint32_t count);
// True after a requested reset, after the window layer changed between
// windowed and full screen, or while a lost device can be reset again; false
// while the device is lost and cannot be reset yet.
bool isResetDue();
// Resets the device with the current present parameters: the default render
// targets lose their storage (recreateDefaultTargets makes them again); 0 on
// failure, or while the device is lost and cannot be reset yet.
uint32_t reset();
// Counts device creations, so holders of device resources notice a new device.
uint32_t generation();
}  // namespace Device

// Non-zero while the device is lost and cannot be reset yet.
uint32_t isDeviceLost();
// True while the device is lost but can be reset.
bool isDeviceWaitingForReset();
bool isResetDue();
uint32_t requestDisplayMode(uint32_t index);
uint32_t requestMultisample(uint32_t count);
uint32_t getMultisample();

// Clear flags.
inline constexpr uint32_t kClearTarget = 1;
inline constexpr uint32_t kClearZBuffer = 2;
inline constexpr uint32_t kClearStencil = 4;
// Clears the whole target; nothing without a device.
void clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags);

// Ends the device scene and presents, then waits for the frame interval.
// False (nothing done) when there is no device or it is lost.
bool endScene();
// Frame pacing: mode 1 -> 1/30 s, any other -> 1/60 s.
void setFrameInterval(uint32_t mode);
uint32_t getFrameIntervalMode();
// Pacing can be switched off (QTX_NO_PACING) to run frames back to back.
void setFramePacingEnabled(bool enabled);

void beginDraw();
bool endDraw();
bool isDrawing();
void frameHookA();
void frameHookB();
void resetFrameCaches();
void resetTextureUseCount();
void* resetFrameAllocator();
void endFrameWork();
// Makes the default render targets again at the back-buffer size (after a
// reset) and sets the render-state cache back to its defaults.
void recreateDefaultTargets();
// An empty routine of the draw path.
void drawHook(uint32_t a, uint32_t b);

int32_t getRenderTargetWidth();
int32_t getRenderTargetHeight();
float getScreenScaleX();
float getScreenScaleY();
// Refresh rate of the display mode last selected (0 before any).
uint32_t getRefreshRate();

// One 2D quad of the frame: the rectangle in back-buffer pixels (row 0 at
// the top), the texture rectangle, the orientation (0 upright, 1 the texture
// rectangle turned a quarter clockwise), the RGBA colour multiplier, the
// texture (null: none, drawn as white) and the sampling. Quads are blended
// with (source alpha, 1 - source alpha) over the frame.
struct QuadDraw {
    float x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    uint32_t orientation = 0;
    float colour[4] = {1, 1, 1, 1};
    const DeviceTexture* texture = nullptr;
    bool linear = false;
};
// The most quads one frame can queue.
inline constexpr size_t kMaxQueuedQuads = 65536;
// Queues a quad for this frame; any thread may call it. The queue is drawn,
// in order, over the cleared frame by endScene on the device's thread, which
// also makes or refreshes the backend copies of the textures. False (nothing
// queued) without a device or when the frame's queue is full.
bool queueQuadDraw(const QuadDraw& quad);
size_t queuedQuadDraws();

// Frames presented since the device was created.
uint64_t presentedFrames();

}  // namespace Hw
