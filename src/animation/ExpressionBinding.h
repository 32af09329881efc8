#pragma once
// The expression binding of an animation unit: the model and the bound
// expression file ("exp"). The expressions are not evaluated yet: evaluate
// does nothing.
#include <cstdint>

class cObj;

namespace Animation {

struct ExpressionBinding {
    cObj* model = nullptr;
    const void* data = nullptr;
    const void* entries = nullptr;
    const void* curves = nullptr;

    // Binds a file image; an empty or absent one binds nothing.
    void bind(const void* image, uint32_t size)
    {
        clear();
        if (image && size) data = image;
    }
    void clear() { data = entries = curves = nullptr; }
    void evaluate() {}
};

}  // namespace Animation
