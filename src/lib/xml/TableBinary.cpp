#include "lib/xml/TableBinary.h"

#include <cstring>

#include "lib/string/CStringHelpers.h"
#include "lib/text/Multibyte.h"
#include "lib/xml/XmlConvert.h"

namespace cv = lib::xmlconv;

namespace {

inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// ASCII case-insensitive equality of two terminated texts.
bool equalsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const uint8_t x = lib::toLowerAscii(static_cast<uint8_t>(*a));
        if (x != lib::toLowerAscii(static_cast<uint8_t>(*b))) return false;
        if (x == 0) return true;
    }
}

// The text (empty when null) copied as getRowName describes.
uint32_t copyCell(const char* text, char* buffer, uint32_t size)
{
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    if (buffer == nullptr) return uint32_t(length);
    copyTruncated(buffer, size, text, length);
    return 0;
}

inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

const void* cTableBinary::attach(const void* image, size_t size)
{
    detach();
    if (image == nullptr || size < kHeaderSize) return nullptr;
    const auto* b = static_cast<const uint8_t*>(image);
    const uint32_t rows = be16(b + 8);
    const uint32_t fields = be16(b + 10);
    const uint32_t pool = be32(b + 12);
    const uint32_t key = be16(b + 16);
    const size_t cellStart = kHeaderSize + 2 * size_t(fields);
    const size_t cellEnd = cellStart + 2 * size_t(rows) * fields;
    if (cellEnd > size || pool > size) return nullptr;
    if (rows > 0 && key >= fields) return nullptr;
    for (uint32_t f = 0; f < fields; ++f)
        if (be16(b + kHeaderSize + 2 * f) >= fields) return nullptr;
    // A cell's text must end with a zero byte inside the image: its offset
    // must lie at or before the last zero byte of the pool.
    const uint8_t* lastZero = nullptr;
    for (const uint8_t* p = b + size; p > b + pool;) {
        if (*--p == 0) {
            lastZero = p;
            break;
        }
    }
    for (size_t i = cellStart; i < cellEnd; i += 2) {
        const uint16_t offset = be16(b + i);
        if (offset == kEmptyCell) continue;
        if (lastZero == nullptr || b + pool + offset > lastZero) return nullptr;
    }
    image_ = b;
    keyColumn_ = b + 16;
    cells_ = b + cellStart;
    pool_ = reinterpret_cast<const char*>(b + pool);
    return image;
}

void cTableBinary::detach() { image_ = keyColumn_ = cells_ = nullptr, pool_ = nullptr; }

uint16_t cTableBinary::getRowCount() const { return image_ ? be16(image_ + 8) : 0; }

uint16_t cTableBinary::getFieldCount() const { return image_ ? be16(image_ + 10) : 0; }

uint16_t cTableBinary::columnOf(uint16_t field) const { return be16(image_ + kHeaderSize + 2 * size_t(field)); }

const char* cTableBinary::cell(uint32_t column, uint32_t row) const
{
    if (image_ == nullptr) return nullptr;
    const uint32_t rows = getRowCount();
    if (row >= rows || column >= getFieldCount()) return nullptr;
    const uint16_t offset = be16(cells_ + 2 * (size_t(column) * rows + row));
    return offset == kEmptyCell ? nullptr : pool_ + offset;
}

const char* cTableBinary::getCellText(uint16_t field, uint16_t row) const
{
    if (image_ == nullptr || field >= getFieldCount()) return nullptr;
    return cell(columnOf(field), row);
}

uint16_t cTableBinary::findRow(const char* name) const
{
    if (image_ == nullptr || name == nullptr) return kNoRow;
    const uint16_t rows = getRowCount();
    const uint16_t key = be16(keyColumn_);
    for (uint16_t r = 0; r < rows; ++r) {
        const char* text = cell(key, r);
        if (text != nullptr && equalsNoCase(text, name)) return r;
    }
    return kNoRow;
}

uint32_t cTableBinary::getRowName(uint16_t row, char* buffer, uint32_t size) const
{
    const char* text = image_ ? cell(be16(keyColumn_), row) : nullptr;
    return copyCell(text, buffer, size);
}

int32_t cTableBinary::getCellString(uint16_t field, uint16_t row, char* buffer, uint32_t size) const
{
    const char* text = getCellText(field, row);
    if (text == nullptr) return -1;
    return int32_t(copyCell(text, buffer, size));
}

template <class T>
bool cTableBinary::getInteger(uint16_t field, uint16_t row, T* out) const
{
    const char* text = getCellText(field, row);
    if (text == nullptr) return false;
    *out = static_cast<T>(cv::toI32(text));
    return true;
}

bool cTableBinary::getU8(uint16_t f, uint16_t r, uint8_t* out) const { return getInteger(f, r, out); }
bool cTableBinary::getI8(uint16_t f, uint16_t r, int8_t* out) const { return getInteger(f, r, out); }
bool cTableBinary::getU16(uint16_t f, uint16_t r, uint16_t* out) const { return getInteger(f, r, out); }
bool cTableBinary::getI16(uint16_t f, uint16_t r, int16_t* out) const { return getInteger(f, r, out); }
bool cTableBinary::getU32(uint16_t f, uint16_t r, uint32_t* out) const { return getInteger(f, r, out); }
bool cTableBinary::getI32(uint16_t f, uint16_t r, int32_t* out) const { return getInteger(f, r, out); }
bool cTableBinary::getI64(uint16_t f, uint16_t r, int64_t* out) const { return getInteger(f, r, out); }

bool cTableBinary::getF64(uint16_t field, uint16_t row, double* out) const
{
    const char* text = getCellText(field, row);
    if (text == nullptr) return false;
    *out = cv::toF64(text);
    return true;
}

bool cTableBinary::getF32(uint16_t field, uint16_t row, float* out) const
{
    const char* text = getCellText(field, row);
    if (text == nullptr) return false;
    *out = cv::toF32(text);
    return true;
}

bool cTableBinary::getFloats(uint16_t field, uint16_t row, float* out, uint32_t count) const
{
    const char* text = getCellText(field, row);
    if (text == nullptr) return false;
    cv::readElements(text, out, count, [](const char* p, uint32_t) { return cv::toF32(p); });
    return true;
}

bool cTableBinary::getVec2(uint16_t f, uint16_t r, float* out) const { return getFloats(f, r, out, 2); }
bool cTableBinary::getVec3(uint16_t f, uint16_t r, float* out) const { return getFloats(f, r, out, 3); }
bool cTableBinary::getVec4(uint16_t f, uint16_t r, float* out) const { return getFloats(f, r, out, 4); }
bool cTableBinary::getVec4b(uint16_t f, uint16_t r, float* out) const { return getFloats(f, r, out, 4); }
