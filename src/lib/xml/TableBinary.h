#pragma once
// cTableBinary reads a compact big-endian table image in place: rows named by
// a key column, fields stored as texts and addressed by field and row
// number, with typed getters that convert a cell's text like the binary XML
// reader does. The caller keeps the image in memory; it is never copied.
//
// Image (offsets from its first byte; R rows, C fields; numbers big-endian):
//    0  8 bytes, not read
//    8  u16 R
//   10  u16 C
//   12  u32 offset of the string pool
//   16  u16 key column (the column whose cells name the rows)
//   18  u16 x C column map: the column that stores field f
//   18 + 2C  u16 x R per column, column by column: the pool offset of the
//            cell of column k and row r at entry k * R + r; 0xFFFF = empty
//   pool     zero-terminated 8-bit texts
//
// attach checks everything against the image's size before anything is read:
// the header, the column map and the cell table must lie inside the image,
// every column number must be below C, and every cell's text with its
// terminator must lie inside the image. Field and row numbers at or beyond C
// and R read as empty cells.
#include <cstddef>
#include <cstdint>

class cTableBinary {
public:
    static constexpr uint16_t kNoRow = 0xFFFF;
    static constexpr uint16_t kEmptyCell = 0xFFFF;
    static constexpr size_t kHeaderSize = 18;

    cTableBinary() = default;
    virtual ~cTableBinary() = default;

    // Stores the image and its derived pointers and returns the image; null,
    // and nothing attached, when the image is null or refused.
    const void* attach(const void* image, size_t size);
    void detach();
    bool isAttached() const { return image_ != nullptr; }

    virtual uint16_t getRowCount() const;
    uint16_t getFieldCount() const;
    // The first row whose key text equals name ignoring ASCII case; kNoRow
    // when none.
    uint16_t findRow(const char* name) const;
    // With a buffer: the key text copied into it (at most size - 1 bytes and a
    // terminator) and 0; with a null buffer: the text's length. An empty key
    // cell reads as the empty text.
    uint32_t getRowName(uint16_t row, char* buffer, uint32_t size) const;
    // The cell's text in the pool; null for an empty cell.
    const char* getCellText(uint16_t field, uint16_t row) const;
    // -1 for an empty cell; with a null buffer the text's length; otherwise
    // the text copied as by getRowName and 0.
    int32_t getCellString(uint16_t field, uint16_t row, char* buffer, uint32_t size) const;

    // Typed getters: for an empty cell nothing is stored and the answer is
    // false; otherwise the converted text is stored through out. Integers
    // like atoi (the low 8, 16 or 32 bits; getI64 sign-extends), fractions
    // like atof, vectors as space-separated float lists (a short list stores
    // only the components it holds).
    bool getU8(uint16_t field, uint16_t row, uint8_t* out) const;
    bool getI8(uint16_t field, uint16_t row, int8_t* out) const;
    bool getU16(uint16_t field, uint16_t row, uint16_t* out) const;
    bool getI16(uint16_t field, uint16_t row, int16_t* out) const;
    bool getU32(uint16_t field, uint16_t row, uint32_t* out) const;
    bool getI32(uint16_t field, uint16_t row, int32_t* out) const;
    bool getI64(uint16_t field, uint16_t row, int64_t* out) const;
    bool getF32(uint16_t field, uint16_t row, float* out) const;
    bool getF64(uint16_t field, uint16_t row, double* out) const;
    bool getVec2(uint16_t field, uint16_t row, float* out2) const;
    bool getVec3(uint16_t field, uint16_t row, float* out3) const;
    bool getVec4(uint16_t field, uint16_t row, float* out4) const;
    bool getVec4b(uint16_t field, uint16_t row, float* out4) const;

private:
    // The text of column k, row r; null when empty or out of range.
    const char* cell(uint32_t column, uint32_t row) const;
    uint16_t columnOf(uint16_t field) const;
    template <class T>
    bool getInteger(uint16_t field, uint16_t row, T* out) const;
    bool getFloats(uint16_t field, uint16_t row, float* out, uint32_t count) const;

    const uint8_t* image_ = nullptr;
    const uint8_t* keyColumn_ = nullptr;  // image + 16
    const uint8_t* cells_ = nullptr;
    const char* pool_ = nullptr;
};
