#include "hw/device/Device.h"

#include "hw/device/MovieFrameDraw.h"
#include "hw/device/RenderState.h"
#include "hw/device/Texture.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/gfx.h"
#include "platform/window.h"
#include "system/window/OsWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

// The frame's quad draws. Never destroyed, so device textures that end at
// program exit can still leave it.
struct QuadQueue {
    std::mutex mutex;
    bool open = false;  // a device exists
    std::vector<QuadDraw> quads;
    // Backend copies of ended device textures: handle and device generation.
    std::vector<std::pair<uint32_t, uint32_t>> released;
};
QuadQueue& quadQueue()
{
    static auto* queue = new QuadQueue();
    return *queue;
}

// The backend copy of a device texture, made or refreshed when its pixels
// changed; 0 when it has no 32-bit pixels to show. Runs under the queue lock.
uint32_t backendTexture(const DeviceTexture& t)
{
    platform::GraphicsBackend& backend = *gDevice.backend;
    const bool current = t.backendHandle != 0 && t.backendGeneration == gGeneration;
    if (current && t.backendRevision == t.revision) return t.backendHandle;
    if (t.locked) return current ? t.backendHandle : 0;  // being written: keep the last copy
    const size_t texels = static_cast<size_t>(t.width) * t.height;
    if (texels == 0 || bytesPerPixel(t.format) != 4 || t.pitch < t.width * 4 ||
        t.pixels.size() < static_cast<size_t>(t.pitch) * t.height)
        return current ? t.backendHandle : 0;
    std::vector<uint32_t> argb(texels);
    for (uint32_t row = 0; row < t.height; ++row)
        std::memcpy(&argb[static_cast<size_t>(row) * t.width], &t.pixels[static_cast<size_t>(row) * t.pitch],
                    static_cast<size_t>(t.width) * 4);
    if (t.format == kFormatX8R8G8B8)
        for (uint32_t& v : argb) v |= 0xFF000000u;
    const int w = static_cast<int>(t.width), h = static_cast<int>(t.height);
    if (current) {
        if (!backend.updateTexture(t.backendHandle, w, h, argb.data())) return t.backendHandle;
    } else {
        uint32_t handle = backend.createTexture(w, h, argb.data());
        if (!handle) return 0;
        t.backendHandle = handle;
        t.backendGeneration = gGeneration;
    }
    t.backendRevision = t.revision;
    return t.backendHandle;
}

// Draws the frame's queue (on the device's thread, before the present) and
// releases the backend copies of textures that ended.
void flushQuads()
{
    QuadQueue& queue = quadQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (const auto& [handle, generation] : queue.released)
        if (generation == gGeneration) gDevice.backend->destroyTexture(handle);
    queue.released.clear();
    if (queue.quads.empty()) return;
    std::vector<platform::QuadDraw> draws;
    draws.reserve(queue.quads.size());
    for (const QuadDraw& q : queue.quads) {
        platform::QuadDraw d;
        d.x = q.x, d.y = q.y, d.width = q.width, d.height = q.height;
        d.u0 = q.u0, d.v0 = q.v0, d.u1 = q.u1, d.v1 = q.v1;
        d.orientation = q.orientation;
        std::copy(q.colour, q.colour + 4, d.colour);
        d.linear = q.linear;
        if (q.texture) {
            d.texture = backendTexture(*q.texture);
            if (!d.texture) continue;  // nothing to show of it
        }
        draws.push_back(d);
    }
    queue.quads.clear();
    if (!draws.empty()) gDevice.backend->drawQuads(draws.data(), draws.size());
}

void dropQuads(bool open)
{
    QuadQueue& queue = quadQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.quads.clear();
    queue.released.clear();  // the backend's textures go with it
    queue.open = open;
}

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
    dropQuads(true);
    installSystemServices();
    return true;
}

void destroy()
{
    if (gDevice.backend) removeSystemServices();
    dropQuads(false);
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

bool queueQuadDraw(const QuadDraw& quad)
{
    QuadQueue& queue = quadQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (!queue.open || queue.quads.size() >= kMaxQueuedQuads) return false;
    queue.quads.push_back(quad);
    return true;
}

size_t queuedQuadDraws()
{
    QuadQueue& queue = quadQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.quads.size();
}

namespace detail {

void forgetDeviceTexture(DeviceTexture* texture)
{
    QuadQueue& queue = quadQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.quads.erase(std::remove_if(queue.quads.begin(), queue.quads.end(),
                                     [texture](const QuadDraw& q) { return q.texture == texture; }),
                      queue.quads.end());
    if (texture->backendHandle) queue.released.emplace_back(texture->backendHandle, texture->backendGeneration);
    texture->backendHandle = 0;
}

}  // namespace detail

bool endScene()
{
    if (!gDevice.backend || gDevice.backend->isLost()) {
        // A frame that is not shown draws nothing; its quads are dropped.
        QuadQueue& queue = quadQueue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.quads.clear();
        return false;
    }
    flushQuads();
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
