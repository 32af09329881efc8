#pragma once
// The device layer on OpenGL through SDL's offscreen driver for one
// benchmark: started by the constructor (`error` says why not), finished by
// the destructor.
#include "hw/device/Device.h"
#include "platform/gfx.h"
#include "system/window/OsWindow.h"

#include <cstdlib>

namespace benchsupport {

struct OffscreenGl {
    const char* error = nullptr;
    bool window = false;

    OffscreenGl(uint32_t width, uint32_t height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        unsetenv("QTX_GRAPHICS");
        window = HW::OsWindow::initialize();
        if (!window) {
            error = "no window";
            return;
        }
        Hw::LayerDesc desc;
        desc.width = width;
        desc.height = height;
        if (!Hw::initialize(&desc, nullptr) || Hw::Device::backend()->kind() != platform::GraphicsKind::OpenGL)
            error = "no OpenGL 4.5 on the offscreen driver";
        else
            HW::OsWindow::setClientSize(width, height);
    }
    ~OffscreenGl()
    {
        if (!window) return;
        Hw::finalize();
        HW::OsWindow::terminate();
    }
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
};

}  // namespace benchsupport
