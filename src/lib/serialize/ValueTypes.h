#pragma once
// Small value types held by serializable values.
#include <cstdint>

#include "lib/archive/ObjIdNames.h"

namespace sys {

// Four floats whose w is archived too.
struct Vec4w {
    float x, y, z, w;
};

// Angles in radians.
struct Angle {
    float value;
};
struct AngleVec3 {
    float x, y, z;
};
struct AngleVec4 {
    float x, y, z, w;
};

// An object id as a value of its own type (eObjId itself is a plain 32-bit
// number, which would be the unsigned int kind).
struct ObjIdValue {
    eObjId id;
};

}  // namespace sys
