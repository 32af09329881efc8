#include "render/SceneFrame.h"

#include "hw/device/Device.h"
#include "hw/device/Texture.h"

namespace SceneRenderer {

namespace {
uint32_t gFrameSet = 0;
bool gRebuild = false;
uint32_t gCaptureGeneration = 0;
}  // namespace

uint32_t updateEnvironment() { return 1; }

uint32_t flipFrameBuffers()
{
    gFrameSet ^= 1u;
    return 1;
}

uint32_t frameBufferSet() { return gFrameSet; }
void prepareFrame() {}
void drawHook() {}

Hw::cTexture* captureTexture()
{
    static Hw::cTexture capture;
    if (!Hw::Device::isCreated()) return nullptr;
    const Hw::TextureEntry* entry = capture.getEntry(0);
    if (!entry->texture || gCaptureGeneration != Hw::Device::generation()) {
        int32_t width = Hw::getRenderTargetWidth(), height = Hw::getRenderTargetHeight();
        if (width <= 0 || height <= 0 ||
            !Hw::createTexture(&capture, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                               Hw::kFormatA8R8G8B8, Hw::kTextureDefaultTarget))
            return nullptr;
        gCaptureGeneration = Hw::Device::generation();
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
