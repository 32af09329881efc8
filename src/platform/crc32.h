#pragma once
// The CRC-32 of ZIP archives (the reflected polynomial 0xEDB88320, as zlib
// computes it), fast enough to check every byte read from an archive: with
// carry-less multiplication (PCLMULQDQ) where the processor has it, zlib's
// otherwise.
#include <cstddef>
#include <cstdint>

namespace platform {

// Continues `crc` (0 to start) over `size` bytes.
uint32_t crc32(uint32_t crc, const void* data, size_t size);

}  // namespace platform
