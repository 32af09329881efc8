#include "render/SceneFrame.h"

#include "hw/device/Device.h"
#include "hw/device/MovieFrameDraw.h"
#include "hw/device/Prim.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/TargetTexture.h"
#include "system/movie/MovieLayer.h"

namespace SceneRenderer {

namespace {
uint32_t gFrameSet = 0;
bool gRebuild = false;

// A black rectangle in back-buffer pixels, drawn with the movie.
void drawBar(float x, float y, float width, float height)
{
    float positions[12], texCoords[8];
    Hw::quadStrip(x, y, width, height, 0, 0, 1, 1, 0, positions, texCoords);
    Hw::cPrimF* bar = Hw::cPrimF::create(&Hw::g_PrimHeapPair, positions, 4);
    if (!bar) return;
    for (int i = 0; i < 4; ++i) bar->world.m[i][i] = 1.0f;
    bar->type = Hw::kPrimTriangleStrip;
    bar->colour = 0xFF000000u;
    bar->flags = Hw::kPrimFlagOpaque;
    Hw::registerScreenPrim(bar);
}
}  // namespace

uint32_t updateEnvironment() { return 1; }

uint32_t flipFrameBuffers()
{
    gFrameSet ^= 1u;
    return 1;
}

uint32_t frameBufferSet() { return gFrameSet; }

void movieRectangle(float targetWidth, float targetHeight, float rect[4])
{
    constexpr float kAspect = 16.0f / 9.0f;
    float width = targetWidth, height = targetWidth / kAspect;
    if (height > targetHeight) {
        height = targetHeight;
        width = targetHeight * kAspect;
    }
    rect[0] = (targetWidth - width) * 0.5f;
    rect[1] = (targetHeight - height) * 0.5f;
    rect[2] = width;
    rect[3] = height;
}

void drawMovieFrame(const MovieFrame* frame)
{
    if (!frame || frame->format == kMovieFrameNone || !frame->textures[0]) return;
    const float targetW = float(Hw::getRenderTargetWidth()), targetH = float(Hw::getRenderTargetHeight());
    if (targetW <= 0.0f || targetH <= 0.0f) return;
    float rect[4];
    movieRectangle(targetW, targetH, rect);
    // The bars: above and below, or left and right.
    if (rect[1] > 0.0f) {
        drawBar(0.0f, 0.0f, targetW, rect[1]);
        drawBar(0.0f, rect[1] + rect[3], targetW, targetH - rect[1] - rect[3]);
    } else if (rect[0] > 0.0f) {
        drawBar(0.0f, 0.0f, rect[0], targetH);
        drawBar(rect[0] + rect[2], 0.0f, targetW - rect[0] - rect[2], targetH);
    }
    const float* uv = frame->display + 4;
    switch (frame->format) {
    case kMovieFrameYuv: Hw::drawMovieYuv(frame->textures, rect, uv); break;
    case kMovieFrameYuva: Hw::drawMovieYuva(frame->textures, rect, uv); break;
    default: Hw::drawMovieTexture(frame->textures[0], rect); break;
    }
}
void prepareFrame() {}
void drawHook() {}

Hw::cTargetTexture* captureTexture()
{
    // One target of the back buffer's size and never multisampled: the
    // device-resource registry brings it back, resized, after every reset.
    static Hw::cTargetTexture capture;
    if (!Hw::Device::isCreated()) return nullptr;
    if (!capture.texture()) {
        const int32_t width = Hw::getRenderTargetWidth(), height = Hw::getRenderTargetHeight();
        if (width <= 0 || height <= 0 ||
            !capture.create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), Hw::kTargetNoMultiSample, 0))
            return nullptr;
    }
    return &capture;
}

void requestScreenRebuild() { gRebuild = true; }

bool takeScreenRebuildRequest()
{
    bool requested = gRebuild;
    gRebuild = false;
    return requested;
}

}  // namespace SceneRenderer

namespace SceneLights {
void prepareDraw() {}
}

void cFilterOwner::prepareDraw(uint32_t) {}

namespace StencilWorkRecords {
void draw() {}
}

namespace ScreenFilter {
void prepareDraw() {}
}

namespace SceneView {
uint32_t submitDraw() { return 1; }
}
