#pragma once
// The scene renderer's frame services that the end of the frame and the
// draw submission call. Thin until the scene renderer exists.
#include <cstdint>

namespace Hw {
class cTargetTexture;
}
struct MovieFrame;

namespace SceneRenderer {
// The per-frame environment update (phase- and room-dependent values).
uint32_t updateEnvironment();
// Switches the per-frame parameter buffers to the other set.
uint32_t flipFrameBuffers();
// Which of the two parameter sets is current (0 or 1).
uint32_t frameBufferSet();
void prepareFrame();
void drawHook();
// The captured scene picture shown behind menus: a render target of the
// back buffer's size, made on first use on each device and kept at that
// size across resets by the device-resource registry; null without a device.
Hw::cTargetTexture* captureTexture();
// The screen resources must be rebuilt (after a device reset); taking the
// request clears it.
void requestScreenRebuild();
bool takeScreenRebuildRequest();

// The movie player layer's draw callback: draws the frame's picture over the
// whole render target, letterboxed (or pillarboxed) to 16:9 with black bars,
// sampled between the display's top-left and bottom-right texture
// coordinates (its rectangle is not used). It runs in the movie layer's draw
// pass, before the frame's ordering tables draw, so menus and the HUD draw
// over the movie. A frame without a picture draws nothing.
void drawMovieFrame(const MovieFrame* frame);
// The 16:9 rectangle {x, y, width, height} centred in a target of that size.
void movieRectangle(float targetWidth, float targetHeight, float rect[4]);
}  // namespace SceneRenderer

namespace SceneLights {
void prepareDraw();
}

// The owner of the scene's screen filter: created with the scene's colour
// table, stepped once per scene frame (which advances the screen fades).
class cFilterOwner {
public:
    // Prepares the room filters for drawing.
    static void prepareDraw(uint32_t mode);
    // When the owner has no filter yet, creates it with the colour-table
    // image ("color_table.wtb"; null when the core package has none).
    static void init(const void* colourTable);
    // The filter's per-frame operation.
    static void frame();
    // Destroys the filter and its colour-table binding.
    static void release();
    // Removes the entry with the key (0xFFFD: the colour table).
    static void removeEntry(uint32_t key);

    static bool hasFilter();
    static const void* colourTable();
};

namespace StencilWorkRecords {
void draw();
}

namespace ScreenFilter {
void prepareDraw();
}

namespace SceneView {
// Builds the frame's view and registers the scene's drawing works.
uint32_t submitDraw();
}
