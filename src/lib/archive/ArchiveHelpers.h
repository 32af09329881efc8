#pragma once
// Serialization functions shared by many types: vector components, vectors,
// named unsigned values and hashed strings.
#include <cstdint>

#include "lib/archive/Archive.h"
#include "lib/string/HashedString.h"

// One component of a small compound: wrapped in beginNode/endNode (name, the
// float's type id) only when the archive isNamed; otherwise the float alone.
bool serializeComponentFloat(lib::Archive& archive, const char* name, float* value);
// x, y, z; an input archive first sets (0, 0, 0). False at the first failure.
bool serializeVec3(lib::Archive& archive, float* xyz);
// x, y, z; an input archive first sets (0, 0, 0, 1). The fourth float is not
// archived.
bool serializeVec4(lib::Archive& archive, float* xyzw);
// The member `name` holding an unsigned 32-bit value; false without it.
bool serializeNamedU32(lib::Archive& archive, const char* name, uint32_t* value);
// The member `name` holding three floats (serializeVec3); false without it.
bool serializeNamedVec3(lib::Archive& archive, const char* name, float* xyz);
// The member `name` holding a string (lib::serializeString); false without it.
bool serializeNamedString(lib::Archive& archive, const char* name, lib::HashedString<>& text);

namespace lib {

// A hashed string as its text: written with writeString (a null string as the
// empty text); read with readString, then interned. A text of any length is
// read whole.
bool serializeString(Archive& archive, HashedString<>& text);

}  // namespace lib
