#include "hw/device/Screenshot.h"

#include "hw/device/Device.h"
#include "platform/gfx.h"
#include "system/file/FileUtil.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Hw {

bool writeScreenshot(const char* path)
{
    platform::GraphicsBackend* backend = Device::backend();
    if (!backend || !path || !*path) return false;
    const int width = backend->width(), height = backend->height();
    std::vector<uint32_t> argb;
    if (width <= 0 || height <= 0 || !backend->readPixels(0, 0, width, height, argb) ||
        argb.size() != size_t(width) * size_t(height))
        return false;
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t header = out.size();
    out.resize(header + argb.size() * 3);
    char* p = out.data() + header;
    for (uint32_t c : argb) {
        *p++ = char((c >> 16) & 0xFF);
        *p++ = char((c >> 8) & 0xFF);
        *p++ = char(c & 0xFF);
    }
    return FileUtil::writeWholeFile(path, out.data(), out.size());
}

}  // namespace Hw
