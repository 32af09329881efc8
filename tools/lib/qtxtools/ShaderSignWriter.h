#pragma once
// Writes "ShaderSign.dat": one 40-byte signature record per file entry of
// the shader list, in list order, without header. A record is described by
// the bits it sets, as readable "byte:mask" pairs in hexadecimal ("0:80
// 10:01" sets bit 7 of byte 0 and bit 0 of byte 10). Only bytes 0-12 carry
// bits; the rest of each record is zero. See docs/formats/shader-sign.md.
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtools {

class ShaderSignWriter {
public:
    static constexpr size_t kRecordSize = 40;
    static constexpr int kBitBytes = 13;

    // Appends a record from its description; false (with the reason) for a
    // malformed pair, a byte past 12 or a mask that is not one bit.
    bool addRecord(const std::string& description, std::string* error = nullptr);
    // Appends a record from its raw bytes (the first 13 are used).
    void addRawRecord(const uint8_t (&bytes)[kBitBytes]);
    size_t count() const { return bytes_.size() / kRecordSize; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::string build() const { return std::string(bytes_.begin(), bytes_.end()); }

    // The 13 bit bytes of a description (false as addRecord).
    static bool parse(const std::string& description, uint8_t (&out)[kBitBytes], std::string* error = nullptr);

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace qtxtools
