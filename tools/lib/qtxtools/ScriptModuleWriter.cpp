#include "lib/qtxtools/ScriptModuleWriter.h"

#include <cstring>

#include "lib/qtxtools/ByteOut.h"

namespace qtxtools {

ScriptModuleWriter& ScriptModuleWriter::u8(uint8_t v)
{
    code_.push_back(v);
    return *this;
}

ScriptModuleWriter& ScriptModuleWriter::u16(uint16_t v)
{
    return u8(uint8_t(v)).u8(uint8_t(v >> 8));
}

ScriptModuleWriter& ScriptModuleWriter::u32(uint32_t v)
{
    return u16(uint16_t(v)).u16(uint16_t(v >> 16));
}

ScriptModuleWriter& ScriptModuleWriter::f64(double v)
{
    return bytes(&v, 8);
}

ScriptModuleWriter& ScriptModuleWriter::bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    code_.insert(code_.end(), p, p + size);
    return *this;
}

ScriptModuleWriter& ScriptModuleWriter::codeAddress(uint32_t imageOffset)
{
    relocations_[0].push_back(here());
    return u32(imageOffset);
}

ScriptModuleWriter& ScriptModuleWriter::constAddress(uint32_t constOffset)
{
    relocations_[1].push_back(here());
    return u32(constOffset);
}

ScriptModuleWriter& ScriptModuleWriter::nativeAddress(int32_t id, uint32_t addend)
{
    imports_.push_back({id, here()});
    return u32(addend);
}

uint32_t ScriptModuleWriter::constant(const void* data, size_t size)
{
    uint32_t at = uint32_t(constants_.size());
    const auto* p = static_cast<const uint8_t*>(data);
    constants_.insert(constants_.end(), p, p + size);
    return at;
}

void ScriptModuleWriter::patchU32(uint32_t imageOffset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) code_.at(imageOffset - 24 + i) = uint8_t(value >> (8 * i));
}

std::vector<uint8_t> ScriptModuleWriter::build(uint32_t magic) const
{
    ByteOut out;
    out.u32(magic);
    out.u32(0);
    out.u32(0);
    out.u32(0);  // total size, patched below
    out.u32(uint32_t(code_.size()));
    out.u32(uint32_t(constants_.size()));
    out.bytes(code_.data(), code_.size());
    out.bytes(constants_.data(), constants_.size());
    for (const auto& table : relocations_) {
        out.u32(uint32_t(table.size()));
        for (uint32_t offset : table) out.u32(offset);
    }
    if (!imports_.empty()) {
        out.u32(uint32_t(imports_.size()));
        for (const Import& i : imports_) {
            out.u32(uint32_t(i.id));
            out.u32(i.offset);
        }
    }
    out.zeros(trailing_);
    out.patch32(12, uint32_t(out.size()));
    return out.take();
}

}  // namespace qtxtools
