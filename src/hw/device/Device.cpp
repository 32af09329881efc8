#include "hw/device/Device.h"

#include "hw/device/MovieFrameDraw.h"
#include "hw/device/RenderState.h"
#include "hw/device/Texture.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/gfx.h"
#include "platform/window.h"
#include "system/window/OsWindow.h"

#include <cstdio>
#include <memory>

namespace Hw {

namespace {

struct DisplayMode {
    uint32_t width, height;
};
constexpr DisplayMode kDisplayModes[6] = {{1920, 1080}, {1680, 1050}, {1366, 768},
                                          {1280, 720},  {1024, 768},  {800, 600}};

struct DeviceState {
    std::unique_ptr<platform::GraphicsBackend> backend;
    uint32_t width = 0, height = 0, samples = 0;
    uint32_t refreshRate = 0;
    bool presentWindowed = true;  // the windowed state the device was last reset for
    bool resetDue = false;
    bool drawing = false;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint64_t presented = 0;

    // Pacing: deadlines are computed from an anchor and a frame count so the
    // arithmetic stays exact however long the program runs.
    uint32_t intervalMode = 0;
    bool pacing = true;
    uint64_t anchorTicks = 0;
    uint64_t pacedFrames = 0;
};
DeviceState gDevice;
uint32_t gGeneration = 0;

bool windowModeChanged() { return (HW::OsWindow::isWindowed() != 0) != gDevice.presentWindowed; }

uint64_t framesPerSecond(uint32_t mode) { return mode == 1 ? 30 : 60; }

void pace()
{
    if (!gDevice.pacing) return;
    uint64_t now = platform::clockTicks();
    uint64_t fps = framesPerSecond(gDevice.intervalMode);
    if (gDevice.anchorTicks == 0) {
        gDevice.anchorTicks = now;
        gDevice.pacedFrames = 0;
        return;
    }
    ++gDevice.pacedFrames;
    uint64_t deadline = gDevice.anchorTicks + gDevice.pacedFrames * platform::kClockFrequency / fps;
    if (now > deadline + platform::kClockFrequency / fps) {
        // Fell more than a frame behind (a long load, a stall): start afresh
        // instead of racing to catch up.
        gDevice.anchorTicks = now;
        gDevice.pacedFrames = 0;
        return;
    }
    platform::sleepUntilTicks(deadline);
}

}  // namespace

namespace Device {

bool create(platform::Window* window, uint32_t width, uint32_t height, uint32_t samples)
{
    if (gDevice.backend) return false;
    std::unique_ptr<platform::GraphicsBackend> backend;
    if (platform::graphicsKindFromEnvironment() == platform::GraphicsKind::OpenGL && window) {
        backend = platform::createGlGraphics();
        if (!backend->create(window, static_cast<int>(width), static_cast<int>(height), static_cast<int>(samples))) {
            std::fprintf(stderr, "qtx: no OpenGL device could be created; drawing nothing\n");
            backend.reset();
        }
    }
    if (!backend) {
        backend = platform::createNullGraphics();
        if (!backend->create(window, static_cast<int>(width), static_cast<int>(height), static_cast<int>(samples)))
            return false;
    }
    gDevice = DeviceState{};
    gDevice.backend = std::move(backend);
    gDevice.width = width;
    gDevice.height = height;
    gDevice.samples = samples;
    gDevice.scaleX = static_cast<float>(width) / 1280.0f;
    gDevice.scaleY = static_cast<float>(height) / 720.0f;
    gDevice.presentWindowed = HW::OsWindow::isWindowed() != 0;
    gDevice.pacing = !platform::envFlag(platform::env::kNoPacing);
    ++gGeneration;
    installSystemServices();
    return true;
}

void destroy()
{
    if (gDevice.backend) removeSystemServices();
    if (gDevice.backend) gDevice.backend->destroy();
    gDevice = DeviceState{};
}

bool isCreated() { return gDevice.backend != nullptr; }
platform::GraphicsBackend* backend() { return gDevice.backend.get(); }

uint32_t setDisplayMode(uint32_t index)
{
    if (index >= 6 || !gDevice.backend) return 0;
    int refresh = 0;
    if (!gDevice.backend->findDisplayMode(static_cast<int>(kDisplayModes[index].width),
                                          static_cast<int>(kDisplayModes[index].height), refresh))
        return 0;
    gDevice.refreshRate = refresh > 0 ? static_cast<uint32_t>(refresh) : 0;
    gDevice.width = kDisplayModes[index].width;
    gDevice.height = kDisplayModes[index].height;
    gDevice.resetDue = true;
    gDevice.scaleX = static_cast<float>(gDevice.width) / 1280.0f;
    gDevice.scaleY = static_cast<float>(gDevice.height) / 720.0f;
    return 1;
}

uint32_t setMultisample(uint32_t count)
{
    gDevice.samples = (count == 2 || count == 4 || count == 8) ? count : 0;
    gDevice.resetDue = true;
    return 1;
}

bool isResetDue()
{
    if (!gDevice.backend) return false;
    if (gDevice.backend->isWaitingForReset()) return true;
    if (gDevice.backend->isLost()) return false;
    return gDevice.resetDue || windowModeChanged();
}

uint32_t reset()
{
    if (!gDevice.backend) return 0;
    if (gDevice.backend->isLost() && !gDevice.backend->isWaitingForReset()) return 0;
    // The default targets' storage goes with the old device.
    detail::loseDefaultTargets();
    if (!gDevice.backend->reset(static_cast<int>(gDevice.width), static_cast<int>(gDevice.height),
                                static_cast<int>(gDevice.samples)))
        return 0;
    gDevice.resetDue = false;
    gDevice.presentWindowed = HW::OsWindow::isWindowed() != 0;
    return 1;
}

uint32_t generation() { return gGeneration; }

}  // namespace Device

uint32_t isDeviceLost()
{
    return gDevice.backend && gDevice.backend->isLost() && !gDevice.backend->isWaitingForReset() ? 1u : 0u;
}
bool isDeviceWaitingForReset() { return gDevice.backend && gDevice.backend->isWaitingForReset(); }
bool isResetDue() { return Device::isResetDue(); }
uint32_t requestDisplayMode(uint32_t index) { return Device::setDisplayMode(index); }
uint32_t requestMultisample(uint32_t count) { return Device::setMultisample(count); }
uint32_t getMultisample() { return gDevice.samples; }

void clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags)
{
    if (!gDevice.backend) return;
    gDevice.backend->clear(argb, depth, stencil, flags);
}

bool endScene()
{
    if (!gDevice.backend || gDevice.backend->isLost()) return false;
    if (!gDevice.backend->present()) return false;
    ++gDevice.presented;
    pace();
    return true;
}

void setFrameInterval(uint32_t mode)
{
    uint32_t m = mode == 1 ? 1 : 0;
    if (m != gDevice.intervalMode) {
        gDevice.intervalMode = m;
        gDevice.anchorTicks = 0;  // re-anchor at the next present
    }
}

uint32_t getFrameIntervalMode() { return gDevice.intervalMode; }
void setFramePacingEnabled(bool enabled) { gDevice.pacing = enabled; }

void beginDraw() { gDevice.drawing = true; }
bool endDraw()
{
    gDevice.drawing = false;
    return true;
}
bool isDrawing() { return gDevice.drawing; }
void frameHookA() {}
void frameHookB() {}
void resetFrameCaches() {}
void resetTextureUseCount() {}
void* resetFrameAllocator() { return nullptr; }
void endFrameWork() {}
void recreateDefaultTargets()
{
    detail::remakeDefaultTargets(gDevice.width, gDevice.height);
    resetRenderStateCache();
}
void drawHook(uint32_t, uint32_t) {}

int32_t getRenderTargetWidth() { return static_cast<int32_t>(gDevice.width); }
int32_t getRenderTargetHeight() { return static_cast<int32_t>(gDevice.height); }
float getScreenScaleX() { return gDevice.scaleX; }
float getScreenScaleY() { return gDevice.scaleY; }
uint32_t getRefreshRate() { return gDevice.refreshRate; }
uint64_t presentedFrames() { return gDevice.presented; }

}  // namespace Hw
