#include "lib/hash/Crc32.h"

#include "system/hash/Crc32Table.h"

#include <array>
#include <cstring>

namespace lib {
namespace {

using crc32::step;

}  // namespace

}  // namespace lib

const uint8_t* Crc32Step1(const uint8_t* p, uint32_t* crc)
{
    *crc = lib::step(*crc, p[0]);
    return p + 1;
}

const uint8_t* Crc32Step2(const uint8_t* p, uint32_t* crc)
{
    return Crc32Step1(Crc32Step1(p, crc), crc);
}

const uint8_t* Crc32Step4(const uint8_t* p, uint32_t* crc)
{
    return Crc32Step2(Crc32Step2(p, crc), crc);
}

const uint8_t* Crc32Step8(const uint8_t* p, uint32_t* crc)
{
    uint32_t c = *crc;
    c = lib::step(c, p[0]);
    c = lib::step(c, p[1]);
    c = lib::step(c, p[2]);
    c = lib::step(c, p[3]);
    c = lib::step(c, p[4]);
    c = lib::step(c, p[5]);
    c = lib::step(c, p[6]);
    c = lib::step(c, p[7]);
    *crc = c;
    return p + 8;
}

uint32_t CalcCrc32(const void* data, uint32_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    while (length >= 8) {
        p = Crc32Step8(p, &crc);
        length -= 8;
    }
    while (length-- > 0) p = Crc32Step1(p, &crc);
    return ~crc;
}

uint32_t CalcCrc32String(const char* text)
{
    if (text == nullptr) return 0;
    return CalcCrc32(text, static_cast<uint32_t>(std::strlen(text)));
}

uint32_t CalcCrc32Bytes(const void* data, uint32_t length)
{
    if (data == nullptr) return 0;
    return CalcCrc32(data, length);
}

namespace {
constexpr uint32_t kFnvBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 16777619u;
}  // namespace

uint32_t CalcFnv1String(const char* text)
{
    if (text == nullptr) return 0;
    uint32_t h = kFnvBasis;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        h = (h * kFnvPrime) ^ *p;
    return h;
}

uint32_t CalcFnv1Bytes(const void* data, uint32_t length)
{
    if (data == nullptr || length == 0) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = kFnvBasis;
    for (uint32_t i = 0; i < length; ++i) h = (h * kFnvPrime) ^ p[i];
    return h;
}
