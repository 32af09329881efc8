#include "hw/device/Device.h"
#include "hw/device/ShaderPreset.h"

#include "hw/device/DeviceState.h"
#include "hw/device/MovieFrameDraw.h"
#include "hw/device/OcclusionQuery.h"
#include "hw/device/RenderTarget.h"
#include "hw/device/TargetTexture.h"
#include "hw/device/RenderState.h"
#include "hw/device/Shader.h"
#include "hw/device/Texture.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/gfx.h"
#include "system/window/OsWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Hw {

const DisplayModeRow kDisplayModes[kDisplayModeRows] = {{1920, 1080}, {1680, 1050}, {1366, 768},
                                                        {1280, 720},  {1024, 768},  {800, 600}};

namespace {

struct DeviceState {
    std::unique_ptr<platform::GraphicsBackend> backend;
    platform::PresentParameters windowedBlock, fullScreenBlock;
    bool windowedActive = true;  // which block is the active one
    DeviceInfo info{};
    uint32_t width = 0, height = 0;          // back buffer
    uint32_t previousWidth = 0, previousHeight = 0;  // the live resources
    float scaleX = 1.0f, scaleY = 1.0f;

    uint32_t frameRateMode = 0;
    uint64_t pacingTarget = 50;  // thirds of a millisecond
    uint64_t pacingMark = 0;
    bool pacing = true;

    bool lost = false;
    bool resetPending = false;
    bool resetRequested = false;
    uint32_t antiAliasLevel = 0;
    uint32_t frameCounter = 0;
    uint64_t presented = 0;
};
DeviceState gDevice;
uint32_t gGeneration = 0;
std::unique_ptr<platform::GraphicsBackend> gNextBackend;
std::thread::id gDeviceThread;

uint64_t realPacingClock() { return platform::clockTicks() * 3 / 1'000'000; }
void realPacingSleep(uint32_t ms) { platform::sleepMs(ms); }
PacingClock gPacingClock = &realPacingClock;
PacingSleep gPacingSleep = &realPacingSleep;

platform::GraphicsBackend* backendOf() { return gDevice.backend.get(); }
platform::PresentParameters& activeBlock()
{
    return gDevice.windowedActive ? gDevice.windowedBlock : gDevice.fullScreenBlock;
}
bool windowModeWanted() { return HW::OsWindow::isWindowed() != 0; }

uint32_t samplesOf(uint32_t level) { return level == 2 || level == 4 || level == 8 ? level : 0; }

void setScale()
{
    gDevice.scaleX = static_cast<float>(gDevice.width) / 1280.0f;
    gDevice.scaleY = static_cast<float>(gDevice.height) / 720.0f;
}

// The display size (the windowed back buffer in windowed mode, else the
// full-screen block's) and the 16:9 rectangle inside it.
void computeOutputRectangle()
{
    DeviceInfo& info = gDevice.info;
    const platform::PresentParameters& shown = gDevice.windowedActive ? gDevice.windowedBlock : gDevice.fullScreenBlock;
    const uint32_t w = shown.backBufferWidth, h = shown.backBufferHeight;
    info.displayWidth = w;
    info.displayHeight = h;
    info.displayAspect = w ? static_cast<float>(h) / static_cast<float>(w) : 0.0f;
    if (info.displayAspect >= 0.5625f) {
        const auto fit = static_cast<uint32_t>(static_cast<float>(w) * 0.0625f * 9.0f);
        info.outputX = 0;
        info.outputWidth = w;
        info.outputY = fit < h ? (h - fit) >> 1 : 0;
        info.outputHeight = h - 2 * info.outputY;
    } else {
        const auto fit = static_cast<uint32_t>(static_cast<float>(h) / 9.0f * 16.0f);
        info.outputY = 0;
        info.outputHeight = h;
        info.outputX = fit < w ? (w - fit) >> 1 : 0;
        info.outputWidth = w - 2 * info.outputX;
    }
}

// The first of 8, 4, 2 samples that both the back-buffer format and the
// depth format take; 0 when none does.
uint32_t probeAntiAlias(uint32_t format, bool windowed)
{
    for (uint32_t samples : {8u, 4u, 2u})
        if (gDevice.backend->checkMultiSampleType(format, windowed, samples) &&
            gDevice.backend->checkMultiSampleType(platform::kFormatD24S8, windowed, samples))
            return samples;
    return 0;
}

void setBlockSamples()
{
    const uint32_t samples = samplesOf(gDevice.antiAliasLevel);
    for (platform::PresentParameters* block : {&gDevice.windowedBlock, &gDevice.fullScreenBlock}) {
        block->multiSampleType = samples;
        block->multiSampleQuality = 0;
    }
}

// The rows the adapter offers: full-screen modes rule full screen; in a
// window any size the backend can show goes, at 60 Hz.
void probeDisplayModes()
{
    DeviceInfo& info = gDevice.info;
    std::fill(std::begin(info.modeSupported), std::end(info.modeSupported), 0u);
    std::fill(std::begin(info.modeRefreshRate), std::end(info.modeRefreshRate), 0u);
    if (gDevice.windowedActive && gDevice.backend->windowsTakeAnySize())
        for (uint32_t row = 0; row < kDisplayModeRows; ++row) {
            info.modeSupported[row] = 1;
            info.modeRefreshRate[row] = 60;
        }
    for (const platform::DisplayModeInfo& mode : gDevice.backend->displayModes())
        for (uint32_t row = 0; row < kDisplayModeRows; ++row)
            if (mode.width == static_cast<int>(kDisplayModes[row].width) &&
                mode.height == static_cast<int>(kDisplayModes[row].height)) {
                info.modeSupported[row] = 1;
                info.modeRefreshRate[row] = mode.refreshHz > 0 ? static_cast<uint32_t>(mode.refreshHz) : 0;
            }
}

void setPacingTarget()
{
    gDevice.pacingTarget = gDevice.frameRateMode == 1 ? 100 : 50;
}

// The backend copies of device textures. Never destroyed, so device
// textures that end at program exit can still leave it.
struct TextureCopies {
    std::mutex mutex;
    // Backend copies of ended device textures: handle and device generation.
    std::vector<std::pair<uint32_t, uint32_t>> released;
};
TextureCopies& textureCopies()
{
    static auto* copies = new TextureCopies();
    return *copies;
}

// The backend format of an image texture's format.
bool imageFormatOf(uint32_t format, platform::ImageFormat& out)
{
    using platform::ImageFormat;
    switch (format) {
    case kFormatA8R8G8B8: out = ImageFormat::Argb8; return true;
    case kFormatX8R8G8B8: out = ImageFormat::Xrgb8; return true;
    case kFormatA8: out = ImageFormat::A8; return true;
    case kFormatL8: out = ImageFormat::L8; return true;
    case kFormatDxt1: out = ImageFormat::Dxt1; return true;
    case kFormatDxt3: out = ImageFormat::Dxt3; return true;
    case kFormatDxt5: out = ImageFormat::Dxt5; return true;
    case kFormatR32F: out = ImageFormat::R32F; return true;
    case kFormatA32B32G32R32F: out = ImageFormat::Rgba32F; return true;
    default: return false;
    }
}

// The backend copy of an image texture: its levels as loaded.
uint32_t backendImage(const DeviceTexture& t)
{
    if (t.backendHandle != 0 && t.backendGeneration == gGeneration) return t.backendHandle;
    platform::ImageDesc desc;
    if (!imageFormatOf(t.format, desc.format) || t.levels == 0 || t.level.size() != size_t(t.faces) * t.levels)
        return 0;
    desc.width = t.width;
    desc.height = t.height;
    desc.levels = t.levels;
    desc.cube = t.faces == 6;
    std::vector<platform::ImageLevel> levels;
    levels.reserve(t.level.size());
    for (const DdsLevel& l : t.level)
        levels.push_back(platform::ImageLevel{t.image.data() + l.offset, l.size, l.width, l.height});
    const uint32_t handle = gDevice.backend->createImageTexture(desc, levels.data());
    if (!handle) return 0;
    t.backendHandle = handle;
    t.backendGeneration = gGeneration;
    return handle;
}

// The backend copy of a device texture (under the texture lock): an image
// texture's is made on first use; a created texture wraps one of the
// device's own, valid for the device it was made on.
uint32_t backendTexture(const DeviceTexture& t)
{
    if (t.faces != 0) return backendImage(t);
    return t.backendHandle != 0 && t.backendGeneration == gGeneration ? t.backendHandle : 0;
}

// Releases the backend copies of textures that ended (on the device's
// thread).
void releaseEndedTextures()
{
    TextureCopies& copies = textureCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    for (const auto& [handle, generation] : copies.released)
        if (generation == gGeneration) gDevice.backend->destroyTexture(handle);
    copies.released.clear();
}

// The backend's textures go with it.
void forgetEndedTextures()
{
    TextureCopies& copies = textureCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    copies.released.clear();
}

std::unique_ptr<platform::GraphicsBackend> openBackend()
{
    platform::Window* window = HW::OsWindow::platformWindow();
    if (gNextBackend) {
        auto backend = std::move(gNextBackend);
        return backend->open(window) ? std::move(backend) : nullptr;
    }
    if (platform::graphicsKindFromEnvironment() == platform::GraphicsKind::OpenGL && window) {
        auto gl = platform::createGlGraphics();
        if (gl->open(window)) return gl;
        std::fprintf(stderr, "qtx: no OpenGL 4.5 core context could be had; drawing nothing\n");
    }
    auto null = platform::createNullGraphics();
    return null->open(window) ? std::move(null) : nullptr;
}

}  // namespace

namespace detail {
uint32_t textureHandle(const DeviceTexture* texture)
{
    if (!texture || !gDevice.backend) return 0;
    TextureCopies& copies = textureCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    return backendTexture(*texture);
}
}  // namespace detail

void setNextBackend(std::unique_ptr<platform::GraphicsBackend> backend) { gNextBackend = std::move(backend); }

bool createDevice(const LayerDesc* desc)
{
    if (!gDevice.backend) return false;
    if (gDevice.backend->isCreated()) return true;
    platform::GraphicsBackend& backend = *gDevice.backend;
    platform::Window* window = HW::OsWindow::platformWindow();

    // 1: the two presentation blocks at the requested size.
    gDevice.info = DeviceInfo{};
    gDevice.info.maxAntiAlias = 8;
    gDevice.info.depthTexture = 1;
    gDevice.width = desc->width;
    gDevice.height = desc->height;
    gDevice.windowedActive = windowModeWanted();
    platform::PresentParameters& w = gDevice.windowedBlock;
    platform::PresentParameters& f = gDevice.fullScreenBlock;
    w = platform::PresentParameters{};
    w.backBufferWidth = desc->width;
    w.backBufferHeight = desc->height;
    w.backBufferFormat = platform::kFormatA8R8G8B8;
    w.deviceWindow = window;
    w.windowed = true;
    w.presentationInterval = platform::kPresentIntervalImmediate;
    f = w;
    f.backBufferFormat = platform::kFormatX8R8G8B8;
    f.windowed = false;
    f.refreshRateHz = 60;
    f.presentationInterval = platform::kPresentIntervalOne;

    // 2: capabilities.
    platform::DeviceCaps caps;
    if (!backend.getDeviceCaps(caps)) return false;
    gDevice.info.shaderModel3 = caps.shaderModel3 ? 1 : 0;
    gDevice.info.maxAnisotropy = caps.maxAnisotropy;

    // 3: depth textures and colourless targets.
    if (!backend.checkDeviceFormat(platform::kUsageDepthStencil, platform::kResourceTexture, platform::kFormatD24X8) ||
        !backend.checkDeviceFormat(platform::kUsageRenderTarget, platform::kResourceSurface, platform::kFormatNull))
        gDevice.info.depthTexture = 0;

    // 4: anti-aliasing, windowed and full screen.
    gDevice.info.maxAntiAlias = std::min(probeAntiAlias(w.backBufferFormat, true), probeAntiAlias(f.backBufferFormat, false));
    gDevice.info.multiSampleQuality = 0;
    gDevice.antiAliasLevel = std::min(gDevice.antiAliasLevel, gDevice.info.maxAntiAlias);
    setBlockSamples();

    // 5-6: display modes, and the first row that fits the requested width.
    probeDisplayModes();
    for (uint32_t row = 0; row < kDisplayModeRows; ++row)
        if (gDevice.info.modeSupported[row] && kDisplayModes[row].width <= desc->width) {
            gDevice.width = w.backBufferWidth = f.backBufferWidth = kDisplayModes[row].width;
            gDevice.height = w.backBufferHeight = f.backBufferHeight = kDisplayModes[row].height;
            f.refreshRateHz = gDevice.info.modeRefreshRate[row];
            gDevice.info.fullScreenWidth = kDisplayModes[row].width;
            gDevice.info.fullScreenHeight = kDisplayModes[row].height;
            break;
        }

    // 7-8: sizes, the desktop for full screen, the output rectangle.
    gDevice.previousWidth = gDevice.width;
    gDevice.previousHeight = gDevice.height;
    setScale();
    if (HW::OsWindow::screenWidth() && HW::OsWindow::screenHeight()) {
        f.backBufferWidth = HW::OsWindow::screenWidth();
        f.backBufferHeight = HW::OsWindow::screenHeight();
    }
    computeOutputRectangle();

    // 9: the device on the active block.
    if (!backend.createDevice(activeBlock())) return false;

    // 10
    gDevice.resetRequested = false;
    gDevice.lost = gDevice.resetPending = false;
    gDevice.frameRateMode = desc->frameRateMode;
    setPacingTarget();
    gDevice.pacingMark = gPacingClock();
    return true;
}

bool initializeDevice(const LayerDesc* desc, cHeap*)
{
    if (!desc || gDevice.backend) return false;
    const uint32_t antiAlias = gDevice.antiAliasLevel;
    const bool pacing = !platform::envFlag(platform::env::kNoPacing);
    auto backend = openBackend();
    if (!backend) return false;
    gDevice = DeviceState{};
    gDevice.antiAliasLevel = antiAlias;
    gDevice.pacing = pacing;
    gDevice.backend = std::move(backend);
    if (!createDevice(desc)) {
        gDevice.backend->destroy();
        gDevice.backend.reset();
        return false;
    }
    if (!DeviceResourceRegistry::initialize()) {
        gDevice.backend->destroy();
        gDevice.backend.reset();
        return false;
    }
    gDeviceThread = std::this_thread::get_id();
    ++gGeneration;
    forgetEndedTextures();
    return true;
}

void finalizeDevice()
{
    detail::forgetSavedBackBuffer();
    DeviceResourceRegistry::finalize();
    forgetEndedTextures();
    if (gDevice.backend) gDevice.backend->destroy();
    const uint32_t antiAlias = gDevice.antiAliasLevel;
    gDevice = DeviceState{};
    gDevice.antiAliasLevel = antiAlias;
}

bool initialize(const LayerDesc* desc, cHeap* heap)
{
    if (!initializeDevice(desc, heap)) return false;
    installSystemServices(heap);
    // The query pool comes after the device and the texture manager.
    if (!OcclusionQueryManager::initialize(desc->queryCount, heap)) {
        removeSystemServices();
        finalizeDevice();
        return false;
    }
    detail::resetShaderLayerState();
    resetDeviceState();
    detail::forgetCurrentShader();
    setCurrentTargetSize(gDevice.width, gDevice.height);
    if (!createBasicVertexFormats()) {
        releaseBasicVertexFormats();
        removeSystemServices();
        OcclusionQueryManager::finalize();
        finalizeDevice();
        return false;
    }
    initializeRenderStateCache();
    setColorWriteRgb(1);
    return true;
}

void finalize()
{
    // The presets (the colour preset too) go while the device still lives.
    releaseShaderPresets();
    releaseBasicVertexFormats();
    if (gDevice.backend) removeSystemServices();
    OcclusionQueryManager::finalize();
    finalizeDevice();
}

namespace Device {
bool isCreated() { return gDevice.backend != nullptr; }
platform::GraphicsBackend* backend() { return gDevice.backend.get(); }
uint32_t generation() { return gGeneration; }
bool onDeviceThread() { return gDevice.backend && std::this_thread::get_id() == gDeviceThread; }
}  // namespace Device

void setFrameRateMode(uint32_t mode)
{
    gDevice.frameRateMode = mode;
    setPacingTarget();
}
uint32_t getFrameRateMode() { return gDevice.frameRateMode; }
uint32_t getPacingTarget() { return static_cast<uint32_t>(gDevice.pacingTarget); }
void setFramePacingEnabled(bool enabled) { gDevice.pacing = enabled; }

void setPacingClock(PacingClock clock, PacingSleep sleep)
{
    gPacingClock = clock ? clock : &realPacingClock;
    gPacingSleep = sleep ? sleep : &realPacingSleep;
    gDevice.pacingMark = gPacingClock();
}
uint64_t pacingClock() { return gPacingClock(); }

bool beginFrame()
{
    platform::GraphicsBackend* backend = backendOf();
    if (!backend || gDevice.lost) return false;
    // The frame's shader and deferred state start from nothing.
    detail::resetShaderFrameState();
    resetDeviceState();
    detail::forgetCurrentShader();
    backend->setRenderState(platform::kRsPointSpriteEnable, 1);
    backend->setRenderState(platform::kRsScissorTestEnable, 0);
    // The frame starts on the screen, with nothing of the last selection.
    detail::resetRenderTargetFrame(gDevice.width, gDevice.height);
    if (!beginScene(getDefaultDepthSurface())) return false;
    backend->setViewport(platform::Viewport{0, 0, gDevice.width, gDevice.height, 0.0f, 1.0f});
    setZEnable(1);
    setColorWriteEnable(7);
    setZFuncLessEqual();
    if (++gDevice.frameCounter == 0) gDevice.frameCounter = 1;
    return true;
}

bool endScene()
{
    platform::GraphicsBackend* backend = backendOf();
    if (!backend || gDevice.lost) return false;
    releaseEndedTextures();
    return backend->endScene();
}

bool present()
{
    platform::GraphicsBackend* backend = backendOf();
    if (!backend) return false;
    const platform::DeviceStatus status = backend->present();
    if (status == platform::DeviceStatus::Lost || status == platform::DeviceStatus::NotReset ||
        gDevice.resetRequested) {
        gDevice.lost = true;
        return true;
    }
    if (status != platform::DeviceStatus::Ok) return false;
    ++gDevice.presented;
    return true;
}

bool presentAndWait()
{
    const bool ok = present();
    if (!gDevice.pacing) return ok;
    // Thirds of a millisecond in 64 bits: exact at 60 frames a second and
    // for any uptime.
    uint64_t now = gPacingClock();
    uint64_t elapsed = now - gDevice.pacingMark;
    while (elapsed < gDevice.pacingTarget) {
        const uint64_t ms = (gDevice.pacingTarget - elapsed) / 3;
        if (ms >= 1) gPacingSleep(static_cast<uint32_t>(ms));
        now = gPacingClock();
        elapsed = now - gDevice.pacingMark;
    }
    gDevice.pacingMark = now;
    return ok;
}

void endFrame()
{
    presentAndWait();
    OcclusionQueryManager::poll();
}

uint32_t getFrameCounter() { return gDevice.frameCounter; }
void setFrameCounter(uint32_t value) { gDevice.frameCounter = value; }

bool clear(uint32_t argb, float depth, uint32_t stencil, uint32_t flags)
{
    platform::GraphicsBackend* backend = backendOf();
    return backend && backend->clear(argb, depth, stencil, flags);
}

bool clearRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb, float depth, uint32_t stencil,
               uint32_t flags)
{
    platform::GraphicsBackend* backend = backendOf();
    if (!backend) return false;
    const platform::ClearRect rect{x, y, x + width, y + height};
    return backend->clear(argb, depth, stencil, flags, &rect);
}

bool isDeviceLost() { return gDevice.lost; }
bool isResetPending() { return gDevice.resetPending; }

bool checkDeviceReset()
{
    platform::GraphicsBackend* backend = backendOf();
    if (!backend) return false;
    const bool wanted = windowModeWanted();
    if (gDevice.windowedActive != wanted) {
        // 1: a window-mode switch resets at once.
        gDevice.windowedActive = wanted;
        if (!gDevice.lost) {
            gDevice.lost = gDevice.resetPending = true;
            gDevice.resetRequested = false;
            return true;
        }
    } else if (!gDevice.lost) {
        // 2
        gDevice.resetPending = false;
        return false;
    }
    // 3: a device that can be reset, or a requested reset. A requested reset
    // still waits while the device itself reports that it is lost, since a
    // reset then can only fail.
    const platform::DeviceStatus status = backend->testCooperativeLevel();
    if (gDevice.resetRequested ? status == platform::DeviceStatus::Lost : status != platform::DeviceStatus::NotReset) {
        gDevice.resetPending = false;
        return false;
    }
    // 4
    gDevice.resetPending = true;
    gDevice.resetRequested = false;
    return true;
}

bool resetDevice()
{
    platform::GraphicsBackend* backend = backendOf();
    if (!backend) return false;
    // 1: the objects of the default pool go with the old device.
    DeviceResourceRegistry::releaseDefaultPool();
    detail::forgetSavedBackBuffer();
    // 2
    if (!backend->resetDevice(activeBlock())) return false;
    // ... and come back, screen-sized ones at the new size.
    if (!DeviceResourceRegistry::recreate(gDevice.previousWidth, gDevice.previousHeight, gDevice.width,
                                          gDevice.height))
        return false;
    // 3
    gDevice.lost = false;
    gDevice.resetPending = false;
    gDevice.previousWidth = gDevice.width;
    gDevice.previousHeight = gDevice.height;
    // 4
    computeOutputRectangle();
    return true;
}

void requestAntiAlias(uint32_t level)
{
    // A level above what the adapter takes is lowered as at creation, so the
    // reset cannot fail on it.
    gDevice.antiAliasLevel = gDevice.backend ? std::min(level, gDevice.info.maxAntiAlias) : level;
    gDevice.resetRequested = true;
    setBlockSamples();
}

bool requestResolution(uint32_t row)
{
    if (row >= kDisplayModeRows || !gDevice.info.modeSupported[row]) return false;
    // The previous size stays the live resources' size until the reset.
    gDevice.width = gDevice.windowedBlock.backBufferWidth = kDisplayModes[row].width;
    gDevice.height = gDevice.windowedBlock.backBufferHeight = kDisplayModes[row].height;
    gDevice.fullScreenBlock.refreshRateHz = gDevice.info.modeRefreshRate[row];
    gDevice.resetRequested = true;
    setScale();
    return true;
}

uint32_t getAntiAliasLevel() { return gDevice.antiAliasLevel; }
uint32_t getAntiAliasSamples() { return samplesOf(gDevice.antiAliasLevel); }
bool isShaderModel3() { return gDevice.info.shaderModel3 != 0; }
uint32_t getMaxAnisotropy() { return gDevice.info.maxAnisotropy; }
const DeviceInfo& getDeviceInfo() { return gDevice.info; }
int32_t getRenderTargetWidth() { return static_cast<int32_t>(gDevice.width); }
int32_t getRenderTargetHeight() { return static_cast<int32_t>(gDevice.height); }
uint32_t getPreviousWidth() { return gDevice.previousWidth; }
uint32_t getPreviousHeight() { return gDevice.previousHeight; }
float getScreenScaleX() { return gDevice.scaleX; }
float getScreenScaleY() { return gDevice.scaleY; }
uint32_t getRefreshRate() { return gDevice.fullScreenBlock.refreshRateHz; }
bool isWindowedBlockActive() { return gDevice.windowedActive; }
uint64_t presentedFrames() { return gDevice.presented; }


// ---- Textures on the backend ----

uint32_t textureBackendHandle(const cTextureInstance* entry)
{
    if (!entry || !entry->texture || !gDevice.backend || !gDevice.backend->isCreated()) return 0;
    TextureCopies& copies = textureCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    return backendTexture(*entry->texture);
}

bool readTextureLevel(const cTextureInstance* entry, uint32_t face, uint32_t level, std::vector<uint32_t>& argb)
{
    const uint32_t handle = textureBackendHandle(entry);
    if (!handle) return false;
    if (entry->texture->faces == 0) return false;  // a created texture is read through its owner
    TextureCopies& copies = textureCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    return gDevice.backend->readImageTexture(handle, face, level, argb);
}

namespace detail {

void forgetDeviceTexture(DeviceTexture* texture)
{
    TextureCopies& copies = textureCopies();
    std::lock_guard<std::mutex> lock(copies.mutex);
    if (texture->backendHandle) copies.released.emplace_back(texture->backendHandle, texture->backendGeneration);
    texture->backendHandle = 0;
}

}  // namespace detail

}  // namespace Hw
