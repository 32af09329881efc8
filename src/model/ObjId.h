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
// The two-letter prefix of a kind given in place (bits 16-31, e.g. 0x20000
// "em"), or null.
const char* objIdTypePrefix(uint32_t kindBits);
// The text of a high prefix given in place (bits 24-31, e.g. 0x11000000
// "HAKO"), or null.
const char* objIdHighPrefix(uint32_t highBits);

// The two-letter prefix of the id's kind (bits 16-19); false (nothing
// written) when the kind has no row.
bool objIdTypePrefixText(char* buffer, uint32_t size, eObjId id);
// "%04x" of the number (bits 0-15).
bool objIdNumberText(char* buffer, uint32_t size, eObjId id);

inline constexpr uint32_t objIdKind(eObjId id) { return (id >> 16) & 0xFu; }
inline constexpr bool isPlayerObjId(eObjId id) { return objIdKind(id) == 0x1; }
inline constexpr bool isEnemyObjId(eObjId id) { return objIdKind(id) == 0x2; }
inline constexpr bool isWeaponObjId(eObjId id) { return objIdKind(id) == 0x3; }
inline constexpr bool isEffectObjId(eObjId id) { return objIdKind(id) == 0x5; }
inline constexpr bool isItemObjId(eObjId id) { return objIdKind(id) == 0x7; }
inline constexpr bool isScOrBmObjId(eObjId id) { return objIdKind(id) == 0x9 || objIdKind(id) == 0xD; }
inline constexpr bool isBmObjId(eObjId id) { return objIdKind(id) == 0xD; }
inline constexpr bool isBhObjId(eObjId id) { return objIdKind(id) == 0xE; }
inline constexpr bool isBaObjId(eObjId id) { return objIdKind(id) == 0xF; }
inline constexpr bool objIdHasHighPrefix(eObjId id) { return id != kObjIdInvalid && (id >> 24) != 0; }
inline constexpr bool objIdIsNotEf0000(eObjId id) { return id != 0x50000u; }
// Whether the entity of an object gets a motion controller.
bool objIdHasMotion(eObjId id);
// Whether the id is in one of the player equipment lists (asked of the
// layer above through the model hooks; false while none is installed).
bool isPlayerWeaponObjId(eObjId id);
