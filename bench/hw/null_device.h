#pragma once
// A null device (logging off) for one benchmark; it goes when the benchmark
// ends, so the other benchmarks of the program can start their own.
#include "hw/device/Device.h"
#include "platform/gfx.h"

namespace benchsupport {

struct NullDevice {
    bool ok = false;
    NullDevice()
    {
        auto backend = platform::createNullGraphics();
        platform::nullGraphicsSetLogging(*backend, false);
        Hw::setNextBackend(std::move(backend));
        Hw::LayerDesc desc;
        desc.width = desc.height = 64;
        ok = Hw::initialize(&desc, nullptr);
    }
    ~NullDevice() { Hw::finalize(); }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;
};

}  // namespace benchsupport
