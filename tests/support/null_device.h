#pragma once
// Starts the graphics device layer on a null backend (no window), optionally
// scripted before the device is made. Header-only: the test programs that
// use it link the device layer.
#include "hw/device/Device.h"
#include "platform/gfx.h"

#include <functional>

namespace testsupport {

inline bool startNullDevice(uint32_t width, uint32_t height, uint32_t antiAlias = 0,
                            const std::function<void(platform::NullGraphicsScript&)>& script = {})
{
    auto backend = platform::createNullGraphics();
    if (script) script(*platform::nullGraphicsScript(*backend));
    Hw::setNextBackend(std::move(backend));
    Hw::requestAntiAlias(antiAlias);
    Hw::LayerDesc desc;
    desc.width = width;
    desc.height = height;
    return Hw::initialize(&desc, nullptr);
}

}  // namespace testsupport
