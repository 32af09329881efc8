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
#include "hw/device/RenderTarget.h"
#include "hw/device/TargetTexture.h"
#include "managers/MoviePlayer.h"
#include "model/SceneModelSystem.h"
#include "system/flags/RenderSwitches.h"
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


// The captured scene picture, kept in a texture of the CPU's memory (which
// a reset does not take) and drawn back, stretched to the new size, after it.
bool saveCapturedScene(Hw::cLockableTexture& saved)
{
    Hw::cTargetTexture* capture = SceneRenderer::captureTexture();
    if (!capture || !capture->texture() || !saved.create(capture->width(), capture->height(), 0)) return false;
    Hw::cRenderTargetInfo info;
    info.setTarget(0, capture, 1);
    const bool ok = Hw::applyRenderTargetAlways(&info, false) && Hw::readRenderTarget(&saved);
    Hw::resetRenderTargetAlways();
    if (!ok) saved.release();
    return ok;
}

void restoreCapturedScene(Hw::cLockableTexture& saved)
{
    Hw::cTargetTexture* capture = SceneRenderer::captureTexture();
    if (!capture || !saved.texture()) return;
    void* from = nullptr;
    uint32_t fromPitch = 0;
    if (!saved.lockReadOnly(&from, &fromPitch)) return;
    // Onto the device through a lockable texture of the default pool.
    Hw::cLockableTexture picture;
    void* to = nullptr;
    uint32_t toPitch = 0;
    if (picture.create(saved.width(), saved.height(), 1) && picture.lockDiscard(&to, &toPitch)) {
        const uint32_t row = std::min(fromPitch, toPitch);
        for (uint32_t y = 0; y < saved.height(); ++y)
            std::memcpy(static_cast<uint8_t*>(to) + static_cast<size_t>(y) * toPitch,
                        static_cast<const uint8_t*>(from) + static_cast<size_t>(y) * fromPitch, row);
        picture.unlock();
        Hw::stretchTexture(capture, &picture);
    }
    saved.unlock();
}

// The device reset with the captured scene picture kept; false when the
// reset failed.
bool resetDeviceKeepingCapture()
{
    Hw::cLockableTexture saved;
    saveCapturedScene(saved);
    uint32_t blend = Hw::getAlphaBlendEnable();
    uint32_t source = 0, destination = 0, operation = 0;
    Hw::getBlendFunc(source, destination, operation);

    if (!Hw::resetDevice()) return false;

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
        SceneModelSystem& models = SceneModelSystem::instance();
        models.rebuildFrameFlags(false, false, testRenderSwitch(32), testRenderSwitch(36), 0);
        models.rebuildViewContext();
        models.runFrame(SceneModelSystem::kJobCount, !testGameFlagB(kFlagModelDrawsOff));
    } else {
        SceneModelSystem::instance().runFrame(SceneModelSystem::kJobCount, false);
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
    Hw::updateViews();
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
