#pragma once
// Starts the graphics device layer on OpenGL through SDL's offscreen driver
// (a real context without a display), the window the size of the back
// buffer so that what is shown is what is read back. Header-only: the test
// programs that use it link the device layer.
#include "hw/device/Device.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <string>

namespace testsupport {

struct OffscreenGl {
    TempDir runtime;
    ScopedEnv rt{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("offscreen")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::nullopt};

    // False when the device cannot start or is not OpenGL.
    bool start(uint32_t size)
    {
        if (!HW::OsWindow::initialize()) return false;
        Hw::LayerDesc desc;
        desc.width = size;
        desc.height = size;
        if (!Hw::initialize(&desc, nullptr) || Hw::Device::backend()->kind() != platform::GraphicsKind::OpenGL)
            return false;
        HW::OsWindow::setClientSize(int(size), int(size));
        return true;
    }
    void stop()
    {
        Hw::finalize();
        HW::OsWindow::terminate();
        HW::OsWindow::resetForTests();
    }
};

}  // namespace testsupport
