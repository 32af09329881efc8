#pragma once
// The parameter interface of an effect object (the outline renderer's): look
// a parameter up by parent and name, set float and integer arrays.
#include <cstdint>

namespace Hw {

class ShaderEffect {
public:
    virtual ~ShaderEffect() = default;

    // The parameter's index, or -1 when there is none.
    virtual int32_t findParameter(int32_t parent, const char* name) = 0;
    virtual void setFloatArray(int32_t index, const float* values, uint32_t count) = 0;
    virtual void setIntArray(int32_t index, const int32_t* values, uint32_t count) = 0;

    // Looks the parameter up and sets the values: 1; 0 (nothing set) when
    // there is no such parameter.
    uint32_t setIntArrayByName(int32_t parent, const char* name, const int32_t* values, uint32_t count);
    uint32_t setFloatArrayByName(int32_t parent, const char* name, const float* values, uint32_t count);
};

}  // namespace Hw
