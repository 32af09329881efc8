#pragma once
// The rig-operator binding of an animation unit: the model, the bound
// rig-operator file ("sop") and its operator area (12 bytes in). The
// operators do not run yet: evaluate does nothing.
#include <cstdint>

class cObj;

namespace Animation {

struct RigOperatorBinding {
    static constexpr uint32_t kHeaderSize = 12;

    cObj* model = nullptr;
    const void* data = nullptr;
    const void* operators = nullptr;

    // Binds a file image; one of size 0 or absent binds nothing.
    void bind(const void* image, uint32_t size)
    {
        clear();
        if (!image || !size) return;
        data = image;
        // A file too short for its header has no operator area.
        if (size >= kHeaderSize) operators = static_cast<const uint8_t*>(image) + kHeaderSize;
    }
    void clear() { data = operators = nullptr; }
    void evaluate() {}
};

}  // namespace Animation
