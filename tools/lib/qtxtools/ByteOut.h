#pragma once
// Little-endian byte output for the writers of the data tools.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qtxtools {

class ByteOut {
public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void zeros(size_t count) { bytes_.resize(bytes_.size() + count, 0); }
    void align(size_t alignment)
    {
        while (bytes_.size() % alignment) bytes_.push_back(0);
    }
    void patch32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(v >> (8 * i));
    }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// A float as its little-endian bits.
inline void f32(ByteOut& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    out.u32(bits);
}

// Writes the bytes to `path` atomically (temporary file, flush, rename).
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The standard CRC-32 (reflected, polynomial 0xEDB88320).
uint32_t crc32(const void* data, size_t size, uint32_t crc = 0);

}  // namespace qtxtools
