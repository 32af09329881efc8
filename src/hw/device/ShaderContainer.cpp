#include "hw/device/ShaderContainer.h"

#include <cstring>

namespace Hw {

namespace {

uint32_t u32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool refuse(std::string* why, const char* fileName, const std::string& reason)
{
    if (why) *why = std::string("shader file \"") + (fileName ? fileName : "?") + "\": " + reason;
    return false;
}

// Whether [offset, offset + length) lies within `size`.
bool inside(uint64_t offset, uint64_t length, size_t size) { return offset <= size && length <= size - offset; }

}  // namespace

bool ShaderConstantTable::getConstantByName(const char* name, ShaderConstantDesc* out) const
{
    if (!name) return false;
    std::string base = name;
    long index = -1;
    if (!base.empty() && base.back() == ']') {
        const size_t open = base.rfind('[');
        if (open == std::string::npos || open + 2 >= base.size()) return false;
        index = 0;
        for (size_t i = open + 1; i + 1 < base.size(); ++i) {
            if (base[i] < '0' || base[i] > '9' || index > 100000) return false;
            index = index * 10 + (base[i] - '0');
        }
        base.resize(open);
    }
    for (const ShaderConstantDesc& c : constants_) {
        if (c.name != base) continue;
        if (index < 0) {
            if (out) *out = c;
            return true;
        }
        if (static_cast<unsigned long>(index) >= c.elements) return false;
        const uint32_t per = c.registerCount / c.elements;
        if (out) {
            *out = c;
            out->name = name;
            out->registerIndex = c.registerIndex + per * static_cast<uint32_t>(index);
            out->registerCount = per;
            out->elements = 1;
        }
        return true;
    }
    return false;
}

bool readShaderContainer(const void* data, size_t size, const char* fileName, ShaderContainer& out, std::string* why)
{
    using namespace ShaderFile;
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < kHeaderSize) return refuse(why, fileName, "shorter than its header");
    if (std::memcmp(p, kMagic, 4) != 0) return refuse(why, fileName, "not a shader container");
    if (u32At(p + 4) != kVersion) return refuse(why, fileName, "version " + std::to_string(u32At(p + 4)) + " unknown");
    const uint32_t stage = u32At(p + 8);
    if (stage != kStageVertex && stage != kStagePixel) return refuse(why, fileName, "unknown stage");
    if (u32At(p + 12) != size)
        return refuse(why, fileName, "says " + std::to_string(u32At(p + 12)) + " bytes, holds " + std::to_string(size));
    const uint32_t count = u32At(p + 16), tableOffset = u32At(p + 20);
    const uint32_t namesOffset = u32At(p + 24), namesSize = u32At(p + 28);
    const uint32_t textOffset = u32At(p + 32), textSize = u32At(p + 36);
    if (count > kMaxConstants) return refuse(why, fileName, "too many constants");
    if (!inside(tableOffset, uint64_t(count) * kRecordSize, size)) return refuse(why, fileName, "constant table past the end");
    if (!inside(namesOffset, namesSize, size)) return refuse(why, fileName, "name area past the end");
    if (!inside(textOffset, textSize, size) || textSize == 0) return refuse(why, fileName, "program text missing or past the end");
    const char* text = reinterpret_cast<const char*>(p + textOffset);
    if (std::memchr(text, 0, textSize)) return refuse(why, fileName, "program text holds a NUL");

    const uint32_t floatLimit = stage == kStageVertex ? kVertexFloat4Registers : kPixelFloat4Registers;
    const uint32_t samplerLimit = stage == kStageVertex ? kVertexSamplers : kPixelSamplers;
    ShaderContainer result;
    result.stage = stage;
    auto& constants = result.table.constants();
    constants.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = p + tableOffset + size_t(i) * kRecordSize;
        ShaderConstantDesc c;
        const uint32_t nameOffset = u32At(r);
        if (nameOffset >= namesSize) return refuse(why, fileName, "constant " + std::to_string(i) + ": name past the name area");
        const char* name = reinterpret_cast<const char*>(p + namesOffset + nameOffset);
        const void* end = std::memchr(name, 0, namesSize - nameOffset);
        if (!end || end == name) return refuse(why, fileName, "constant " + std::to_string(i) + ": name empty or unterminated");
        c.name.assign(name, static_cast<const char*>(end));
        c.registerSet = u16At(r + 4);
        c.registerIndex = u16At(r + 6);
        c.registerCount = u16At(r + 8);
        c.elements = u16At(r + 10);
        c.parameterClass = u16At(r + 12);
        c.parameterType = u16At(r + 14);
        const std::string what = "constant \"" + c.name + "\": ";
        if (c.registerCount == 0 || c.elements == 0 || c.elements > c.registerCount)
            return refuse(why, fileName, what + "bad register or element count");
        uint32_t limit = 0;
        if (c.registerSet == kSetFloat4) limit = floatLimit;
        else if (c.registerSet == kSetSampler) limit = samplerLimit;
        else return refuse(why, fileName, what + "unknown register set");
        if (uint32_t(c.registerIndex) + c.registerCount > limit)
            return refuse(why, fileName, what + "registers past the stage's " + std::to_string(limit));
        const bool samplerType = c.parameterType >= kTypeTexture && c.parameterType <= kTypeSamplerCube;
        if (samplerType != (c.registerSet == kSetSampler)) return refuse(why, fileName, what + "type does not fit its register set");
        constants.push_back(std::move(c));
    }
    result.glsl.assign(text, textSize);
    out = std::move(result);
    return true;
}

}  // namespace Hw
