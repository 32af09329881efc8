#include "system/app/Application.h"
#include "system/app/LogoSequence.h"
#include "system/app/SceneTask.h"
#include "system/file/DvdRead.h"
#include "system/objread/ObjReadSystem.h"

#include "effect/EffectFrame.h"
#include "hw/device/DebugDraw.h"
#include "hw/device/Device.h"
#include "hw/device/RenderState.h"
#include "hw/device/ShaderSetting.h"
#include "hw/device/Texture.h"
#include "managers/MoviePlayer.h"
#include "model/ModelDrawLists.h"
#include "render/OtManager.h"
#include "render/Rendering.h"
#include "render/SceneFrame.h"
#include "system/flags/GameFlags.h"
#include "system/window/OsWindow.h"
#include "ui/UIControlManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Application {

namespace {

// Game flags of the graphics-option requests and the reset status.
constexpr uint32_t kFlagAntiAliasOff = 314;  // A314 + n: anti-aliasing option n (0-3)
constexpr uint32_t kFlagToggleWindowMode = HW::OsWindow::kToggleWindowModeFlagA;
constexpr uint32_t kFlagDeviceReset = 321;
constexpr uint32_t kFlagResolution800 = 336;  // A336 + n: resolution option n (0-5)
constexpr uint32_t kFlagModelDrawsOff = 96;   // B96

constexpr uint32_t kAntiAliasSamples[4] = {0, 2, 4, 8};
// A336..A341 select display-mode rows 5..0.
constexpr uint32_t kResolutionRequests = 6;

// The application's per-frame records, emptied at every end of frame.
struct FrameRecord {
    uint8_t bytes[16];
};
FrameRecord gFrameRecords[10];
uint32_t gFrameRecordCount = 0;

// The file layer's per-frame work and the object read system's update run
// here once those systems are in the program.
void fileSystemFrameWork() { Hw::Dvd::update(); }
void objectReadSystemUpdate() { ObjReadSystem::instance().update(); }


// The captured scene picture, kept in memory of our own across the reset.
struct SavedPicture {
    uint32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> pixels;
};

SavedPicture saveCapturedScene()
{
    SavedPicture saved;
    Hw::cTexture* capture = SceneRenderer::captureTexture();
    const Hw::cTextureInstance* entry = capture ? capture->getEntry(0) : nullptr;
    if (!entry || !entry->texture) return saved;
    void* pixels = nullptr;
    uint32_t pitch = 0;
    if (!Hw::lockTexture(entry, &pixels, &pitch)) return saved;
    // Copied before the unlock: the reset takes the texture's memory.
    saved.width = entry->width;
    saved.height = entry->height;
    saved.pitch = pitch;
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    saved.pixels.assign(bytes, bytes + static_cast<size_t>(pitch) * entry->height);
    Hw::unlockTexture(entry);
    return saved;
}

void restoreCapturedScene(const SavedPicture& saved)
{
    if (saved.pixels.empty()) return;
    Hw::cTexture picture;
    if (!Hw::createTexture(&picture, saved.width, saved.height, Hw::kFormatA8R8G8B8, 0)) return;
    const Hw::cTextureInstance* entry = picture.getEntry(0);
    void* pixels = nullptr;
    uint32_t pitch = 0;
    if (Hw::lockTextureForWrite(entry, &pixels, &pitch)) {
        uint32_t row = std::min(pitch, saved.pitch);
        for (uint32_t y = 0; y < saved.height; ++y)
            std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch,
                        saved.pixels.data() + static_cast<size_t>(y) * saved.pitch, row);
        Hw::unlockTexture(entry);
        Hw::drawTextureQuad(&picture, SceneRenderer::captureTexture(), 0, 0, Hw::getRenderTargetWidth(),
                            Hw::getRenderTargetHeight(), 0);
    }
    Hw::releaseTexture(&picture);
}

// The device reset with the captured scene picture kept; false when the
// reset failed.
bool resetDeviceKeepingCapture()
{
    SavedPicture saved = saveCapturedScene();
    uint32_t blend = Hw::getAlphaBlendEnable();
    uint32_t source = 0, destination = 0, operation = 0;
    Hw::getBlendFunc(source, destination, operation);

    if (!Hw::resetDevice()) return false;

    Hw::recreateDefaultTargets();
    Hw::resetRenderStateCache();
    Hw::setAlphaBlendEnable(blend);
    Hw::setBlendFunc(source, destination, operation);
    restoreCapturedScene(saved);

    HW::OsWindow::setClientSize(static_cast<uint32_t>(Hw::getRenderTargetWidth()),
                                static_cast<uint32_t>(Hw::getRenderTargetHeight()));
    setGameFlagA(kFlagDeviceReset);
    if (HW::OsWindow::isWindowed())
        clearGameFlagA(AppFlag::kFullScreen);
    else
        setGameFlagA(AppFlag::kFullScreen);
    SceneRenderer::requestScreenRebuild();
    return true;
}

// The application's draw submission.
void submitDraws()
{
    if (!MoviePlayer::isOnScreen() && SceneTask::isSceneRunning()) {
        SceneRenderer::prepareFrame();
        EffectSplines::prepareDraw();
        SceneLights::prepareDraw();
        EffectControllerList::clearDrawCount();
        cFilterOwner::prepareDraw(1);
        EffectSystem::captureView();
        EffectSplines::submitDraw();
        SceneRenderer::drawHook();
        EffectControllerList::prepareDraw();
        EffectSystem::drawHook();
        StencilWorkRecords::draw();
        ScreenFilter::prepareDraw();
        Hw::drawHook(0, 0);
        SceneView::submitDraw();
        ModelDrawLists::updateFlags();
        ModelDrawLists::prepare();
        ModelDrawLists::submit(5, testGameFlagB(kFlagModelDrawsOff) ? 0u : 1u);
    } else {
        ModelDrawLists::prepare();
        ModelDrawLists::submit(5, 0);
    }
    if (gApplicationState.logoSequence) gApplicationState.logoSequence->draw();
    if (gApplicationState.logoDone) UIControlManager::draw();
}

}  // namespace

// The end of the frame, right after present: graphics-option requests and
// the end-of-frame updates. False only when a device reset failed.
bool endFrame()
{
    // Requests raised by the options menu; with several, the last applied wins.
    for (uint32_t n = 0; n < 4; ++n)
        if (testGameFlagA(kFlagAntiAliasOff + n)) {
            Hw::requestAntiAlias(kAntiAliasSamples[n]);
            clearGameFlagA(kFlagAntiAliasOff + n);
        }
    for (uint32_t n = 0; n < kResolutionRequests; ++n)
        if (testGameFlagA(kFlagResolution800 + n)) {
            Hw::requestResolution(kResolutionRequests - 1 - n);
            clearGameFlagA(kFlagResolution800 + n);
        }
    if (testGameFlagA(kFlagToggleWindowMode)) {
        HW::OsWindow::toggleFullscreen();
        clearGameFlagA(kFlagToggleWindowMode);
    }

    if (Hw::checkDeviceReset() && !resetDeviceKeepingCapture()) return false;
    if (Hw::isDeviceLost()) return true;
    // Between frames: no registration is in flight.
    cOtManager::instance().updateLayerMask();

    fileSystemFrameWork();
    objectReadSystemUpdate();
    cOtManager::instance().endFrame();
    Hw::ShaderSetting::update();
    SceneRenderer::updateEnvironment();
    SceneRenderer::flipFrameBuffers();
    EffectSystem::endFrame();
    std::memset(gFrameRecords, 0, sizeof gFrameRecords);
    gFrameRecordCount = 0;
    if (!testGameFlagA(AppFlag::kLoadingMode)) {
        submitDraws();
        EffectListManager::update();
    }
    cOtManager::instance().finishFrame();

    clearGameFlagA(kFlagDeviceReset);
    return true;
}

}  // namespace Application
