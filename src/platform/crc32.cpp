#include "platform/crc32.h"

#include <immintrin.h>
#include <zlib.h>

namespace platform {

namespace {

// Folding with carry-less multiplication, after Intel's "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction": four
// 128-bit lanes fold 64 bytes a step, then fold into one lane, then a
// Barrett reduction gives 32 bits. The constants are x^n mod P for the
// reflected polynomial, and P and its quotient for the reduction.
#define QTX_CLMUL __attribute__((target("pclmul,sse4.1")))

QTX_CLMUL inline __m128i foldInto(__m128i lane, __m128i k, __m128i next)
{
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

QTX_CLMUL inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// `reg` is the CRC register (not inverted); `size` >= 64 and a multiple of 16.
QTX_CLMUL uint32_t foldClmul(uint32_t reg, const uint8_t* p, size_t size)
{
    const __m128i k64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // fold by 512 bits
    const __m128i k16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);  // fold by 128 bits
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(reg)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    size -= 64;
    for (; size >= 64; p += 64, size -= 64) {
        x1 = foldInto(x1, k64, load(p));
        x2 = foldInto(x2, k64, load(p + 16));
        x3 = foldInto(x3, k64, load(p + 32));
        x4 = foldInto(x4, k64, load(p + 48));
    }
    x1 = foldInto(x1, k16, x2);
    x1 = foldInto(x1, k16, x3);
    x1 = foldInto(x1, k16, x4);
    for (; size >= 16; p += 16, size -= 16) x1 = foldInto(x1, k16, load(p));
    // 128 to 64 bits, 64 to 32 bits, then the reduction.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k16, x1, 0x01));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(t, x1), 1));
}

bool hasClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

}  // namespace

uint32_t crc32(uint32_t crc, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (size >= 64 && hasClmul()) {
        const size_t body = size & ~size_t(15);
        crc = ~foldClmul(~crc, p, body);
        p += body;
        size -= body;
    }
    return size ? uint32_t(crc32_z(crc, p, size)) : crc;
}

}  // namespace platform
