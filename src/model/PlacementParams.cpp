#include "model/PlacementParams.h"

namespace PlacementParams {
namespace {


struct Cursors {
    size_t c4, c2, c1;
    uint32_t bits = 8;
};

uint32_t load(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// Walks the tags, checking every value against `size` before it is read.
// `visit` returning true stops the walk. False when the record is refused.
template <class Visit>
bool walk(const void* record, size_t size, Visit visit, size_t* length = nullptr)
{
    if (record == nullptr || size < 4) return false;
    const auto* p = static_cast<const uint8_t*>(record);
    const uint32_t n = p[0];
    if (n > kMaxTags) return false;
    const size_t valueStart = 4 + ((n + 3u) & ~3u);
    if (valueStart > size) return false;
    Cursors c{valueStart, valueStart, valueStart};
    size_t end = valueStart;
    auto need = [&](size_t at, size_t bytes) {
        if (at + bytes > size) return false;
        if (at + bytes > end) end = at + bytes;
        return true;
    };
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t tag = p[4 + i];
        if (i > 0 && tag < p[4 + i - 1]) return false;
        uint32_t value = 0;
        switch (tagClass(tag)) {
        case kNone: break;
        case kU32:
            if (!need(c.c4, 4)) return false;
            value = load(p + c.c4, 4);
            c.c4 += 4;
            break;
        case kU16:
            if (!need(c.c2, 2)) return false;
            value = load(p + c.c2, 2);
            c.c2 += 2;
            break;
        case kU8:
            if (!need(c.c1, 1)) return false;
            value = p[c.c1];
            c.c1 += 1;
            break;
        case kBits4:
        case kBits2:
        case kBit: {
            const uint32_t width = tagClass(tag) == kBits4 ? 4 : tagClass(tag) == kBits2 ? 2 : 1;
            if (c.bits < width || !need(c.c1, 1)) return false;
            c.bits -= width;
            value = (uint32_t(p[c.c1]) >> c.bits) & ((1u << width) - 1u);
            break;
        }
        }
        if (c.c2 < c.c4) c.c2 = c.c4;
        if (c.c1 < c.c2) c.c1 = c.c2;
        if (c.bits == 0) {
            ++c.c1;
            c.bits = 8;
        }
        if (visit(Value{tag, value})) break;
    }
    if (length != nullptr) *length = end;
    return true;
}

template <class T>
bool readTag(const void* record, size_t size, uint8_t tag, uint32_t headerByte, T* out)
{
    if (record == nullptr || size < 4 || static_cast<const uint8_t*>(record)[headerByte] == 0) return false;
    if (recordLength(record, size) == 0) return false;
    bool found = false;
    const bool ok = walk(record, size, [&](const Value& v) {
        if (v.tag < tag) return false;
        if (v.tag == tag) {
            found = true;
            if (out != nullptr) *out = T(v.value);
        }
        return true;
    });
    return ok && found;
}

}  // namespace

TagClass tagClass(uint8_t tag)
{
    if (tag == 0) return kNone;
    if (tag < 32) return kU32;
    if (tag < 64) return kU16;
    if (tag < 128) return kU8;
    if (tag < 160) return kBits4;
    if (tag < 192) return kBits2;
    return kBit;
}

size_t recordLength(const void* record, size_t size)
{
    size_t length = 0;
    return walk(record, size, [](const Value&) { return false; }, &length) ? length : 0;
}

bool forEach(const void* record, size_t size, void (*visit)(const Value& value, void* context), void* context)
{
    // Nothing is applied from a record that is refused anywhere.
    if (recordLength(record, size) == 0) return false;
    return walk(record, size, [&](const Value& v) {
        visit(v, context);
        return false;
    });
}

bool readU32(const void* r, size_t s, uint8_t tag, uint32_t* v) { return readTag(r, s, tag, 1, v); }
bool readU16(const void* r, size_t s, uint8_t tag, uint16_t* v) { return readTag(r, s, tag, 2, v); }
bool readU8(const void* r, size_t s, uint8_t tag, uint8_t* v) { return readTag(r, s, tag, 3, v); }
bool readBits4(const void* r, size_t s, uint8_t tag, uint8_t* v) { return readTag(r, s, tag, 3, v); }
bool readBits2(const void* r, size_t s, uint8_t tag, uint8_t* v) { return readTag(r, s, tag, 3, v); }
bool readBit(const void* r, size_t s, uint8_t tag, uint8_t* v) { return readTag(r, s, tag, 3, v); }

bool readPair3(const void* r, size_t s, uint32_t* value3, uint16_t* value35)
{
    return readU32(r, s, 3, value3) && readU16(r, s, 35, value35);
}
bool readTag68(const void* r, size_t s, uint8_t* v) { return readU8(r, s, 68, v); }
bool readBit195(const void* r, size_t s, uint8_t* v) { return readBit(r, s, 195, v); }

}  // namespace PlacementParams
