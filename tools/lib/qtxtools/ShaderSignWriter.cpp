#include "lib/qtxtools/ShaderSignWriter.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qtxtools {

namespace {
bool fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
    return false;
}
}  // namespace

bool ShaderSignWriter::parse(const std::string& description, uint8_t (&out)[kBitBytes], std::string* error)
{
    std::memset(out, 0, sizeof out);
    std::istringstream in(description);
    std::string pair;
    while (in >> pair) {
        const size_t colon = pair.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= pair.size())
            return fail(error, "signature bit \"" + pair + "\" is not byte:mask");
        char* end = nullptr;
        const unsigned long byte = std::strtoul(pair.c_str(), &end, 10);
        if (end != pair.c_str() + colon || byte >= unsigned(kBitBytes))
            return fail(error, "signature bit \"" + pair + "\" names no byte 0-12");
        const unsigned long mask = std::strtoul(pair.c_str() + colon + 1, &end, 16);
        if (*end != '\0' || mask == 0 || mask > 0x80 || (mask & (mask - 1)) != 0)
            return fail(error, "signature bit \"" + pair + "\" has no single-bit mask");
        out[byte] = uint8_t(out[byte] | mask);
    }
    return true;
}

bool ShaderSignWriter::addRecord(const std::string& description, std::string* error)
{
    uint8_t bits[kBitBytes];
    if (!parse(description, bits, error)) return false;
    addRawRecord(bits);
    return true;
}

void ShaderSignWriter::addRawRecord(const uint8_t (&bits)[kBitBytes])
{
    const size_t at = bytes_.size();
    bytes_.resize(at + kRecordSize, 0);
    std::memcpy(bytes_.data() + at, bits, kBitBytes);
}

}  // namespace qtxtools
