#pragma once
// Placement parameters: the packed record of tagged values that stage data
// attaches to an object.
//
//   0     tag count N (at most 252)
//   1..3  non-zero when 4-byte, 2-byte, 1-byte-or-bit values are present
//   4     N tags, one byte each, in ascending order
//   4 + N rounded up to 4: the values, in tag order, each at its class's
//         cursor (4-byte, 2-byte, byte and bit cursors; little-endian)
//
// Tags 1-31 take 4 bytes, 32-63 2 bytes, 64-127 a byte, 128-159 4 bits,
// 160-191 2 bits, 192-255 one bit, tag 0 nothing. A record's length follows
// from its tags; every reader first checks the whole record against the
// bytes it is given and refuses one that is longer, has more than 252 tags
// or tags out of order.
#include <cstddef>
#include <cstdint>

namespace PlacementParams {

inline constexpr uint32_t kMaxTags = 252;
// The longest record: header, tags, every value 4 bytes.
inline constexpr size_t kMaxLength = 4 + kMaxTags + 4 * kMaxTags;

enum TagClass : uint8_t { kNone, kU32, kU16, kU8, kBits4, kBits2, kBit };
TagClass tagClass(uint8_t tag);

// One value of a walk: the tag and its value (bits right-aligned).
struct Value {
    uint8_t tag;
    uint32_t value;
};

// The record's length in bytes, or 0 when it is refused (more than 252 tags,
// a descending tag, or longer than `size`).
size_t recordLength(const void* record, size_t size);
// Calls visit(Value) for every tag in order; false when the record is refused.
bool forEach(const void* record, size_t size, void (*visit)(const Value& value, void* context), void* context);

// Find one tag; false when the record is refused, its class's header byte is
// zero or the tag is absent.
bool readU32(const void* record, size_t size, uint8_t tag, uint32_t* value);
bool readU16(const void* record, size_t size, uint8_t tag, uint16_t* value);
bool readU8(const void* record, size_t size, uint8_t tag, uint8_t* value);
bool readBits4(const void* record, size_t size, uint8_t tag, uint8_t* value);
bool readBits2(const void* record, size_t size, uint8_t tag, uint8_t* value);
bool readBit(const void* record, size_t size, uint8_t tag, uint8_t* value);

// The tags stage code reads on its own: 3 with 35, 68 and 195.
bool readPair3(const void* record, size_t size, uint32_t* value3, uint16_t* value35);
bool readTag68(const void* record, size_t size, uint8_t* value);
bool readBit195(const void* record, size_t size, uint8_t* value);

}  // namespace PlacementParams
