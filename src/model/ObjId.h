#pragma once
// Object ids (eObjId) and their text forms: kind in bits 16-19 with a
// two-letter prefix, number in bits 0-15 as four lowercase hexadecimal
// digits, and for ids of the two extra folders a high prefix in bits 24-31.
#include <cstdint>

using eObjId = uint32_t;

inline constexpr eObjId kObjIdInvalid = 0xFFFFFFFFu;
inline constexpr eObjId kObjIdNull = 0x700000u;

// Writes the id's text ("em0010", or "HAKO_em0010" / "HAKO\em0010" with a
// high prefix, the separator chosen by `underscore`) into `buffer` of `size`
// bytes (cut to fit). False, with "Null", "Unknow", "Unknow!!" or an empty
// text, when the id has no name.
bool objIdToString(char* buffer, uint32_t size, eObjId id, int underscore);
// The id a text names, or kObjIdInvalid.
eObjId objIdFromString(const char* text);
// The relative file name of an id's object data: "%s\%s%04x%s%s" with the
// folder, the type prefix, the number, the variant suffix and ".dat"
// (which = 0) or ".dtt" (which = 1). False when the id's kind (or high
// prefix) has no row, or when the name does not fit `size`.
bool buildObjDataFileName(char* buffer, uint32_t size, eObjId id, uint32_t which);
