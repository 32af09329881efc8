#pragma once
// Object ids in archives. The archives store an object id (eObjId) by its
// text name ("em0010"); the table that turns ids into names and back belongs
// to the model layer, which sits above this library, so the model layer's two
// conversions are handed in at start-up with setObjIdNameTable. Until then no
// id has a name: every text reads as -1 and every id is written as
// "eObjInvalid".
#include <cstdint>

using eObjId = uint32_t;

namespace sys {

// The id a text names, or 0xFFFFFFFF.
using ObjIdFromStringFunction = eObjId (*)(const char* text);
// Writes the id's name into buffer (size bytes); false when it has none.
using ObjIdToStringFunction = bool (*)(char* buffer, uint32_t size, eObjId id, int flag);

inline constexpr eObjId kObjIdNone = 0xFFFFFFFFu;
inline constexpr const char* kObjIdInvalidText = "eObjInvalid";

// Installs (or with nulls, removes) the object-id name table.
void setObjIdNameTable(ObjIdFromStringFunction fromString, ObjIdToStringFunction toString);
// The id named by text through the installed table; kObjIdNone without one.
eObjId objIdFromName(const char* text);
// The id's name through the installed table (flag 1); false, with an empty
// buffer, without a table or a name.
bool objIdToName(char* buffer, uint32_t size, eObjId id);

}  // namespace sys
